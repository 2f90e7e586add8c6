/*
 * Tests Pickle, a byte buffer holding a 4-byte big-endian payload size followed by uint32 values
 * and length-prefixed strings. Reads take a caller-held void* cursor, where null means the payload
 * start, and each successful read advances it; a failed read leaves its output untouched. A Pickle
 * built from received bytes wraps them without copying and refuses writes. It is emptied entirely
 * when its header is cut or claims more payload than arrived. The remaining tests feed hostile
 * lengths, stray cursors and randomly mutated bytes, and check that no read passes the end of the
 * payload.
 */
#include "base/pickle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const Pickle& pickle) {
  const auto* data = static_cast<const uint8_t*>(pickle.data());
  return std::vector<uint8_t>(data, data + pickle.size());
}

TEST(PickleTest, EmptyPickleIsItsFourByteHeader) {
  Pickle pickle;
  EXPECT_EQ(bytes_of(pickle), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(PickleTest, Uint32Layout) {
  Pickle pickle;
  ASSERT_TRUE(pickle.write_uint32(1));
  // Values are stored big-endian after the header, whose size grows by 4 per value.
  EXPECT_EQ(bytes_of(pickle), (std::vector<uint8_t>{0, 0, 0, 4, 0, 0, 0, 1}));
  ASSERT_TRUE(pickle.write_uint32(0xA1B2C3D4));
  EXPECT_EQ(bytes_of(pickle),
            (std::vector<uint8_t>{0, 0, 0, 8, 0, 0, 0, 1, 0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(PickleTest, StringLayout) {
  Pickle pickle;
  ASSERT_TRUE(pickle.write_string(""));
  // An empty string is just a zero length word.
  EXPECT_EQ(bytes_of(pickle), (std::vector<uint8_t>{0, 0, 0, 4, 0, 0, 0, 0}));
  ASSERT_TRUE(pickle.write_string("abc"));
  EXPECT_EQ(bytes_of(pickle),
            (std::vector<uint8_t>{0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'}));
  // Raw bytes, no terminator, embedded zeros kept.
  Pickle raw;
  ASSERT_TRUE(raw.write_string(std::string("\0\xff", 2)));
  EXPECT_EQ(bytes_of(raw), (std::vector<uint8_t>{0, 0, 0, 6, 0, 0, 0, 2, 0, 0xff}));
}

TEST(PickleTest, ReadsBackInOrderThenStopsAtTheEnd) {
  Pickle pickle;
  const std::string long_text(1000, 'q');
  ASSERT_TRUE(pickle.write_uint32(0));
  ASSERT_TRUE(pickle.write_string("first"));
  ASSERT_TRUE(pickle.write_uint32(0xFFFFFFFF));
  ASSERT_TRUE(pickle.write_string(""));
  ASSERT_TRUE(pickle.write_string(long_text));
  ASSERT_TRUE(pickle.write_uint32(0x12345678));

  // A null cursor starts at the payload, and the items come back in write order.
  void* position = nullptr;
  uint32_t number = 99;
  std::string text = "old";
  ASSERT_TRUE(pickle.read_uint32(&position, &number));
  EXPECT_EQ(number, 0u);
  ASSERT_TRUE(pickle.read_string(&position, &text));
  EXPECT_EQ(text, "first");
  ASSERT_TRUE(pickle.read_uint32(&position, &number));
  EXPECT_EQ(number, 0xFFFFFFFFu);
  ASSERT_TRUE(pickle.read_string(&position, &text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(pickle.read_string(&position, &text));
  EXPECT_EQ(text, long_text);
  ASSERT_TRUE(pickle.read_uint32(&position, &number));
  EXPECT_EQ(number, 0x12345678u);

  // After the last item, the cursor sits exactly at the end of the data.
  EXPECT_EQ(static_cast<const char*>(position),
            static_cast<const char*>(pickle.data()) + pickle.size());
  void* at_end = position;
  // At the end both reads fail, leaving the cursor and the previous outputs as they were.
  EXPECT_FALSE(pickle.read_uint32(&position, &number));
  EXPECT_FALSE(pickle.read_string(&position, &text));
  EXPECT_EQ(position, at_end);
  EXPECT_EQ(number, 0x12345678u);
  EXPECT_EQ(text, long_text);
}

TEST(PickleTest, IndependentReadPositions) {
  Pickle pickle;
  ASSERT_TRUE(pickle.write_uint32(7));
  ASSERT_TRUE(pickle.write_uint32(8));
  void* first = nullptr;
  void* second = nullptr;
  uint32_t value = 0;
  // Each cursor keeps its own place in the same pickle.
  ASSERT_TRUE(pickle.read_uint32(&first, &value));
  EXPECT_EQ(value, 7u);
  ASSERT_TRUE(pickle.read_uint32(&second, &value));
  EXPECT_EQ(value, 7u);
  ASSERT_TRUE(pickle.read_uint32(&first, &value));
  EXPECT_EQ(value, 8u);
}

TEST(PickleTest, ReadOnlyPickleRefusesWritesAndReads) {
  const uint8_t received[] = {0, 0, 0, 9, 0, 0, 0, 42, 0, 0, 0, 1, 'z'};
  // The pickle points at received itself and refuses writes; received[3] still being 9 shows the
  // header was not rewritten.
  Pickle pickle(received, sizeof(received));
  EXPECT_FALSE(pickle.write_uint32(5));
  EXPECT_FALSE(pickle.write_string("x"));
  EXPECT_EQ(pickle.data(), received);
  EXPECT_EQ(pickle.size(), sizeof(received));
  EXPECT_EQ(received[3], 9);

  void* position = nullptr;
  uint32_t value = 0;
  std::string text;
  ASSERT_TRUE(pickle.read_uint32(&position, &value));
  EXPECT_EQ(value, 42u);
  ASSERT_TRUE(pickle.read_string(&position, &text));
  EXPECT_EQ(text, "z");
}

TEST(PickleTest, Uint32WithThreeBytesLeftFailsInPlace) {
  // The payload ends inside the value; the bytes beyond it are not payload.
  const uint8_t received[] = {0, 0, 0, 3, 1, 2, 3, 4};
  Pickle pickle(received, sizeof(received));
  void* position = nullptr;
  uint32_t value = 77;
  // Only 3 payload bytes remain, so the 4-byte read fails and value keeps 77.
  EXPECT_FALSE(pickle.read_uint32(&position, &value));
  // A null position becomes the payload start even though the read failed.
  EXPECT_EQ(position, received + 4);
  EXPECT_EQ(value, 77u);
}

TEST(PickleTest, HostileStringLengths) {
  // Each string claims more bytes than follow it: the read fails with the
  // position just after the length word, and nothing is read past the end.
  const uint32_t lengths[] = {5, 6, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFC, 0xFFFFFFFF};
  for (uint32_t length : lengths) {
    // Header 8 covers the length word and the four bytes 'abcd'.
    std::vector<uint8_t> received = {0,
                                     0,
                                     0,
                                     8,
                                     static_cast<uint8_t>(length >> 24),
                                     static_cast<uint8_t>(length >> 16),
                                     static_cast<uint8_t>(length >> 8),
                                     static_cast<uint8_t>(length),
                                     'a',
                                     'b',
                                     'c',
                                     'd'};
    Pickle pickle(received.data(), received.size());
    void* position = nullptr;
    std::string text = "unchanged";
    EXPECT_FALSE(pickle.read_string(&position, &text)) << "length: " << length;
    EXPECT_EQ(position, received.data() + 8) << "length: " << length;
    EXPECT_EQ(text, "unchanged") << "length: " << length;
  }
}

TEST(PickleTest, TruncatedReceivedBytesAreRejectedWhole) {
  // The header claims more payload than arrived, or the header itself is cut.
  struct Case {
    std::vector<uint8_t> bytes;
  };
  // Cases: the header says 8 but only 4 follow; an all-ones header; a header of 0x80000000 with
  // nothing after it; 3 bytes; no bytes at all.
  const Case cases[] = {
      {{0, 0, 0, 8, 0, 0, 0, 1}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}},
      {{0x80, 0, 0, 0}},
      {{0, 0, 0}},
      {{}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<uint8_t>& bytes = cases[i].bytes;
    Pickle pickle(bytes.data(), bytes.size());
    void* position = nullptr;
    uint32_t value = 0;
    std::string text;
    EXPECT_FALSE(pickle.read_uint32(&position, &value)) << "i: " << i;
    EXPECT_FALSE(pickle.read_string(&position, &text)) << "i: " << i;
    // Rejection is whole: the pickle ends up with no data and size 0, which is why both reads
    // fail.
    EXPECT_EQ(pickle.data(), nullptr) << "i: " << i;
    EXPECT_EQ(pickle.size(), 0u) << "i: " << i;
  }
}

TEST(PickleTest, PositionOutsideThePayloadFails) {
  Pickle pickle;
  ASSERT_TRUE(pickle.write_uint32(1));
  ASSERT_TRUE(pickle.write_uint32(2));
  char elsewhere[16] = {};
  const char* data = static_cast<const char*>(pickle.data());
  // Candidates: the header start, a point inside the header, one past the end, and two pointers
  // into an unrelated array. The end itself is a valid cursor, as the earlier read test shows.
  void* outside[] = {const_cast<char*>(data), const_cast<char*>(data + 3),
                     const_cast<char*>(data) + pickle.size() + 1, elsewhere, elsewhere + 8};
  for (size_t i = 0; i < std::size(outside); ++i) {
    void* position = outside[i];
    uint32_t value = 0;
    std::string text;
    EXPECT_FALSE(pickle.read_uint32(&position, &value)) << "i: " << i;
    EXPECT_FALSE(pickle.read_string(&position, &text)) << "i: " << i;
    // A rejected cursor is not moved.
    EXPECT_EQ(position, outside[i]) << "i: " << i;
  }
}

TEST(PickleTest, MutatedBytesNeverReadOutside) {
  Pickle original;
  ASSERT_TRUE(original.write_uint32(3));
  ASSERT_TRUE(original.write_string("hello"));
  ASSERT_TRUE(original.write_string(std::string(40, 'x')));
  ASSERT_TRUE(original.write_uint32(0xDEADBEEF));
  const std::vector<uint8_t> clean = bytes_of(original);

  // A fixed seed makes every round reproducible.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = clean;
    // Each round overwrites 1 to 4 random bytes. Half the time it also cuts the data to a random
    // length from 0 up to its full size.
    int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f)
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    if (random() % 2)
      bytes.resize(random() % (bytes.size() + 1));
    // An exact-size heap copy, so the sanitizer sees any read past the end.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    Pickle pickle(exact.data(), exact.size());
    void* position = nullptr;
    uint32_t value;
    std::string text;
    // Reads alternate uint32 and string for up to 8 items, stopping at the first failure; after
    // each success the cursor must not pass the end.
    for (int item = 0; item < 8; ++item) {
      bool ok =
          (item % 2) ? pickle.read_string(&position, &text) : pickle.read_uint32(&position, &value);
      if (!ok)
        break;
      ASSERT_LE(static_cast<const uint8_t*>(position), exact.data() + exact.size());
    }
  }
}

}  // namespace
