#pragma once

#include <cstddef>
#include <functional>

namespace tavrolin::test {

// Runs `body(count)` with this process held to `count` of the processors it may run on, the
// last ones first, for every count from 1 to all of them (at most `most`); then gives it back all
// of them. Returns the number of processors it may run on.
std::size_t with_each_processor_count(std::size_t most,
                                      const std::function<void(std::size_t count)>& body);

}  // namespace tavrolin::test
