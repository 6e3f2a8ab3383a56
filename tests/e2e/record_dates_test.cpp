// A record whose date or time is no calendar date or time of day ends the run in any of the three
// exports the month's run reads, read on the run's thread or ahead on others, as a cell that does
// not convert: at its line, naming the text, and the summary in place left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "e2e/run_in_process.hpp"
#include "export/chunk_pipeline.hpp"
#include "support/files.hpp"

namespace tavrolin {
namespace {

const LocalClock kFirstOfApril{2024, 4, 1, 10};  // March whole, April's export read to 06 UTC
const std::string kEarlierSummary = "an earlier summary\r\n";

// The line number of the record stamped `stamp` in `text`, whose stamp is then `bad`.
long restamp(std::string& text, std::string_view stamp, std::string_view bad) {
  const std::size_t at = text.find("\n" + std::string(stamp) + ";");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no record " << stamp;
    return 0;
  }
  text.replace(at + 1, stamp.size(), bad);
  return 2 +
         static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

TEST(RecordDates, ANoCalendarDateOrTimeEndsTheRunInEveryExport) {
  struct Export {
    int month;
    std::string_view stamp;  // a record the walk reads
  };
  // The previous month's in its evening, after its 18 UTC limit (the records before it are not
  // read), the reference month's, and the next month's before its 06 UTC limit.
  const Export exports[] = {
      {2, "29/02/2024 21:00"}, {3, "10/03/2024 10:00"}, {4, "01/04/2024 03:00"}};
  struct Bad {
    std::string_view stamp;
    std::string_view message;
  };
  const Bad bad_stamps[] = {
      {"32/03/2024 10:00", R"("32/03/2024" is not a valid date)"},
      {"00/03/2024 10:00", R"("00/03/2024" is not a valid date)"},
      {"31/02/2024 10:00", R"("31/02/2024" is not a valid date)"},
      {"29/02/2023 10:00", R"("29/02/2023" is not a valid date)"},
      {"15/13/2024 10:00", R"("15/13/2024" is not a valid date)"},
      {"10/03/2024 25:00", R"("10/03/2024 25:00" is not a valid date and time)"},
      {"10/03/2024 12:60", R"("10/03/2024 12:60" is not a valid date and time)"},
  };
  // Ten-minute records are read on the run's thread; one-minute records make exports large
  // enough to be read ahead, where the machine has the processors for it.
  for (const int interval : {600, 60}) {
    const test::RunFolder folder;
    std::string texts[5];
    for (const int month : {2, 3, 4}) {
      texts[month] = test::RunFolder::export_text(2024, month, interval);
      folder.write_export(2024, month, interval);
    }
    SCOPED_TRACE("one record every " + std::to_string(interval) + " s, read ahead by " +
                 std::to_string(read_ahead_workers(texts[3].size(), usable_processors())) +
                 " workers");
    for (const Export& e : exports) {
      const auto path = folder.path_of(test::RunFolder::export_name(2024, e.month));
      for (const Bad& bad : bad_stamps) {
        SCOPED_TRACE(std::string(e.stamp) + " as " + std::string(bad.stamp));
        std::string text = texts[e.month];
        const long line = restamp(text, e.stamp, bad.stamp);
        test::write_file(path, text);
        test::write_file(folder.path_of("Tavrolin_2024-03.csv"), kEarlierSummary);

        const test::InProcessResult result = folder.run_at(kFirstOfApril);

        EXPECT_EQ(result.status, kExitFailure);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, path.string() + ":" + std::to_string(line) + ": " +
                                  std::string(bad.message) + "\n");
        EXPECT_EQ(test::read_file(folder.path_of("Tavrolin_2024-03.csv")), kEarlierSummary);
      }
      test::write_file(path, texts[e.month]);
    }
  }
}

}  // namespace
}  // namespace tavrolin
