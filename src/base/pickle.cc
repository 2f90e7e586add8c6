/*
 * Implements Pickle. A writable Pickle owns a heap block that starts as a zeroed header and grows
 * exactly as items are appended. A read-only Pickle points at the caller's bytes and is marked by
 * kReadOnlyCapacity. Every write goes through append, which rewrites header word 0 with the new
 * payload size. Every read goes through readable, which checks bounds against that word before any
 * bytes are copied.
 */
#include "base/pickle.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/check.h"

namespace {

// Header and payload together must stay below 2^32 bytes, since the payload
// size is a 32-bit word.
constexpr size_t kMaxBytes = std::numeric_limits<uint32_t>::max();

uint32_t load_big_endian(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}

void store_big_endian(uint32_t value, unsigned char bytes[4]) {
  bytes[0] = static_cast<unsigned char>(value >> 24);
  bytes[1] = static_cast<unsigned char>(value >> 16);
  bytes[2] = static_cast<unsigned char>(value >> 8);
  bytes[3] = static_cast<unsigned char>(value);
}

}  // namespace

Pickle::Pickle() : Pickle(sizeof(uint32_t)) {}

Pickle::Pickle(const void* data, size_t length) : Pickle(data, length, sizeof(uint32_t)) {}

Pickle::Pickle(size_t header_size) : header_size_(header_size), capacity_(header_size) {
  CV_CHECK(header_size >= sizeof(uint32_t) && header_size <= kMaxBytes);
  header_ = static_cast<char*>(std::calloc(1, header_size));
  CV_CHECK(header_ != nullptr);
}

Pickle::Pickle(const void* data, size_t length, size_t header_size)
    : header_size_(header_size), capacity_(kReadOnlyCapacity) {
  CV_CHECK(header_size >= sizeof(uint32_t));
  // Received bytes are not trusted: the payload size they claim must be there.
  const char* bytes = static_cast<const char*>(data);
  // The claimed payload must fit: with header_size 4 and length 8, a size word of 4 passes and 5
  // fails, leaving header_ null so that every read fails.
  if (bytes && length >= header_size && load_big_endian(bytes) <= length - header_size) {
    header_ = const_cast<char*>(bytes);
  }
}

Pickle::~Pickle() {
  // Read-only bytes belong to the caller, so only an owned block is freed.
  if (capacity_ != kReadOnlyCapacity)
    std::free(header_);
}

uint32_t Pickle::payload_size() const {
  return header_ ? load_big_endian(header_) : 0;
}

size_t Pickle::size() const {
  return header_ ? header_size_ + payload_size() : 0;
}

bool Pickle::append(const void* bytes, size_t count) {
  if (capacity_ == kReadOnlyCapacity)
    return false;
  const size_t used = header_size_ + payload_size();
  // Written as a subtraction so that used + count cannot overflow; used never exceeds kMaxBytes
  // for a writable Pickle.
  if (count > kMaxBytes - used)
    return false;
  const size_t needed = used + count;
  if (needed > capacity_) {
    // Exact growth: the protocol's messages are small and written once.
    char* grown = static_cast<char*>(std::realloc(header_, needed));
    if (!grown)
      return false;
    header_ = grown;
    capacity_ = needed;
  }
  // The size word is rewritten only after growth succeeded, so a failed realloc leaves the Pickle
  // unchanged; a 4-byte header plus one uint32 gives needed 8 and a size word of 4.
  unsigned char size_word[4];
  store_big_endian(static_cast<uint32_t>(needed - header_size_), size_word);
  std::memcpy(header_, size_word, sizeof(size_word));
  if (count)
    std::memcpy(header_ + used, bytes, count);
  return true;
}

bool Pickle::write_uint32(uint32_t value) {
  unsigned char bytes[4];
  store_big_endian(value, bytes);
  return append(bytes, sizeof(bytes));
}

bool Pickle::write_string(const std::string& value) {
  // The length word carries the low 32 bits; a longer string then fails to fit.
  if (!write_uint32(static_cast<uint32_t>(value.size())))
    return false;
  return append(value.data(), value.size());
}

bool Pickle::readable(void** position, size_t count) const {
  if (!header_)
    return false;
  const char* start = header_ + header_size_;
  if (!*position)
    *position = const_cast<char*>(start);
  // Compare addresses as integers: a hostile position or length must not
  // lead to pointer arithmetic outside the buffer.
  const uintptr_t at = reinterpret_cast<uintptr_t>(*position);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(start);
  const size_t payload = payload_size();
  // An offset equal to payload is allowed: a position at the payload's end can still read zero
  // bytes.
  if (at < begin || at - begin > payload)
    return false;
  // Subtracting the offset from payload, rather than adding count to it, cannot overflow when
  // count is huge.
  return count <= payload - (at - begin);
}

bool Pickle::read_uint32(void** position, uint32_t* result) const {
  if (!readable(position, sizeof(uint32_t)))
    return false;
  const char* at = static_cast<const char*>(*position);
  *result = load_big_endian(at);
  *position = const_cast<char*>(at + sizeof(uint32_t));
  return true;
}

bool Pickle::read_string(void** position, std::string* result) const {
  uint32_t length;
  if (!read_uint32(position, &length))
    return false;
  // The length came from the buffer, so it is bounds-checked before the copy; *position already
  // sits past the length word.
  if (!readable(position, length))
    return false;
  const char* at = static_cast<const char*>(*position);
  result->assign(at, length);
  *position = const_cast<char*>(at + length);
  return true;
}
