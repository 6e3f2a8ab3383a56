#include "base/day_windows.hpp"

#include "base/integer.hpp"

namespace tavrolin {

std::string window_hours(const DayWindow& window) {
  const auto hour_of = [](Minutes at) {
    return static_cast<int>(std::chrono::floor<Hours>(minute_of_day(UtcMinutes{at})).count());
  };
  const int from = hour_of(window.start);
  const int to = hour_of(window.end());
  std::string text;
  append_two_digits(text, from);
  text += "–";
  // A window that starts at midnight ends at the next one, which the day calls 24.
  append_two_digits(text, to == 0 ? 24 : to);
  return text;
}

}  // namespace tavrolin
