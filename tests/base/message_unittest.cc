/*
 * Tests Message's wire form: an 8-byte header of payload size and message type, then uint32 values
 * and length-prefixed strings. The form is checked both from the writer's side and through a
 * reader built from the received bytes.
 */
#include "base/message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const Message& message) {
  const auto* data = static_cast<const uint8_t*>(message.data());
  return std::vector<uint8_t>(data, data + message.size());
}

TEST(MessageTest, Layout) {
  Message empty(5);
  // The size word counts only bytes after the type word, so an empty message has size 0.
  EXPECT_EQ(bytes_of(empty), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 5}));

  Message message(2);
  ASSERT_TRUE(message.write_uint32(1));
  EXPECT_EQ(bytes_of(message), (std::vector<uint8_t>{0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1}));
  ASSERT_TRUE(message.write_string("ok"));
  // 10 = 4 for the uint32 + 4 for the string length + 2 for 'ok'.
  EXPECT_EQ(bytes_of(message),
            (std::vector<uint8_t>{0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 'o', 'k'}));
}

TEST(MessageTest, TypeIsTheSecondHeaderWordInHostOrder) {
  // Payload writes, including a 300-byte string, never change the type word for any of these
  // values.
  for (uint32_t type : {0u, 1u, 4u, 0x01020304u, 0xA1B2C3D4u, 0xFFFFFFFFu}) {
    Message message(type);
    EXPECT_EQ(message.message_type(), type);
    ASSERT_TRUE(message.write_uint32(~type));
    ASSERT_TRUE(message.write_string(std::string(300, 'm')));
    EXPECT_EQ(message.message_type(), type) << "the payload leaves the type alone";
  }
}

TEST(MessageTest, PayloadStartsAfterTheTypeWord) {
  Message message(3);
  ASSERT_TRUE(message.write_string("progress"));
  ASSERT_TRUE(message.write_uint32(75));

  // Read back from received bytes, as a peer would.
  const std::vector<uint8_t> received = bytes_of(message);
  // A message built from received bytes is read-only, and reading starts after the type word.
  Message copy(received.data(), received.size());
  EXPECT_EQ(copy.message_type(), 3u);
  EXPECT_FALSE(copy.write_uint32(1));
  void* position = nullptr;
  std::string text;
  uint32_t value = 0;
  ASSERT_TRUE(copy.read_string(&position, &text));
  EXPECT_EQ(text, "progress");
  ASSERT_TRUE(copy.read_uint32(&position, &value));
  EXPECT_EQ(value, 75u);
  EXPECT_FALSE(copy.read_uint32(&position, &value));
}

TEST(MessageTest, ReceivedBytesShorterThanTheHeaderAreRejected) {
  // Seven bytes cannot hold the 8-byte header, so the type reads 0 and every read fails.
  const uint8_t received[] = {0, 0, 0, 0, 0, 0, 9};
  Message message(received, sizeof(received));
  EXPECT_EQ(message.message_type(), 0u);
  void* position = nullptr;
  uint32_t value = 0;
  EXPECT_FALSE(message.read_uint32(&position, &value));
}

}  // namespace
