/*
 * Recognises report pages by their file names and builds from the sorted list the links that pages
 * carry and an index page naming them all. pages_in lists a folder and passes each name to
 * page_of_file, and with_page adds a page about to be written, so that links and index already
 * count it. The links_of_ functions then pick from that list, and write_site_heading turns their
 * choice into markup. The list has to stay in the order of before(): with_page searches by it, and
 * the records' links and the index take their own order from it.
 */
#include "report/site_pages.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <tuple>

#include "base/calendar.hpp"
#include "base/integer.hpp"
#include "base/path.hpp"
#include "base/run_error.hpp"
#include "base/system_calls.hpp"
#include "report/page.hpp"
#include "report/utf8.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

namespace {

constexpr std::string_view kPrefix = "Tavrolin_";
constexpr std::string_view kPageEnd = ".html";
constexpr std::string_view kRecordsFile = "Tavrolin_records.html";

// An empty text is refused by hand, since all_of holds for an empty range.
bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, is_digit);
}

std::string year_file(int year) {
  return std::string(kPrefix) + std::to_string(year) + std::string(kPageEnd);
}

std::string month_file(int year, int month) {
  std::string file = std::string(kPrefix) + std::to_string(year) + "-";
  append_two_digits(file, month);
  return file + std::string(kPageEnd);
}

std::string month_label(int year, int month) {
  return std::string(month_name(month)) + " " + std::to_string(year);
}

// All three fields must match. The defaults of 0 are what page_of_file stores where a kind has no
// year or no month, so a records' page is found by its kind alone.
bool has(std::span<const FolderPage> pages, PageKind kind, int year = 0, int month = 0) {
  return std::ranges::any_of(pages, [&](const FolderPage& p) {
    return p.kind == kind && p.year == year && p.month == month;
  });
}

// The records' page and the index, which close every page's links.
void add_records_and_index(std::vector<PageLink>& links, std::span<const FolderPage> pages) {
  // The records' page is linked only when listed, the index whether listed or not.
  if (has(pages, PageKind::Records)) links.push_back({std::string(kRecordsFile), "Records"});
  links.push_back({std::string(kIndexFile), "All pages"});
}

// The latest first; the records before any year, a year before its months.
bool before(const FolderPage& a, const FolderPage& b) {
  const auto key = [](const FolderPage& p) {
    // Smaller keys come first, so year and month are negated. The records give (0, 0, 1, 0), the
    // year 2024 gives (1, -2024, 0, 0) and March 2024 gives (1, -2024, 1, -3), which puts December
    // 2024, with -12, ahead of March.
    return std::tuple(p.kind == PageKind::Records ? 0 : 1, -p.year,
                      p.kind == PageKind::Year ? 0 : 1, -p.month);
  };
  return key(a) < key(b);
}

void write_page_list(HtmlWriter& html, std::span<const FolderPage> pages,
                     std::string_view heading) {
  // A kind without pages leaves no heading and no empty list behind.
  if (pages.empty()) return;
  html.raw("<h2>").text(heading).raw("</h2>\n<ul class=\"pages\">\n");
  for (const FolderPage& p : pages) {
    html.raw("<li><a href=\"").text(p.file).raw("\">");
    if (p.kind == PageKind::Records) html.text("The station's records");
    if (p.kind == PageKind::Year) html.number(p.year);
    if (p.kind == PageKind::Month) html.text(month_label(p.year, p.month));
    html.raw("</a></li>\n");
  }
  html.raw("</ul>\n");
}

}  // namespace

// The export's own name wins; failing that, the first station with anything described stands for
// the site. Empty when neither gives a name, and the headings then leave the site out.
std::string site_name(std::string_view export_site, std::span<const StationInfo> described) {
  if (!export_site.empty()) return shown_name(export_site);
  for (const StationInfo& info : described) {
    if (!info.empty()) return shown_name(station_info_text(info));
  }
  return {};
}

