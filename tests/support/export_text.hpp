#pragma once

// Building export text for the tests: cells joined into lines, lines with the logger's CR LF
// ends, legal-time stamps and the instants they stand for.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "samplegen/samplegen.hpp"

namespace tavrolin::test {

// The cells separated by ';', as one line without a line end.
std::string join_cells(const std::vector<std::string>& cells);

// The text with the `cell`-th cell (0 the stamp) of the record stamped `stamp` set to `value`.
std::string with_cell(std::string text, std::string_view stamp, std::size_t cell,
                      std::string_view value);

// The text with the records of days `first` to `last` of its month left out, as in an outage of
// the logger, each line kept ending with CR LF.
std::string without_days(const std::string& text, int first, int last);

// Each line followed by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);

// The legal date and time of a record's stamp "dd/mm/yyyy hh:nn".
samplegen::CivilTime civil_of(std::string_view legal_stamp);
// The UTC instant of a legal stamp, the earlier one when the autumn clock change repeats it.
std::int64_t utc_of(std::string_view legal_stamp);
// The legal stamp "dd/mm/yyyy hh:nn" of a UTC instant.
std::string legal_stamp_of(std::int64_t utc);

}  // namespace tavrolin::test
