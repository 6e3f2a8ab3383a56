#pragma once

// How a month's computation ended: its one verdict, which every run of the month takes (the
// month run its status, the history's runs their status and marks) and which the store keeps
// beside the month's rows. Here, below the store and the history, so that both hold one type.

#include <string>

#include "export/export_file.hpp"

namespace tavrolin {

// How a month's computation ended, from best to worst: its verdict.
enum class MonthEnd {
  Complete,         // every day summarised from its exports
  WithoutPrevious,  // the previous month's export is not there: day 1 has no minimum temperature
  CutShort,         // an export's records end before day `days` + 1 is complete
  NextLacking,      // the last day needed the next month's export, which is not there or not open
  NotOpened,        // the previous or the reference month's export is there but did not open
  BadExport,        // an export could not be read through: nothing is computed
};

// A month's one verdict, which every run of the month takes: the month run its status, the
// history's runs their status, the marks of the year's page and which months set a record or
// count for an average.
struct MonthVerdict {
  MonthEnd end = MonthEnd::Complete;
  int days = 0;         // the days summarised
  std::string file;     // the export it blames: lacking, not opening, or the one that ran out
  std::string ran_out;  // CutShort and NextLacking: the export whose records ran out
  OpenResult opened{};  // how `file` opened, for WithoutPrevious, NextLacking and NotOpened

  // Every day of the month summarised, each from the readings of its own windows (day 1's
  // minimum aside without the previous month's export): the month stands for its calendar month.
  bool every_day() const { return end == MonthEnd::Complete || end == MonthEnd::WithoutPrevious; }

  bool operator==(const MonthVerdict&) const = default;
};

}  // namespace tavrolin