std::optional<FolderPage> page_of_file(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kPageEnd)) return std::nullopt;
  // The subtraction cannot wrap: the prefix holds no dot, so prefix and ending never overlap in a
  // name that has both.
  const std::string_view stem =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kPageEnd.size());
  if (stem == "records") return FolderPage{PageKind::Records, 0, 0, std::string(name)};
  constexpr std::size_t kYearDigits = 4;
  // A stem shorter than four characters gives a shorter text here, which the size check refuses.
  const std::string_view year = stem.substr(0, kYearDigits);
  if (year.size() != kYearDigits || !all_digits(year)) return std::nullopt;
  if (stem.size() == kYearDigits) {
    return FolderPage{PageKind::Year, parse_integer(year), 0, std::string(name)};
  }
  const std::string_view month = stem.substr(kYearDigits);
  // The month part is a dash and two digits: "2024-03" leaves "-03" and gives 3, while "2024-3" is
  // refused here and "2024-13" by the range check below.
  if (month.size() != 3 || month[0] != '-' || !all_digits(month.substr(1))) return std::nullopt;
  const int m = parse_integer(month.substr(1));
  if (m < 1 || m > 12) return std::nullopt;
  return FolderPage{PageKind::Month, parse_integer(year), m, std::string(name)};
}

std::vector<FolderPage> pages_in(const std::string& folder, SystemCalls& calls) {
  const auto cannot_list = [&](int error) {
    return RunError(
        "cannot list the folder of the report pages: " + std::generic_category().message(error),
        index_path_in(folder));
  };
  DIR* const entries = retry_interrupted([&] { return calls.opendir(folder.c_str()); });
  if (entries == nullptr) throw cannot_list(errno);
  std::vector<FolderPage> pages;
  // readdir returns null both at the end of the folder and on a failure; only errno tells them
  // apart, so it is cleared first.
  errno = 0;
  while (const dirent* entry = retry_interrupted([&] { return calls.readdir(entries); })) {
    if (std::optional<FolderPage> page = page_of_file(entry->d_name)) {
      pages.push_back(std::move(*page));
    }
  }
  // Kept before closedir, which may change errno.
  const int error = errno;
  calls.closedir(entries);
  if (error != 0) throw cannot_list(error);
  // readdir promises no order, and the callers count on this one.
  std::ranges::sort(pages, before);
  return pages;
}

// Links run previous month, next month, year, records, index; a neighbour or year that is not in
// the list gets no link.
std::vector<PageLink> links_of_month(std::span<const FolderPage> pages, int year, int month) {
  std::vector<PageLink> links;
  const YearMonth previous = month_before({year, month});
  const YearMonth next = month_after({year, month});
  if (has(pages, PageKind::Month, previous.year, previous.month)) {
    links.push_back({month_file(previous.year, previous.month),
                     "‹ " + month_label(previous.year, previous.month)});
  }
  if (has(pages, PageKind::Month, next.year, next.month)) {
    links.push_back({month_file(next.year, next.month), month_label(next.year, next.month) + " ›"});
  }
  if (has(pages, PageKind::Year, year)) links.push_back({year_file(year), std::to_string(year)});
  add_records_and_index(links, pages);
  return links;
}

std::vector<PageLink> links_of_year(std::span<const FolderPage> pages, int year) {
  std::vector<PageLink> links;
  if (has(pages, PageKind::Year, year - 1)) {
    links.push_back({year_file(year - 1), "‹ " + std::to_string(year - 1)});
  }
  if (has(pages, PageKind::Year, year + 1)) {
    links.push_back({year_file(year + 1), std::to_string(year + 1) + " ›"});
  }
  // Months go from January to December here, against the list's latest first.
  for (int month = 1; month <= 12; ++month) {
    if (has(pages, PageKind::Month, year, month)) {
      links.push_back({month_file(year, month), std::string(month_name(month))});
    }
  }
  add_records_and_index(links, pages);
  return links;
}

