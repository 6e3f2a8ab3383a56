/*
 * Builds both kinds of name through one helper as folder, prefix, month and extension, and reads
 * an export's name back with the same prefix and extension constants. A change to a constant thus
 * reaches the building, the reading and the pattern shown to a person together.
 */
#include "run/file_names.hpp"

#include "base/integer.hpp"
#include "run/options.hpp"

namespace tavrolin {

namespace {

constexpr std::string_view kExportPrefix = "Quarn_";
constexpr std::string_view kExportExtension = ".txt";
constexpr std::string_view kSummaryPrefix = "Tavrolin_";
constexpr std::string_view kSummaryExtension = ".csv";
constexpr std::size_t kMonthTextLength = 7;  // "YYYY-MM"

std::string month_file_name(std::string_view folder, std::string_view prefix, YearMonth month,
                            std::string_view extension) {
  std::string name(folder);
  name += prefix;
  // The year is not padded: year 999 gives a name one character short, which export_month refuses.
  name += std::to_string(month.year);
  name += '-';
  append_two_digits(name, month.month);
  name += extension;
  return name;
}

}  // namespace

std::string export_file_name(std::string_view folder, YearMonth month) {
  return month_file_name(folder, kExportPrefix, month, kExportExtension);
}

std::string summary_file_name(std::string_view folder, YearMonth month) {
  return month_file_name(folder, kSummaryPrefix, month, kSummaryExtension);
}

std::string export_name_pattern() {
  return std::string(kExportPrefix) + "YYYY-MM" + std::string(kExportExtension);
}

std::optional<YearMonth> export_month(std::string_view name) {
  // The exact length, 6 + 7 + 4 = 17 for "Quarn_2024-02.txt", leaves just the month's text between
  // prefix and extension.
  if (name.size() != kExportPrefix.size() + kMonthTextLength + kExportExtension.size() ||
      !name.starts_with(kExportPrefix) || !name.ends_with(kExportExtension)) {
    return std::nullopt;
  }
  try {
    return parse_month(name.substr(kExportPrefix.size(), kMonthTextLength));
  } catch (const UsageError&) {
    return std::nullopt;
  }
}

}  // namespace tavrolin
