// The pages of a folder as one site: which files are pages, the links each page has to the pages
// that are there, the site's name and the heading, and the index made from the folder.
#include "report/site_pages.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.hpp"
#include "report/html_writer.hpp"
#include "support/faulty_calls.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

// Folds the names one by one through with_page, so a test's list gets its order and its filter
// from the code under test, not from the order in which the names are written.
std::vector<FolderPage> pages_of(std::initializer_list<std::string_view> names) {
  std::vector<FolderPage> pages;
  for (const std::string_view name : names) pages = with_page(pages, name);
  return pages;
}

// Flattens each link to "file label", so one vector comparison checks the targets, the labels and
// their order together.
std::vector<std::string> files_of(const std::vector<PageLink>& links) {
  std::vector<std::string> files;
  for (const PageLink& link : links) files.push_back(link.file + " " + link.label);
  return files;
}

// A name counts only when all of it fits: a four-digit year, a two-digit month from 01 to 12 and
// the .html ending. The numbers a page has no use for stay 0: the month of a year page, both for
// the records. "+024" fills four characters but is refused, as a sign is no digit.
TEST(SitePages, AFilesNameTellsWhichPageItIs) {
  struct Case {
    std::string_view name;
    std::optional<FolderPage> page;
  };
  for (const Case& c : {
           Case{"Tavrolin_records.html",
                FolderPage{PageKind::Records, 0, 0, "Tavrolin_records.html"}},
           Case{"Tavrolin_2024.html", FolderPage{PageKind::Year, 2024, 0, "Tavrolin_2024.html"}},
           Case{"Tavrolin_2024-02.html",
                FolderPage{PageKind::Month, 2024, 2, "Tavrolin_2024-02.html"}},
           Case{"Tavrolin_2024-12.html",
                FolderPage{PageKind::Month, 2024, 12, "Tavrolin_2024-12.html"}},
           Case{"Tavrolin_2024-13.html", std::nullopt},
           Case{"Tavrolin_2024-00.html", std::nullopt},
           Case{"Tavrolin_2024-2.html", std::nullopt},
           Case{"Tavrolin_24.html", std::nullopt},
           Case{"Tavrolin_2024-02.month.csv", std::nullopt},
           Case{"Tavrolin_2024-02.csv", std::nullopt},
           Case{"Tavrolin_2024.year.csv", std::nullopt},
           Case{"index.html", std::nullopt},
           Case{"Quarn_2024-02.txt", std::nullopt},
           Case{"Tavrolin_+024.html", std::nullopt},
       }) {
    // All the cases share one expectation, so the trace is what tells which name failed.
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(page_of_file(c.name), c.page);
  }
}

// Each page links to those of its neighbours, its year or months and the records that are there,
// and always to the index, in that order; the folder's own order is the latest first.
TEST(SitePages, EachPageLinksToThePagesThatAreThere) {
  // Given out of order on purpose, with February 2024 missing, so that both the sorting and the
  // gaps are put to the test.
  const std::vector<FolderPage> pages =
      pages_of({"Tavrolin_2024-01.html", "Tavrolin_2023-12.html", "Tavrolin_2024.html",
                "Tavrolin_records.html", "Tavrolin_2023.html", "Tavrolin_2024-03.html"});
  std::vector<std::string> order;
  for (const FolderPage& p : pages) order.push_back(p.file);
  // The records come first, then each year's page ahead of its own months, the later month before
  // the earlier.
  EXPECT_EQ(order, (std::vector<std::string>{"Tavrolin_records.html", "Tavrolin_2024.html",
                                             "Tavrolin_2024-03.html", "Tavrolin_2024-01.html",
                                             "Tavrolin_2023.html", "Tavrolin_2023-12.html"}));
  // The month before January 2024 is found across the year's edge. The month after gets no link:
  // February is absent, and March is not offered in its place.
  EXPECT_EQ(
      files_of(links_of_month(pages, 2024, 1)),
      (std::vector<std::string>{"Tavrolin_2023-12.html ‹ December 2023", "Tavrolin_2024.html 2024",
                                "Tavrolin_records.html Records", "index.html All pages"}));
  // The other side of the same edge: December 2023 leads on to January 2024, and has no earlier
  // neighbour in the folder.
  EXPECT_EQ(
      files_of(links_of_month(pages, 2023, 12)),
      (std::vector<std::string>{"Tavrolin_2024-01.html January 2024 ›", "Tavrolin_2023.html 2023",
                                "Tavrolin_records.html Records", "index.html All pages"}));
  // The month's own page is in the list, yet it is not linked to itself.
  EXPECT_EQ(files_of(links_of_month(pages_of({"Tavrolin_2024-03.html"}), 2024, 3)),
            (std::vector<std::string>{"index.html All pages"}));
  // The months run forward here, January then March, against the folder's latest-first order. With
  // no 2025 page, only the earlier year is linked.
  EXPECT_EQ(files_of(links_of_year(pages, 2024)),
            (std::vector<std::string>{"Tavrolin_2023.html ‹ 2023", "Tavrolin_2024-01.html January",
                                      "Tavrolin_2024-03.html March",
                                      "Tavrolin_records.html Records", "index.html All pages"}));
  // Years run forward too, and the months are left to their year's page.
  EXPECT_EQ(files_of(links_of_records(pages)),
            (std::vector<std::string>{"Tavrolin_2023.html 2023", "Tavrolin_2024.html 2024",
                                      "index.html All pages"}));
  // A page about to be put in place is counted once, whatever its folder.
  EXPECT_EQ(with_page(pages, "/data/meteo/Tavrolin_2024.html"), pages);
  // A name that is no page leaves the list unchanged.
  EXPECT_EQ(with_page(pages, "/data/meteo/Tavrolin_2024.year.csv"), pages);
}

