#pragma once

// The run's thread budget: the processors it may keep busy, made once for a run and handed down
// to every part that starts threads of its own (the readers ahead, the checks' testers, the
// months of the history runs, the report's texts made beside the summary's sync, the store's
// writer and the hashing beside each walk).
// Each part takes a share of what is free when it starts, as many threads as pay for its work
// at most, and each thread's processor goes back to the budget as soon as the thread's work
// ends: a run never has more busy threads than processors, its own thread included.

#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tavrolin {

// The processors this process may run on (as taskset sets them), at least one.
unsigned usable_processors();

class ThreadShare;

class ThreadBudget {
 public:
  // A run on `processors` processors (one at least), whose own thread keeps one busy.
  explicit ThreadBudget(unsigned processors);
  ThreadBudget(const ThreadBudget&) = delete;
  ThreadBudget& operator=(const ThreadBudget&) = delete;

  unsigned processors() const { return processors_; }

  // Up to `most` threads beside the caller's, as many as are free now: none when none is.
  ThreadShare take(unsigned most);
  // Up to `most` threads in place of the caller's, which only waits for them meanwhile: its own
  // processor is one of them (one at least when `most` is).
  ThreadShare take_in_place_of_caller(unsigned most);

  // What the run did with it, for the tests: the most threads busy at once, the run's own
  // counted while it was not waiting, and the threads started.
  unsigned most_busy() const;
  unsigned started() const;

 private:
  friend class ThreadShare;
  void thread_started();
  void thread_ended();
  void give_back(unsigned unstarted, bool caller_returns);

  unsigned processors_;
  mutable std::mutex mutex_;
  unsigned free_;      // neither taken nor the run's own thread's
  unsigned busy_ = 1;  // the run's own thread
  unsigned most_busy_ = 1;
  unsigned started_ = 0;
};

// A share of the budget: the threads it may still start. Each thread started runs its work and
// gives its processor back when the work returns; those not started go back with the share.
// Every thread started must be joined before its share goes.
class ThreadShare {
 public:
  // None.
  ThreadShare() = default;
  // `count` threads outside any budget, as a test or a tool that sets its own count asks.
  static ThreadShare unbudgeted(unsigned count);
  ThreadShare(ThreadShare&& other) noexcept;
  ThreadShare& operator=(ThreadShare&& other) noexcept;
  ~ThreadShare();

  // The threads it may still start.
  unsigned count() const { return left_; }
  // Starts one of them on `work`; count() must be more than 0. Throws std::system_error when the
  // system has no thread to give.
  std::thread start(std::function<void()> work);

 private:
  friend class ThreadBudget;
  ThreadShare(ThreadBudget* budget, unsigned count, bool in_place_of_caller)
      : budget_(budget), left_(count), in_place_of_caller_(in_place_of_caller) {}
  void give_back();

  ThreadBudget* budget_ = nullptr;
  unsigned left_ = 0;
  bool in_place_of_caller_ = false;
};

// Work made beside the caller's on a thread of the budget's when one is free, else on the
// caller's thread when it is waited for. A thread started is joined when it goes, however the
// caller ends; work never waited for on the caller's thread is never made.
template <typename Result>
class WorkAside {
 public:
  WorkAside(ThreadBudget& budget, std::function<Result()> work)
      : task_(std::move(work)), result_(task_.get_future()), share_(budget.take(1)) {
    if (share_.count() == 0) return;
    try {
      thread_ = share_.start([this] { task_(); });
    } catch (const std::system_error&) {
      // No thread to be had: made when it is waited for.
    }
  }
  WorkAside(const WorkAside&) = delete;
  WorkAside& operator=(const WorkAside&) = delete;
  ~WorkAside() {
    if (thread_.joinable()) thread_.join();
  }

  // Its result, or what it threw; once.
  Result get() {
    if (thread_.joinable()) {
      thread_.join();
    } else if (!made_) {
      task_();
    }
    made_ = true;
    return result_.get();
  }

 private:
  std::packaged_task<Result()> task_;
  std::future<Result> result_;
  ThreadShare share_;
  std::thread thread_;
  bool made_ = false;
};

}  // namespace tavrolin
