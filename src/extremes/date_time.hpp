#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrolin {

// Whole seconds from 01/01/1970 00:00 to the date and time "dd/mm/yyyy hh:nn" or
// "dd/mm/yyyy hh:nn:ss", both taken as written (no time zone on either side); nullopt when the
// text is not a real calendar date and time of years 0001 to 9999.
std::optional<std::int64_t> seconds_since_1970(std::string_view text);

}  // namespace tavrolin
