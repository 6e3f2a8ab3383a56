// The page's one writer: text is escaped and made valid UTF-8, markup goes in as it is, numbers
// are written with two decimals at most.
#include "report/html_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tavrolin {
namespace {

TEST(HtmlWriter, TextIsEscapedAndMadeValidUtf8MarkupIsNot) {
  HtmlWriter html;
  html.raw("<td title=\"").text("A'1 \"co\"").raw("\">").text("<ISS & Pr\xE9>").raw("</td>");
  EXPECT_EQ(html.take(), "<td title=\"A&#39;1 &quot;co&quot;\">&lt;ISS &amp; Pr\xC3\xA9&gt;</td>");
}

TEST(HtmlWriter, NumbersHaveTwoDecimalsAtMostAndNoNegativeZero) {
  struct Case {
    double value;
    std::string text;
  };
  for (const Case& c : {
           Case{0, "0"},
           Case{3, "3"},
           Case{12.5, "12.5"},
           Case{-0.25, "-0.25"},
           Case{284.004, "284"},
           Case{1.005, "1"},  // the double below 1.005
           Case{19.999, "20"},
           Case{-0.004, "0"},
           Case{-7.1, "-7.1"},
           Case{2024, "2024"},
           Case{1e13 + 0.5, "10000000000000.5"},  // past the whole hundredths
           Case{-1e13, "-10000000000000"},
           Case{2e299, "2e+299"},  // too long for digits: a wild reading's scale
           Case{-1.7976931348623157e308, "-1.7976931348623157e+308"},
       }) {
    HtmlWriter html;
    html.number(c.value);
    EXPECT_EQ(html.take(), c.text) << c.value;
  }
}

// A page of any size holds a block at a time: what the sink receives, put together, is the page.
TEST(HtmlWriter, AWriterWithASinkHandsTheTextOnABlockAtATime) {
  std::string received;
  std::size_t largest = 0;
  HtmlWriter html([&](std::string_view block) {
    received += block;
    largest = std::max(largest, block.size());
  });
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    html.raw("<td>").text("a&b").number(i).raw("</td>\n");
    expected += "<td>a&amp;b" + std::to_string(i) + "</td>\n";
  }
  EXPECT_LT(html.size(), HtmlWriter::kBlockBytes);
  html.flush();
  EXPECT_EQ(html.size(), 0u);
  EXPECT_EQ(received, expected);
  EXPECT_LT(largest, HtmlWriter::kBlockBytes + 64);
}

}  // namespace
}  // namespace tavrolin
