/*
 * Stores and reads the message type as the second big-endian header word of a Pickle, while Pickle
 * keeps word 0, the payload size, up to date.
 */
#include "base/message.h"

#include <cstring>

Message::Message(uint32_t type) : Pickle(kHeaderSize) {
  unsigned char word[4] = {static_cast<unsigned char>(type >> 24),
                           static_cast<unsigned char>(type >> 16),
                           static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type)};
  // Offset 4 skips the payload size word; Pickle zeroed the header, so a new message starts with
  // payload size 0.
  std::memcpy(mutable_header() + sizeof(uint32_t), word, sizeof(word));
}

Message::Message(const void* data, size_t length) : Pickle(data, length, kHeaderSize) {}

uint32_t Message::message_type() const {
  const auto* word = reinterpret_cast<const unsigned char*>(header());
  // Received bytes that Pickle rejected leave no header, so the type reads as 0.
  if (!word)
    return 0;
  word += sizeof(uint32_t);
  return (static_cast<uint32_t>(word[0]) << 24) | (static_cast<uint32_t>(word[1]) << 16) |
         (static_cast<uint32_t>(word[2]) << 8) | static_cast<uint32_t>(word[3]);
}