// Coordinates are shown to two decimals, and the sign becomes a letter: 48.114 gives 48.11° N,
// -1.68 gives 1.68° W.
TEST(SitePages, TheSiteIsTheExportsElseTheFirstStationDescribed) {
  StationInfo roof;
  roof.name = "Roof";
  roof.latitude = 48.114;
  roof.longitude = -1.68;
  roof.elevation = 35;
  StationInfo nothing;
  StationInfo field;
  field.wmo_index = "07130";
  EXPECT_EQ(site_name("Quarn", std::vector{roof}), "Quarn");
  // The station with nothing to tell is passed over, and the search stops at the roof: the field's
  // WMO index does not appear.
  EXPECT_EQ(site_name("", std::vector{nothing, roof, field}), "Roof · 48.11° N, 1.68° W · 35 m");
  EXPECT_EQ(site_name("", std::vector{field}), "WMO 07130");
  EXPECT_EQ(site_name("", std::vector{nothing}), "");
  // The export's bytes as any name the pages show: UTF-8.
  EXPECT_EQ(site_name("Qu\xe9rn", {}), "Quérn");
}

TEST(SitePages, TheHeadingNamesTheSiteAndLinksEscaped) {
  const SiteHeading heading{"A & <B>", {{"Tavrolin_2024.html", "2024"}, {"index.html", "All"}}};
  // The title is returned as plain text, its "&" and "<" untouched; write_site_heading below
  // escapes the same name as it writes it.
  EXPECT_EQ(titled_with_site(heading, "Tavrolin 2024"), "A & <B> · Tavrolin 2024");
  EXPECT_EQ(titled_with_site({}, "Tavrolin 2024"), "Tavrolin 2024");
  HtmlWriter html;
  write_site_heading(html, heading);
  EXPECT_EQ(html.take(),
            "<nav class=\"site\"><span class=\"site-name\">A &amp; &lt;B&gt;</span><ul "
            "class=\"links\"><li><a href=\"Tavrolin_2024.html\">2024</a></li><li><a "
            "href=\"index.html\">All</a></li></ul></nav>\n");
  // A heading with neither name nor links writes nothing at all, not an empty nav element.
  HtmlWriter none;
  write_site_heading(none, {});
  EXPECT_EQ(none.take(), "");
}

// The index lists the pages of the folder as they are, and only once put in place; a folder that
// cannot be listed is told, naming the index.
TEST(SitePages, TheIndexListsEveryPageOfTheFolder) {
  const test::TempDir folder;
  const std::string path = folder.path().string() + "/";
  // Three pages and three files to pass over, among them an .html file whose name is not a page's.
  for (const char* name : {"Tavrolin_2024-02.html", "Tavrolin_2024.html", "Tavrolin_records.html",
                           "Tavrolin_2024-02.csv", "Quarn_2024-02.txt", "notes.html"}) {
    test::write_file(folder.path() / name, "x");
  }
  // March is not on the disk: with_page adds it to the three pages found, which makes four.
  const std::vector<FolderPage> pages =
      with_page(pages_in(path, operating_system()), "Tavrolin_2024-03.html");
  EXPECT_EQ(pages.size(), 4U);
  {
    // The index is built and put in place within this block, so the object is gone before the file
    // is read back.
    PagesIndex index(path, pages, "Quarn", operating_system());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "index.html"));
    index.file().commit();
  }
  const std::string text = test::read_file(folder.path() / "index.html");
  EXPECT_NE(text.find("<title>Quarn · Tavrolin: every page</title>"), std::string::npos);
  std::size_t at = 0;
  for (const char* link : {"<a href=\"Tavrolin_records.html\">The station&#39;s records</a>",
                           "<a href=\"Tavrolin_2024.html\">2024</a>",
                           "<a href=\"Tavrolin_2024-03.html\">March 2024</a>",
                           "<a href=\"Tavrolin_2024-02.html\">February 2024</a>"}) {
    // Each search starts where the last link was found, so the links must also stand in this
    // order.
    const std::size_t found = text.find(link, at);
    EXPECT_NE(found, std::string::npos) << link;
    at = found;
  }
  EXPECT_EQ(text.find("notes.html"), std::string::npos);
  for (const test::Call call : {test::Call::Opendir, test::Call::Readdir}) {
    test::FaultyCalls calls;
    calls.fail(call, 1, EACCES);
    try {
      pages_in(path, calls);
      // Reached only if pages_in returns in spite of the failed call.
      ADD_FAILURE() << "listed";
    } catch (const RunError& error) {
      EXPECT_EQ(error.diagnostic(), path +
                                        "index.html: cannot list the folder of the report "
                                        "pages: Permission denied");
    }
  }
}

}  // namespace
}  // namespace tavrolin
