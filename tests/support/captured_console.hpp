#pragma once

// A console that is no terminal and keeps what the run writes, for runs driven in process by the
// tests and the fuzzer.

#include <ostream>
#include <sstream>
#include <string>

#include "run/run.hpp"

namespace tavrolin::test {

class CapturedConsole : public Console {
 public:
  std::ostream& out() override { return out_; }
  std::ostream& err() override { return err_; }
  bool out_is_terminal() override { return false; }
  bool in_is_terminal() override { return false; }
  void wait_key() override {}

  std::string out_text() const { return out_.str(); }
  std::string err_text() const { return err_.str(); }
  // Standard output behaves as a full disk does: nothing written reaches it.
  void fill_output() { out_.setstate(std::ios::badbit); }

 private:
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace tavrolin::test
