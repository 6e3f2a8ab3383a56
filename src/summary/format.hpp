#pragma once

// How the summary writes its values and pads its cells: the "0.0" pattern, whatever the locale.

#include <string>
#include <string_view>

namespace tavrolin {

// The "0.0" pattern: the value written to 16 significant digits, then cut to one decimal by its
// second decimal alone (halves away from zero). "-0.0" for a negative value that rounds to zero,
// "0.0" for either zero. No exponent, no separator, no locale.
std::string format_value(double value);

// Brings a cell text to six characters with spaces; a longer text stays whole.
std::string ComplChamp(std::string_view text);

}  // namespace tavrolin
