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
// The records' tables: the record's name stays in view as a table scrolls sideways on a narrow
// screen, where it wraps rather than take the width; a tie on a line of its own under the date.
// Printed, a table runs on over a page's end between its rows, its head repeated, rather than
// leave the page before it empty.
inline constexpr std::string_view kRecordsStyle =
    "table.records th:first-child { position: sticky; left: 0; z-index: 1;\n"
    "  background: var(--page); min-width: 9rem; max-width: 14rem; }\n"
    "table.records thead th:first-child { background: var(--head); }\n"
    "table.records small.also { display: block; color: var(--muted); max-width: 11rem; }\n"
    "@media (max-width: 40rem) { table.records th:first-child { min-width: 6rem; "
    "max-width: 8rem; } }\n"
    "@media print { table.records th:first-child { position: static; }\n"
    "  table.records { break-inside: auto; } }\n";

}  // namespace tavrolin
