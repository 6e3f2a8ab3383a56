// The site an export's header block names, as the walk reads past it.
#include "export/site_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "export/byte_source.hpp"
#include "export/export_file.hpp"

namespace tavrolin {
namespace {

// Spaces around both cells are dropped before use, so " Site ;Quarn;and more" gives "Quarn", but
// the word itself must match exactly, case included. Cells after the second are ignored.
TEST(SiteLine, OnlyALineWhoseFirstCellIsSiteNamesOne) {
  struct Case {
    std::string_view line;
    // No value means the line is no site line; an empty string means it is one whose name cell is
    // empty or absent, as in "Site;" and "Site".
    std::optional<std::string> site;
  };
  for (const Case& c : {
           Case{"Site;Quarn", "Quarn"},
           Case{"Site;  Les Hauts  ;", "Les Hauts"},
           Case{" Site ;Quarn;and more", "Quarn"},
           Case{"Site;", ""},
           Case{"Site", ""},
           Case{"Sites;Quarn", std::nullopt},
           Case{"site;Quarn", std::nullopt},
           Case{";ISS 01;1001;Site;Quarn", std::nullopt},
           Case{"Mois;02/2024", std::nullopt},
           Case{"", std::nullopt},
       }) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(site_of_header_line(c.line), c.site);
  }
  // Ten bytes past the limit: the name is cut to its first kMostSiteBytes bytes, not refused.
  const std::string long_name(kMostSiteBytes + 10, 'q');
  EXPECT_EQ(site_of_header_line("Site;" + long_name), long_name.substr(0, kMostSiteBytes));
}

// The site is kept from the header block's lines read past, never from a record nor from a line
// past the block; the first one stands.
TEST(SiteLine, TheExportKeepsTheSiteOfTheHeaderBlockItReadsPast) {
  const std::string station = ";ISS 01;1001\r\n";
  const std::string captions = "Date Heure;Temp\r\ndd/mm/yyyy hh:nn;deg C\r\n";
  const std::string after = "Mois;02/2024\r\nIntervalle (s);600\r\nHeure;legale\r\n";
  const std::string record = "01/02/2024 00:00;1.0\r\n";
  struct Case {
    std::string name;
    std::string text;
    // Lines read past before the site is asked for.
    int skipped;
    std::string site;
  };
  // In "past the block", 1 + 2 + 1 + 3 lines put "Site;Late" on line eight; skipping 8 reads past
  // it, so only its position keeps it out. In "not read past yet", skipping 2 stops before line
  // four.
  for (const Case& c : {
           Case{"the fourth line", station + captions + "Site;Quarn\r\n" + after + record, 7,
                "Quarn"},
           Case{"the first of two", station + "Site;Quarn\r\nSite;Other\r\n" + after + record, 7,
                "Quarn"},
           Case{"none", station + captions + "Lieu;Quarn\r\n" + after + record, 7, ""},
           Case{"past the block", station + captions + "X\r\n" + after + "Site;Late\r\n", 8, ""},
           Case{"not read past yet", station + captions + "Site;Quarn\r\n" + after, 2, ""},
       }) {
    SCOPED_TRACE(c.name);
    // The file name holds "Quarn" in every case, so the empty results also show that the site is
    // not taken from it.
    ExportFile file("Quarn_2024-02.txt", ByteSource(c.text));
    file.skip_lines(c.skipped);
    EXPECT_EQ(file.site(), c.site);
  }
}

}  // namespace
}  // namespace tavrolin
