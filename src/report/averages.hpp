#pragma once

// The station's own average of a calendar month over earlier years, as the month's page and the
// year's page show it: its label, and the month's departure from it. Never called a normal, which
// takes thirty years.

#include <string>
#include <vector>

#include "report/month_figures.hpp"
#include "report/whole_number.hpp"

namespace tavrolin {

struct StationAverage {
  WholeNumber tenths;  // the mean of the years' values, rounded half away from zero
  int years = 0;
  int first_year = 0;
  int last_year = 0;
};

// One figure's average, as the history hands it to the month's page.
struct FigureAverage {
  FigureId id = FigureId::TempMinMean;
  StationAverage average;
};

// "station average, 3 years (2021–2023)"
std::string average_label(const StationAverage& average);

// The month's departure from the average: "+1.2 °C" for a temperature, "85 % of the average" for
// the rain, "+2.0 days" for a count; "not valid" for a value that is not, whose missing days would
// be set against whole months; empty without a value or with an average of no rain.
std::string departure_text(FigureId id, const std::string& value, bool valid,
                           const StationAverage& average);

}  // namespace tavrolin
