#include "report/month_report.hpp"

namespace tavrolin {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t sequence_length(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned min_second = 0x80;
  unsigned max_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) min_second = 0xA0;  // no overlong forms
    if (lead == 0xED) max_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second < min_second || second > max_second) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(static_cast<unsigned char>(bytes[i]))) return 0;
  }
  return length;
}

}  // namespace

std::string month_text(int year, int month) {
  std::string text = std::to_string(year) + '-';
  if (month < 10) text += '0';
  return text + std::to_string(month);
}

std::vector<std::size_t> reported_stations(const StationTable& stations) {
  std::vector<std::size_t> reported;
  for (std::size_t n = 0; n < stations.nbstations(); ++n) {
    if (!quantities_of(stations.kinds[n]).empty()) reported.push_back(n);
  }
  return reported;
}

std::string_view kind_text(StationKind kind) {
  switch (kind) {
    case StationKind::ISS:
      return "ISS";
    case StationKind::AGR:
      return "AGR";
    case StationKind::INT:
      return "INT";
    case StationKind::BAR:
      return "BAR";
  }
  return "";
}

std::string as_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = sequence_length(bytes);
    if (length == 0) {
      text += kReplacementCharacter;
      bytes.remove_prefix(1);
    } else {
      text += bytes.substr(0, length);
      bytes.remove_prefix(length);
    }
  }
  return text;
}

}  // namespace tavrolin
