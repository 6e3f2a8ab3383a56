#pragma once

// The pages of a folder as one site: the name every page is titled with, the links between the
// month's, the year's and the records' pages that are there, and index.html, the list of every
// page, made again from the folder's pages by each run that writes one.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_calls.hpp"
#include "config/station_info.hpp"
#include "report/html_writer.hpp"
#include "summary/summary_writer.hpp"

namespace tavrolin {

// A link from a page to another page of its folder.
struct PageLink {
  std::string file;  // "Tavrolin_2024.html"
  std::string label;
};

// What heads every page: the site's name and the links to the folder's other pages.
struct SiteHeading {
  std::string site;  // empty when neither the exports nor the configuration name it
  std::vector<PageLink> links;
};

// The site's name: the exports' own, as the pages show a name (shown_name()); without it, what the
// configuration file says of the first station it describes; empty without either.
std::string site_name(std::string_view export_site, std::span<const StationInfo> described);

// A page of the folder, as its file's name tells it.
enum class PageKind { Records, Year, Month };
struct FolderPage {
  PageKind kind = PageKind::Month;
  int year = 0;
  int month = 0;  // 1-12, of a month's page
  std::string file;

  friend bool operator==(const FolderPage&, const FolderPage&) = default;
};

// The page a file's name is: Tavrolin_records.html, Tavrolin_<year>.html or
// Tavrolin_<year>-<MM>.html; nullopt for any other name.
std::optional<FolderPage> page_of_file(std::string_view name);

// The pages in `folder` (ending with '/'): the records', then the years' and the months' from the
// latest on. Throws RunError naming the index when the folder cannot be listed: links and an
// index made from part of it would be wrong.
std::vector<FolderPage> pages_in(const std::string& folder, SystemCalls& calls);

// A page's links to those of `pages` that are there, then to the index. A month's: the month
// before and after, its year and the records; a year's: the year before and after, its months and
// the records; the records': the years.
std::vector<PageLink> links_of_month(std::span<const FolderPage> pages, int year, int month);
std::vector<PageLink> links_of_year(std::span<const FolderPage> pages, int year);
std::vector<PageLink> links_of_records(std::span<const FolderPage> pages);

// The file of the index, in every folder of pages.
inline constexpr std::string_view kIndexFile = "index.html";

// "Quarn · February 2024": the page's title after the site's name, the title alone without one.
std::string titled_with_site(const SiteHeading& heading, std::string_view title);

// The site's name and the links, at the top of the page's body; nothing when it has neither.
void write_site_heading(HtmlWriter& html, const SiteHeading& heading);

// The pages of `pages` with the one of `file` (a page about to be put in place) among them, in the
// same order.
std::vector<FolderPage> with_page(std::vector<FolderPage> pages, std::string_view file);

// The index of a folder of pages.
std::string index_path_in(const std::string& folder);

// The folder's index.html, listing `pages`, written to a temporary file as the summary is, a block
// at a time, and put in place by the commit() of its file() with the files of the run.
class PagesIndex {
 public:
  // Throws RunError naming the index when it cannot be written.
  PagesIndex(const std::string& folder, std::span<const FolderPage> pages, std::string_view site,
             SystemCalls& calls);
  SummaryWriter& file() { return file_; }

 private:
  std::string path_;
  SummaryWriter file_;
};

}  // namespace tavrolin
