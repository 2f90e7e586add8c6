#ifndef BASE_ALLOC_H_
#define BASE_ALLOC_H_

#include <cstddef>
#include <cstdint>
#include <utility>

// Aligned heap blocks for large working buffers (workload inputs and outputs,
// image planes, encoded data), with process-wide byte counters.
//
// Every block from cv_alloc_impl is released with cv_free, never with free()
// or delete: the pointer handed out lies inside a larger heap block whose
// start is kept in a 16-byte header just below it.
//
// All three functions may be called from any thread. Only the counters are
// locked; the heap calls run outside the lock, so allocate during set-up,
// not inside timed work.

// Returns a block of `size` bytes whose address is a multiple of `alignment`,
// or null when the heap refuses or size + alignment + 15 does not fit in a
// size_t. The contents are not cleared. Counts `size` bytes as allocated.
// REQUIRES: alignment is a non-zero power of two (1 for byte buffers, 16 for
// vector data). Zero stops the program.
void* cv_alloc_impl(size_t size, size_t alignment);

// Releases a block from cv_alloc_impl; null does nothing. Freeing a block
// whose size exceeds the bytes currently counted (a double free, or a pointer
// that did not come from cv_alloc_impl) stops the program.
void cv_free(void* p);

// (current bytes, peak bytes), read together. Current is the sum of the
// requested sizes of the live blocks; peak is the highest current ever seen.
// Neither is ever reset.
std::pair<uint64_t, uint64_t> cv_alloc_stats();

#endif  // BASE_ALLOC_H_
