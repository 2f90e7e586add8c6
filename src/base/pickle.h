#ifndef BASE_PICKLE_H_
#define BASE_PICKLE_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The byte encoding of the backend protocol: a buffer that begins with a
// header of 32-bit words and continues with a payload of items written one
// after another with no tags, gaps or padding, so the reader must know their
// order:
//   unsigned 32-bit integer: 4 bytes, big-endian;
//   string: its length as a big-endian unsigned 32-bit integer, then that many
//           raw bytes, no terminator.
// Header word 0 is the payload size, big-endian.
//
// Example: a Pickle holding write_uint32(1) is the 8 bytes
//   00 00 00 04  00 00 00 01.
//
// Reads walk the payload with a read position kept by the caller; a null
// position means the start of the payload. The position points into the
// buffer, so it is valid only until the next write (which may move the
// buffer). Reads change nothing, so any number of positions may walk one
// Pickle.
//
// A Pickle has no lock and belongs to one thread at a time.
class Pickle {
 public:
  // A Pickle whose capacity is this refuses every write.
  static constexpr size_t kReadOnlyCapacity = ~static_cast<size_t>(0);

  // An empty writable Pickle with a 4-byte header.
  Pickle();
  // A read-only Pickle over received bytes, which it neither frees nor grows;
  // they must outlive it. When the bytes are too short for the header or for
  // the payload size that the header claims, the Pickle holds nothing and
  // every read fails.
  Pickle(const void* data, size_t length);
  Pickle(const Pickle&) = delete;
  Pickle& operator=(const Pickle&) = delete;
  virtual ~Pickle();

  // Appends one item. False, with the Pickle unchanged, when it is read-only,
  // when memory runs out, or when header and payload would reach 2^32 bytes;
  // a string whose bytes fail to fit leaves its length word written.
  [[nodiscard]] bool write_uint32(uint32_t value);
  [[nodiscard]] bool write_string(const std::string& value);

  // Reads the item at *position and moves *position past it. A null position
  // is first set to the payload start. On failure (the item would reach past
  // the payload, or the position lies outside it) returns false with
  // *position unchanged, except that a string whose length word was read
  // leaves *position after that word.
  [[nodiscard]] bool read_uint32(void** position, uint32_t* result) const;
  [[nodiscard]] bool read_string(void** position, std::string* result) const;

  // The bytes in use, header included; data() is null only for a read-only
  // Pickle that rejected its bytes.
  const void* data() const { return header_; }
  size_t size() const;

 protected:
  // A writable Pickle with a zeroed header of header_size bytes (at least 4).
  explicit Pickle(size_t header_size);
  // A read-only Pickle over received bytes with a header of header_size bytes.
  Pickle(const void* data, size_t length, size_t header_size);

  // The header's bytes: header_size of them, or null for received bytes that
  // were rejected. Only a writable Pickle may be changed through it.
  const char* header() const { return header_; }
  char* mutable_header() { return header_; }

 private:
  uint32_t payload_size() const;
  [[nodiscard]] bool append(const void* bytes, size_t count);
  // The payload start when the read position is null, and whether
  // count bytes from *position stay inside the payload.
  [[nodiscard]] bool readable(void** position, size_t count) const;

  char* header_ = nullptr;
  size_t header_size_;
  size_t capacity_;
};

#endif  // BASE_PICKLE_H_
