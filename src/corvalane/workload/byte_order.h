#ifndef CORVALANE_WORKLOAD_BYTE_ORDER_H_
#define CORVALANE_WORKLOAD_BYTE_ORDER_H_

#include <bit>
#include <cstdint>
#include <cstring>

// Unaligned 32-bit loads and stores in a fixed byte order, for the cipher
// and hash kernels. Internal to the workloads.
namespace workload_internal {

inline uint32_t load_le32(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return std::endian::native == std::endian::little ? word : __builtin_bswap32(word);
}

inline void store_le32(uint8_t* p, uint32_t word) {
  if constexpr (std::endian::native != std::endian::little)
    word = __builtin_bswap32(word);
  std::memcpy(p, &word, 4);
}

inline uint32_t load_be32(const uint8_t* p) {
  return __builtin_bswap32(load_le32(p));
}

}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_BYTE_ORDER_H_
