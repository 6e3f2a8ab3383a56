#pragma once

// The cells of an export read ahead of the walk: the reference month's, whose records the walk
// reads whole. Each reader reads the selected cells of its chunk's lines that hold a plain number
// or the missing marker into the chunk, in the order of the slots; the others are left to the
// walk, which reads them, errors included, only where it needs them. A line shorter than the
// number of columns is left to the walk whole, so that the readings stay within a few times the
// chunk's bytes, however short its lines.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "export/chunk_ring.hpp"
#include "export/record.hpp"

namespace tavrolin {

class CellReading final : public ChunkUse {
 public:
  // The `columns` cells of every record, read as numbers (see Record::plain_readings).
  CellReading(std::span<const std::size_t> columns, unsigned readers);

  void use_lines(Chunk& chunk, unsigned reader) override;
  bool searches() const override { return false; }
  LineReadings readings(const Chunk& chunk, std::size_t i) const override {
    if (chunk.readings_at[i] == kNoReadings) return {};
    return {chunk.readings.data() + chunk.readings_at[i], &slot_of_cell_};
  }

 private:
  static constexpr std::uint32_t kNoReadings = std::numeric_limits<std::uint32_t>::max();

  std::vector<std::size_t> columns_;
  std::vector<std::int32_t> slot_of_cell_;
  std::vector<Record> records_;
};

}  // namespace tavrolin
