#pragma once

// The rules the year's and the records' pages add to the style every page shares
// (src/report/page.css), each written once for the pages that take it.

#include <string_view>

namespace tavrolin {

// The year page's line of the monthly means and its key.
inline constexpr std::string_view kMeanLineStyle =
    ".chart .temp_mean { stroke: var(--text); fill: var(--text); }\n"
    ".key.mean { background: var(--text); }\n";
// A cell of a month or a figure that is not there, on the year and the records pages.
inline constexpr std::string_view kNotThereStyle = "td.not-there { color: var(--muted); }\n";
// The year page's head of a month that is not valid.
inline constexpr std::string_view kMonthBadStyle = "th.month-bad { color: var(--invalid); }\n";

}  // namespace tavrolin
