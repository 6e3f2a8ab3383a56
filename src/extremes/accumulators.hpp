#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrolin {

class Record;
struct StationTable;

// The value that marks an extreme with no reading, and its time text.
inline constexpr double kSentinelValue = 9999.0;
inline constexpr std::string_view kSentinelTime = "9999.0";

// A value with the legal clock time "hh:nn" of the record that set it.
struct TimedExtreme {
  double value = 0.0;
  std::string time;

  bool operator==(const TimedExtreme&) const = default;
};

// The finished extremes of one station for day J; only the members of its kind are used.
struct DayJSet {
  TimedExtreme TempMinJ;
  TimedExtreme TempMaxJ;
  TimedExtreme HumMinJ;
  TimedExtreme HumMaxJ;
  TimedExtreme RafMaxJ;
  double PluieJour = 0.0;
  TimedExtreme BarSeaMinJ;
  TimedExtreme BarSeaMaxJ;
};

// The running extremes of day J+1, whose windows overlap those of day J.
struct DayJP1Set {
  TimedExtreme TempMinJP1;
  TimedExtreme HumMinJP1;
  TimedExtreme HumMaxJP1;
  TimedExtreme RafMaxJP1;
  TimedExtreme BarSeaMinJP1;
  TimedExtreme BarSeaMaXJP1;
};

}  // namespace tavrolin
