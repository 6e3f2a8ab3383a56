#include "base/thread_budget.hpp"

#include <sched.h>

#include <algorithm>
#include <utility>

namespace tavrolin {

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

ThreadBudget::ThreadBudget(unsigned processors)
    : processors_(std::max(processors, 1U)), free_(processors_ - 1) {}

ThreadShare ThreadBudget::take(unsigned most) {
  const std::scoped_lock lock(mutex_);
  const unsigned count = std::min(most, free_);
  free_ -= count;
  return {this, count, false};
}

ThreadShare ThreadBudget::take_in_place_of_caller(unsigned most) {
  if (most == 0) return {};
  const std::scoped_lock lock(mutex_);
  // The caller's own processor is put with the free ones while it waits.
  const unsigned count = std::min(most, free_ + 1);
  free_ = free_ + 1 - count;
  --busy_;
  return {this, count, true};
}

unsigned ThreadBudget::most_busy() const {
  const std::scoped_lock lock(mutex_);
  return most_busy_;
}

unsigned ThreadBudget::started() const {
  const std::scoped_lock lock(mutex_);
  return started_;
}

void ThreadBudget::thread_started() {
  const std::scoped_lock lock(mutex_);
  ++started_;
  most_busy_ = std::max(most_busy_, ++busy_);
}

void ThreadBudget::thread_ended() {
  const std::scoped_lock lock(mutex_);
  --busy_;
  ++free_;
}

void ThreadBudget::give_back(unsigned unstarted, bool caller_returns) {
  const std::scoped_lock lock(mutex_);
  free_ += unstarted;
  if (caller_returns) {
    // The caller takes its own processor back from the free ones.
    --free_;
    most_busy_ = std::max(most_busy_, ++busy_);
  }
}

ThreadShare ThreadShare::unbudgeted(unsigned count) {
  return {nullptr, count, false};
}

ThreadShare::ThreadShare(ThreadShare&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)),
      left_(std::exchange(other.left_, 0)),
      in_place_of_caller_(std::exchange(other.in_place_of_caller_, false)) {}

ThreadShare& ThreadShare::operator=(ThreadShare&& other) noexcept {
  if (this != &other) {
    give_back();
    budget_ = std::exchange(other.budget_, nullptr);
    left_ = std::exchange(other.left_, 0);
    in_place_of_caller_ = std::exchange(other.in_place_of_caller_, false);
  }
  return *this;
}

ThreadShare::~ThreadShare() {
  give_back();
}

void ThreadShare::give_back() {
  if (budget_ != nullptr) budget_->give_back(left_, in_place_of_caller_);
  budget_ = nullptr;
  left_ = 0;
  in_place_of_caller_ = false;
}

std::thread ThreadShare::start(std::function<void()> work) {
  ThreadBudget* const budget = budget_;
  if (budget == nullptr) {
    std::thread thread(std::move(work));
    --left_;
    return thread;
  }
  // Counted busy before it runs, so that a thread whose work ends at once never counts below
  // what the budget gave.
  budget->thread_started();
  try {
    std::thread thread([budget, work = std::move(work)] {
      // Given back however the work ends: what it throws ends the process anyway.
      struct Ended {
        ThreadBudget* budget;
        ~Ended() { budget->thread_ended(); }
      } ended{budget};
      work();
    });
    --left_;
    return thread;
  } catch (...) {
    budget->thread_ended();
    // Its processor went back to the free ones: it is no longer the share's.
    --left_;
    throw;
  }
}

}  // namespace tavrolin
