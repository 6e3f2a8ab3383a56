#pragma once

namespace tavrolin {

// Has the C library map every large block on its own and give it back when freed, for the whole
// process. By default it raises that threshold each time such a block is freed, up to 32 MiB:
// after one long line's buffer is given back, the next ones (a reader's room, a 15 MiB name) come
// from each thread's heap and stay resident there, some 20 MiB above what the run holds.
void map_large_blocks_apart();

// Gives the pages of the memory freed back to the system, in every thread's heap: a month's
// blocks, freed once it is handed on, otherwise stay resident between those of the next month,
// which the allocator places elsewhere.
void give_back_freed_memory();

}  // namespace tavrolin
