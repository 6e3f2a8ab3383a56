#pragma once

// The run's thread budget: the processors it may keep busy. Every part that starts threads of its
// own asks here how many there are (the readers ahead, the checks' testers, the months of the
// history runs, the workbook beside the page), and takes its share of them, so that a run never has
// more busy threads than processors.

namespace tavrolin {

// The processors this process may run on (as taskset sets them), at least one.
unsigned usable_processors();

}  // namespace tavrolin
