#ifndef BASE_IMAGE_ALLOC_SHIM_H_
#define BASE_IMAGE_ALLOC_SHIM_H_

// TEMPORARY: stands in for base/alloc.h until it lands, with the same
// signatures and block layout but no statistics. Delete when alloc.h exists.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

[[maybe_unused]] void* cv_alloc_impl(size_t size, size_t alignment) {
  if (size > SIZE_MAX - alignment - 15) return nullptr;
  char* raw = static_cast<char*>(std::malloc(size + alignment + 15));
  if (!raw) return nullptr;
  uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + alignment + 15) & ~(alignment - 1);
  reinterpret_cast<uint64_t*>(p)[-2] = size;
  reinterpret_cast<char**>(p)[-1] = raw;
  return reinterpret_cast<void*>(p);
}

[[maybe_unused]] void cv_free(void* p) {
  if (!p) return;
  std::free(static_cast<char**>(p)[-1]);
}

}  // namespace

#endif  // BASE_IMAGE_ALLOC_SHIM_H_
