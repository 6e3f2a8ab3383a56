#include "report/averages.hpp"

#include <cmath>
#include <optional>

#include "export/units.hpp"

namespace tavrolin {

namespace {

// A positive number gets its plus sign, while zero and negatives pass unchanged: "1.2" becomes
// "+1.2", "0.0" stays "0.0".
std::string signed_text(std::string text) {
  if (!text.starts_with('-') && text != "0.0" && text != "0") text.insert(0, "+");
  return text;
}

}  // namespace

std::string average_label(const StationAverage& average) {
  return "station average, " + std::to_string(average.years) + " years (" +
         std::to_string(average.first_year) + "\u2013" + std::to_string(average.last_year) + ")";
}

std::string departure_text(FigureId id, const std::string& value, bool valid,
                           const StationAverage& average) {
  const std::optional<WholeNumber> tenths = figure_tenths(value);
  if (!tenths) return {};
  if (!valid) return "not valid";
  if (id == FigureId::RainTotal) {
    if (average.tenths <= WholeNumber()) return {};
    // A share to the whole percent: the nearest doubles of the two totals give it exactly.
    const double share =
        100 * nearest_double(tenths->tenths_text()) / nearest_double(average.tenths.tenths_text());
    return std::to_string(std::llround(share)) + " " + std::string(kPercent) + " of the average";
  }
  // Any other departure is in the figure's own unit.
  return signed_text((*tenths - average.tenths).tenths_text()) + " " +
         std::string(figure_label(id).unit);
}

}  // namespace tavrolin
