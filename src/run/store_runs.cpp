/*
 * Ties a run to the store it keeps. run_store settles which store that is and what the record will
 * say, and the resulting RunStore is handed to keep_month or keep_run, which each open a Store of
 * their own for that one call. A StoreError met there becomes a line on stderr and an exit status,
 * so it does not reach their callers.
 */
#include "run/store_runs.hpp"

#include <array>
#include <ostream>

#include "base/version.hpp"
#include "report/month_report.hpp"
#include "store/store_url.hpp"

namespace tavrolin {

namespace {

void write_record(Store& store, const RunStore& where, int status) {
  store.write_run({where.started, std::string(program_version()), where.arguments, status, {}});
}

}  // namespace

std::optional<RunStore> run_store(const Options& options, const RunConfig& config,
                                  const RunInputs& inputs, const std::string& folder) {
  std::optional<std::string> url = chosen_store(options.store, config.store, inputs.store_variable);
  if (!url) return std::nullopt;
  std::string arguments;
  for (const std::string& word : inputs.arguments) {
    // The words are joined unquoted: "--store" and "a b" give "--store a b", which cannot be split
    // back with certainty.
    if (!arguments.empty()) arguments += ' ';
    arguments += word;
  }
  return RunStore{std::move(*url), folder, iso_instant(inputs.started), std::move(arguments)};
}

std::string iso_instant(const timespec& instant) {
  std::tm utc{};
  gmtime_r(&instant.tv_sec, &utc);
  std::array<char, 48> text{};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024-03. The nanoseconds are
  // padded to nine digits: 5 becomes .000000005, not .5.
  const int length = std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%09ldZ",
                                   utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                   utc.tm_min, utc.tm_sec, instant.tv_nsec);
  return {text.data(), static_cast<std::size_t>(length)};
}

std::vector<ExportIdentity> identities_at(std::span<const std::string> paths, SystemCalls& calls) {
  std::vector<ExportIdentity> identities;
  for (const std::string& path : paths) {
    // A path without an identity is skipped, so the result can be shorter than `paths` and must be
    // matched by file name, not by position.
    if (std::optional<ExportIdentity> identity = identity_at(path, calls)) {
      identities.push_back(std::move(*identity));
    }
  }
  return identities;
}

int keep_month(const RunStore& where, MonthToStore month, int status, Console& console) {
  month.stored_at = where.started;
  try {
    Store store = Store::open(where.url, where.folder);
    const WriteOutcome outcome = store.write_month(month);
    if (outcome.kept) {
      console.err() << "tavrolin: " << store.name() << ": "
                    << month_text(month.month.year, month.month.month) << " kept, it holds "
                    << outcome.stored_days << (outcome.stored_days == 1 ? " day" : " days")
                    << " and this run " << month.days_closed() << '\n';
    }
    // The run is recorded even when the store kept its own month, which does not change `status`.
    write_record(store, where, status);
  } catch (const StoreError& error) {
    tell_store_failure(error.what(), console);
    // The failure replaces `status`, even a 3 for an incomplete input.
    return kExitFailure;
  }
  return status;
}

int keep_run(const RunStore& where, int status, Console& console) {
  try {
    Store store = Store::open(where.url, where.folder);
    write_record(store, where, status);
  } catch (const StoreError& error) {
    tell_store_failure(error.what(), console);
    return kExitFailure;
  }
  return status;
}

void tell_store_failure(const std::string& message, Console& console) {
  console.err() << "tavrolin: " << without_password(message) << '\n';
}

}  // namespace tavrolin
