#pragma once

// The style every page shares (the month's, the year's, the records'), built into the program from
// src/report/page.css. Every colour there is a custom property of :root, in a light scheme and a
// dark one, so that the tests can weigh each pair that is drawn one on the other.

#include <string_view>

namespace tavrolin {

// The rules of page.css, as the file holds them.
extern const std::string_view kPageStyle;

}  // namespace tavrolin
