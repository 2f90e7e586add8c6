/*
 * Computes an HMAC-SHA1 tag. A key longer than the 64-byte block is first replaced by its SHA-1; a
 * shorter key is zero-padded to the block. SHA-1 then runs over the key block XOR the inner pad
 * followed by the message, and again over the key block XOR the outer pad followed by that inner
 * digest.
 */
#include "cloud/hmac_sha1.h"

#include <cstring>
#include <vector>

#include "base/crypto/sha1.h"

namespace cloud_internal {

namespace {

constexpr size_t kBlockSize = 64;

// Calls crypto::sha1 with the length narrowed to unsigned int.
void sha1_of(const unsigned char* data, size_t length, unsigned char* digest) {
  static const unsigned char kEmpty = 0;  // sha1 wants a pointer even for no bytes
  crypto::sha1(length == 0 ? &kEmpty : data, static_cast<unsigned int>(length), digest);
}

}  // namespace

std::array<unsigned char, 20> hmac_sha1(std::string_view key, std::string_view message) {
  unsigned char key_block[kBlockSize] = {};
  // For example, a 100-byte key becomes its 20-byte digest followed by 44 zero bytes of the block.
  if (key.size() > kBlockSize) {
    sha1_of(reinterpret_cast<const unsigned char*>(key.data()), key.size(), key_block);
  } else if (!key.empty()) {
    std::memcpy(key_block, key.data(), key.size());
  }

  // The inner buffer holds 64 pad bytes and then the message, so an empty message hashes just the
  // padded key.
  std::vector<unsigned char> inner(kBlockSize + message.size());
  for (size_t i = 0; i < kBlockSize; ++i)
    inner[i] = key_block[i] ^ 0x36;
  if (!message.empty())
    std::memcpy(inner.data() + kBlockSize, message.data(), message.size());
  unsigned char inner_digest[crypto::kSha1DigestLength];
  sha1_of(inner.data(), inner.size(), inner_digest);

  // The outer buffer is 84 bytes: the 64-byte pad block and the 20-byte inner digest.
  unsigned char outer[kBlockSize + crypto::kSha1DigestLength];
  for (size_t i = 0; i < kBlockSize; ++i)
    outer[i] = key_block[i] ^ 0x5c;
  std::memcpy(outer + kBlockSize, inner_digest, sizeof inner_digest);
  std::array<unsigned char, 20> tag;
  sha1_of(outer, sizeof outer, tag.data());
  return tag;
}

}  // namespace cloud_internal