std::vector<PageLink> links_of_records(std::span<const FolderPage> pages) {
  std::vector<PageLink> links;
  // Walked backwards, the list gives the years oldest first.
  for (auto p = pages.rbegin(); p != pages.rend(); ++p) {
    if (p->kind == PageKind::Year) links.push_back({p->file, std::to_string(p->year)});
  }
  // Added directly, as add_records_and_index would link the records' page to itself.
  links.push_back({std::string(kIndexFile), "All pages"});
  return links;
}

std::string titled_with_site(const SiteHeading& heading, std::string_view title) {
  if (heading.site.empty()) return std::string(title);
  return heading.site + " · " + std::string(title);
}

void write_site_heading(HtmlWriter& html, const SiteHeading& heading) {
  // Site and links are each left out when empty, and the whole element when both are.
  if (heading.site.empty() && heading.links.empty()) return;
  html.raw("<nav class=\"site\">");
  if (!heading.site.empty())
    html.raw("<span class=\"site-name\">").text(heading.site).raw("</span>");
  if (!heading.links.empty()) {
    html.raw("<ul class=\"links\">");
    for (const PageLink& link : heading.links) {
      html.raw("<li><a href=\"").text(link.file).raw("\">").text(link.label).raw("</a></li>");
    }
    html.raw("</ul>");
  }
  html.raw("</nav>\n");
}

// Takes a path and looks at its base name. The list comes back unchanged when that is no page's
// name or the page is already there, so a month reported again is not listed twice.
std::vector<FolderPage> with_page(std::vector<FolderPage> pages, std::string_view file) {
  const std::optional<FolderPage> page = page_of_file(base_name_of(file));
  if (!page || std::ranges::count(pages, *page) != 0) return pages;
  // The binary search needs the list sorted by before(): March 2024 goes between April and
  // February.
  pages.insert(std::ranges::upper_bound(pages, *page, before), *page);
  return pages;
}

// No separator is added between the two, so a folder that is not empty has to end in its own.
std::string index_path_in(const std::string& folder) {
  return folder + std::string(kIndexFile);
}

// Writes the whole index to file_, which is built from path_ and so needs path_ declared before it
// in the class. The index is not in place yet: ReportFiles::commit() commits it after the report's
// files.
PagesIndex::PagesIndex(const std::string& folder, std::span<const FolderPage> pages,
                       std::string_view site, SystemCalls& calls)
    : path_(index_path_in(folder)), file_(path_, calls, "the index of the report pages") {
  naming_out_of_memory(path_, [&] {
    HtmlWriter html([&](std::string_view block) { file_.write_text(block); });
    // No links in the heading, since the body lists every page.
    const SiteHeading heading{std::string(site), {}};
    write_page_start(html, titled_with_site(heading, "Tavrolin: every page"));
    html.raw("<header>\n");
    write_site_heading(html, heading);
    html.raw("<h1>Every page</h1>\n</header>\n<main>\n");
    // Copying keeps the list's order, so years and months each show the latest first.
    const auto of_kind = [&](PageKind kind) {
      std::vector<FolderPage> chosen;
      std::ranges::copy_if(pages, std::back_inserter(chosen),
                           [&](const FolderPage& p) { return p.kind == kind; });
      return chosen;
    };
    write_page_list(html, of_kind(PageKind::Records), "Records");
    write_page_list(html, of_kind(PageKind::Year), "Years");
    write_page_list(html, of_kind(PageKind::Month), "Months");
    if (pages.empty()) html.raw("<p>No page yet.</p>\n");
    html.raw("</main>\n</body>\n</html>\n");
    // Hands on what the writer still holds; it has to come before the writeback starts, or the end
    // of the page would miss it.
    html.flush();
  });
  file_.start_writeback();
}

}  // namespace tavrolin
