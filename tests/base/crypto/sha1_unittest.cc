/*
 * Tests crypto::sha1 against published FIPS vectors and against the system sha1sum tool for every
 * message length from 0 to 130 bytes. It also checks that the function returns its digest argument
 * and stops the program on a null data or digest pointer.
 */
#include "base/crypto/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/string_util.h"

namespace {

// Hashes the string's bytes and renders the 20-byte digest as hex for comparison with the expected
// strings.
std::string sha1_hex(const std::string& message) {
  unsigned char digest[crypto::kSha1DigestLength];
  crypto::sha1(reinterpret_cast<const unsigned char*>(message.data()),
               static_cast<unsigned int>(message.size()), digest);
  return hex_string(digest, sizeof(digest));
}

TEST(Sha1Test, FipsVectors) {
  // FIPS 180-1 appendices A and B, the one-million-"a" message of appendix C,
  // and the empty message.
  EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(sha1_hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1Test, ReturnsDigestArgument) {
  const unsigned char data[1] = {0};
  unsigned char digest[20];
  EXPECT_EQ(crypto::sha1(data, 0, digest), digest);
}

// Byte j of the message of length n; covers all byte values, and messages of
// different lengths are not prefixes of each other.
unsigned char message_byte(size_t n, size_t j) {
  // For example, n = 2 and j = 1 give 37 + 22 + 5 = 64; larger results wrap modulo 256 in the
  // cast.
  return static_cast<unsigned char>(j * 37 + n * 11 + 5);
}

TEST(Sha1Test, EveryLengthUpTo130MatchesSha1sum) {
  // Lengths 0..130 cross every padding case: 55 (one final block), 56..63
  // (two), 64 (a whole block plus padding only), and the same past 128.
  constexpr size_t kMaxLength = 130;
  std::string pattern = testing::TempDir() + "sha1_lengths_XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the name of the created directory.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
  std::filesystem::path dir(pattern);

  std::vector<std::string> messages;
  // Running inside the directory makes sha1sum print the bare names m0 to m130, which become the
  // map keys.
  std::string command = "cd '" + dir.string() + "' && sha1sum";
  for (size_t n = 0; n <= kMaxLength; ++n) {
    std::string message(n, '\0');
    for (size_t j = 0; j < n; ++j)
      message[j] = static_cast<char>(message_byte(n, j));
    std::ofstream(dir / ("m" + std::to_string(n)), std::ios::binary) << message;
    messages.push_back(message);
    command += " m" + std::to_string(n);
  }

  std::map<std::string, std::string> tool_digests;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << command;
  char line[256];
  while (std::fgets(line, sizeof(line), pipe)) {
    char digest[64];
    char name[64];
    // Each output line is a digest followed by a name; a line that does not yield both tokens is
    // skipped.
    if (std::sscanf(line, "%63s %63s", digest, name) == 2)
      tool_digests[name] = digest;
  }
  ASSERT_EQ(pclose(pipe), 0) << command;
  std::filesystem::remove_all(dir);

  // There must be one digest per length, 131 in all; otherwise some file was not hashed.
  ASSERT_EQ(tool_digests.size(), kMaxLength + 1);
  for (size_t n = 0; n <= kMaxLength; ++n) {
    EXPECT_EQ(sha1_hex(messages[n]), tool_digests["m" + std::to_string(n)]) << "length: " << n;
  }
}

TEST(Sha1DeathTest, NullPointersStopTheProgram) {
  unsigned char digest[20];
  const unsigned char data[1] = {0};
  // Even with length 0, a null data pointer is fatal and is reported from sha1_update; a null
  // digest is reported from sha1_final.
  EXPECT_DEATH(crypto::sha1(nullptr, 0, digest),
               "Check failed: \\(data\\), function sha1_update, file src/base/crypto/sha1.cc");
  EXPECT_DEATH(crypto::sha1(data, 1, nullptr),
               "Check failed: \\(digest\\), function sha1_final, file src/base/crypto/sha1.cc");
}

}  // namespace
