#ifndef BASE_MESSAGE_H_
#define BASE_MESSAGE_H_

#include <cstddef>
#include <cstdint>

#include "base/pickle.h"

// A Pickle whose 8-byte header carries the message type after the payload
// size, both big-endian. A Message holding write_uint32(1) of type 2 is the
// 12 bytes 00 00 00 04  00 00 00 02  00 00 00 01.
// Like Pickle, it belongs to one thread at a time.
class Message : public Pickle {
 public:
  static constexpr size_t kHeaderSize = 2 * sizeof(uint32_t);

  // An empty writable message of the given type.
  explicit Message(uint32_t type);
  // A read-only message over received bytes (see Pickle); the bytes must
  // outlive it.
  Message(const void* data, size_t length);

  // The type word of the header in host order; 0 for received bytes that
  // were rejected.
  uint32_t message_type() const;
};

#endif  // BASE_MESSAGE_H_
