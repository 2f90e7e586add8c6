// The portable SHA-1 of the SHA1 workload.
#include <bit>
#include <cstring>

#include "base/check.h"
#include "corvalane/workload/byte_order.h"
#include "corvalane/workload/sha.h"
#include "corvalane/workload/sha_common.h"

namespace workload_internal {

// Loads the FIPS 180 initial SHA-1 chaining value and zeroes the counters. data starts on the
// context's own block buffer; sha1_blocks later points it into the message.
void sha1_init(SHA1Context* ctx) {
  ctx->h[0] = 0x67452301;
  ctx->h[1] = 0xEFCDAB89;
  ctx->h[2] = 0x98BADCFE;
  ctx->h[3] = 0x10325476;
  ctx->h[4] = 0xC3D2E1F0;
  ctx->Nl = 0;
  ctx->Nh = 0;
  ctx->num = 0;
  ctx->data = ctx->block;
}

}  // namespace workload_internal

namespace {

using workload_internal::SHA1Context;

// Round i's schedule word in a window of 16: loaded for the first 16 rounds,
// then W[i] = rotl(W[i-3] ^ W[i-8] ^ W[i-14] ^ W[i-16], 1) in place.
#define CV_SHA1_W(i)                                                       \
  ((i) < 16 ? (w[(i)&15] = workload_internal::load_be32(p + 4 * ((i)&15))) \
            : (w[(i)&15] = std::rotl(                                      \
                   w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1)))
// F1 is the choice function written as d ^ (b & (c ^ d)), F2 is parity, and F3 is the majority of
// b, c and d.
#define CV_SHA1_F1(b, c, d) (((b) & ((c) ^ (d))) ^ (d))
#define CV_SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
#define CV_SHA1_F3(b, c, d) (((b) & (c)) | (((b) | (c)) & (d)))
// A round changes only e and b, and the next round uses this e as its a, so callers rotate the
// argument list instead of copying values.
#define CV_SHA1_ROUND(F, K, a, b, c, d, e, i)             \
  e += std::rotl(a, 5) + F(b, c, d) + (K) + CV_SHA1_W(i); \
  b = std::rotl(b, 30)
// Five rounds, after which the names are back in their places.
#define CV_SHA1_FIVE(F, K, i)                  \
  CV_SHA1_ROUND(F, K, a, b, c, d, e, (i));     \
  CV_SHA1_ROUND(F, K, e, a, b, c, d, (i) + 1); \
  CV_SHA1_ROUND(F, K, d, e, a, b, c, (i) + 2); \
  CV_SHA1_ROUND(F, K, c, d, e, a, b, (i) + 3); \
  CV_SHA1_ROUND(F, K, b, c, d, e, a, (i) + 4)
#define CV_SHA1_TWENTY(F, K, i) \
  CV_SHA1_FIVE(F, K, (i));      \
  CV_SHA1_FIVE(F, K, (i) + 5);  \
  CV_SHA1_FIVE(F, K, (i) + 10); \
  CV_SHA1_FIVE(F, K, (i) + 15)

// Compresses the 64 bytes at ctx->data, all 80 rounds unrolled.
void sha1_process(SHA1Context* ctx) {
  const uint8_t* p = ctx->data;
  // Only 16 words are kept. For round 20, w[1] holds W[17], which is W[i-3]; w[12] holds W[i-8];
  // w[6] holds W[i-14]; and w[4] holds W[i-16] until it becomes W[20].
  uint32_t w[16];
  uint32_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3], e = ctx->h[4];
  CV_SHA1_TWENTY(CV_SHA1_F1, 0x5A827999u, 0);
  CV_SHA1_TWENTY(CV_SHA1_F2, 0x6ED9EBA1u, 20);
  CV_SHA1_TWENTY(CV_SHA1_F3, 0x8F1BBCDCu, 40);
  CV_SHA1_TWENTY(CV_SHA1_F2, 0xCA62C1D6u, 60);
  // The compressed state is added to the chaining value rather than replacing it.
  ctx->h[0] += a;
  ctx->h[1] += b;
  ctx->h[2] += c;
  ctx->h[3] += d;
  ctx->h[4] += e;
}

#undef CV_SHA1_W
#undef CV_SHA1_F1
#undef CV_SHA1_F2
#undef CV_SHA1_F3
#undef CV_SHA1_ROUND
#undef CV_SHA1_FIVE
#undef CV_SHA1_TWENTY

void sha1_blocks(SHA1Context* ctx, const uint8_t* data, uint64_t blocks) {
  for (uint64_t i = 0; i < blocks; ++i) {
    // sha1_process reads its block through ctx->data, so the pointer is moved to each contiguous
    // 64-byte block in turn.
    ctx->data = data + 64 * i;
    sha1_process(ctx);
  }
}

void sha1_update(SHA1Context* ctx, const uint8_t* data, uint32_t length) {
  // Null data stops the program even for zero length. The same template is used with the ARMv8 and
  // SHA-NI block functions, so the forms differ only in compression.
  CV_CHECK(data);
  workload_internal::sha1_update_message<sha1_blocks>(ctx, data, length);
}

void sha1_final(SHA1Context* ctx, uint8_t* digest) {
  CV_CHECK(digest);
  workload_internal::sha1_final_digest<sha1_blocks>(ctx, digest);
}

}  // namespace

void sha1(const uint8_t* data, uint32_t length, uint8_t* digest) {
  SHA1Context ctx;
  workload_internal::sha1_init(&ctx);
  sha1_update(&ctx, data, length);
  sha1_final(&ctx, digest);
}

bool sha1_armv8_available(const cpu::Arm64Features& features) {
#if defined(__aarch64__)
  return features.sha1;
#else
  return false;
#endif
}

bool sha1_armv8_available() {
  // A static local is initialised once, even with concurrent first callers, so the feature query
  // runs at most once.
  static const bool available = sha1_armv8_available(cpu::arm64_features());
  return available;
}

bool sha1_ni_available(const cpu::X86Features& features) {
#if defined(__x86_64__)
  // All three are required because sha1_ni_blocks is compiled for sha, sse4.1 and ssse3.
  return features.sha && features.sse41 && features.ssse3;
#else
  return false;
#endif
}

bool sha1_ni_available() {
  static const bool available = sha1_ni_available(cpu::x86_features());
  return available;
}
