// The SHA-256 of the SHA2 workload.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/check.h"
#include "corvalane/workload/byte_order.h"
#include "corvalane/workload/sha.h"
#include "corvalane/workload/sha_common.h"

namespace {

// The running state of one SHA-256 computation: eight chaining words, a 64-bit bit count split
// across Nl and Nh, and a partial block that sha2_update fills and sha2_process consumes.
struct SHA2Context {
  uint32_t h[8];
  uint32_t Nl;   // message length in bits, low half
  uint32_t Nh;   // high half
  uint32_t num;  // bytes waiting in block
  uint8_t block[64];
};

// Round i's schedule word in a window of 16: loaded for the first 16
// rounds, then W[i] = s1(W[i-2]) + W[i-7] + s0(W[i-15]) + W[i-16] in place.
#define CV_SHA2_W(i)                                                             \
  ((i) < 16 ? (w[(i)&15] = workload_internal::load_be32(p + 4 * ((i)&15)))       \
            : (w[(i)&15] += CV_SHA2_s1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + \
                            CV_SHA2_s0(w[((i) + 1) & 15])))
// The big sigmas S0 and S1 mix the working variables a and e in each round, while the small sigmas
// s0 and s1 expand the message schedule; the last term of each small sigma is a plain shift, not a
// rotation.
#define CV_SHA2_S0(x) (std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22))
#define CV_SHA2_S1(x) (std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25))
#define CV_SHA2_s0(x) (std::rotr(x, 7) ^ std::rotr(x, 18) ^ ((x) >> 3))
#define CV_SHA2_s1(x) (std::rotr(x, 17) ^ std::rotr(x, 19) ^ ((x) >> 10))
// The caller rotates the names instead of moving the values: t is built from h, e and the schedule
// word, d += t becomes the next round's e, and h is overwritten with the next round's a.
#define CV_SHA2_ROUND(a, b, c, d, e, f, g, h, i, k)                          \
  t = h + CV_SHA2_S1(e) + (((e) & (f)) ^ (~(e) & (g))) + (k) + CV_SHA2_W(i); \
  d += t;                                                                    \
  h = t + CV_SHA2_S0(a) + (((a) & (b)) ^ ((a) & (c)) ^ ((b) & (c)))
// Eight rounds, after which the names are back in their places.
#define CV_SHA2_EIGHT(i, k0, k1, k2, k3, k4, k5, k6, k7) \
  CV_SHA2_ROUND(a, b, c, d, e, f, g, h, (i), k0);        \
  CV_SHA2_ROUND(h, a, b, c, d, e, f, g, (i) + 1, k1);    \
  CV_SHA2_ROUND(g, h, a, b, c, d, e, f, (i) + 2, k2);    \
  CV_SHA2_ROUND(f, g, h, a, b, c, d, e, (i) + 3, k3);    \
  CV_SHA2_ROUND(e, f, g, h, a, b, c, d, (i) + 4, k4);    \
  CV_SHA2_ROUND(d, e, f, g, h, a, b, c, (i) + 5, k5);    \
  CV_SHA2_ROUND(c, d, e, f, g, h, a, b, (i) + 6, k6);    \
  CV_SHA2_ROUND(b, c, d, e, f, g, h, a, (i) + 7, k7)

// Compresses ctx->block, all 64 rounds unrolled with their constants as
// immediates.
void sha2_process(SHA2Context* ctx) {
  const uint8_t* p = ctx->block;
  // A 16-word ring holds the schedule. At round i, w[i & 15] still holds W[i-16] before its
  // update, and (i+14)&15, (i+9)&15 and (i+1)&15 pick W[i-2], W[i-7] and W[i-15]; for i = 16 that
  // reads w[14], w[9] and w[1] into w[0].
  uint32_t w[16];
  uint32_t t;
  uint32_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3];
  uint32_t e = ctx->h[4], f = ctx->h[5], g = ctx->h[6], h = ctx->h[7];
  CV_SHA2_EIGHT(0, 0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u,
                0x923f82a4u, 0xab1c5ed5u);
  CV_SHA2_EIGHT(8, 0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu,
                0x9bdc06a7u, 0xc19bf174u);
  CV_SHA2_EIGHT(16, 0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau,
                0x5cb0a9dcu, 0x76f988dau);
  CV_SHA2_EIGHT(24, 0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u,
                0x06ca6351u, 0x14292967u);
  CV_SHA2_EIGHT(32, 0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu,
                0x81c2c92eu, 0x92722c85u);
  CV_SHA2_EIGHT(40, 0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u,
                0xf40e3585u, 0x106aa070u);
  CV_SHA2_EIGHT(48, 0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au,
                0x5b9cca4fu, 0x682e6ff3u);
  CV_SHA2_EIGHT(56, 0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu,
                0xbef9a3f7u, 0xc67178f2u);
  // Adding the starting words back is what chains blocks together: the next sha2_process starts
  // from these sums.
  ctx->h[0] += a;
  ctx->h[1] += b;
  ctx->h[2] += c;
  ctx->h[3] += d;
  ctx->h[4] += e;
  ctx->h[5] += f;
  ctx->h[6] += g;
  ctx->h[7] += h;
}

#undef CV_SHA2_W
#undef CV_SHA2_S0
#undef CV_SHA2_S1
#undef CV_SHA2_s0
#undef CV_SHA2_s1
#undef CV_SHA2_ROUND
#undef CV_SHA2_EIGHT

void sha2_init(SHA2Context* ctx) {
  static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::copy(std::begin(kInitial), std::end(kInitial), ctx->h);
  ctx->Nl = 0;
  ctx->Nh = 0;
  // Only num counts; stale bytes in block are ignored because sha2_update writes from position num
  // onward.
  ctx->num = 0;
}

// Every byte goes through the block buffer, which is compressed whenever it
// is full.
void sha2_update(SHA2Context* ctx, const uint8_t* data, uint32_t length) {
  // data is checked even when length is 0, so a null pointer stops the program whatever the
  // length.
  CV_CHECK(data);
  while (length > 0) {
    // Takes only what fits in the block: with num = 60 and length = 10, 4 bytes fill the block and
    // compress it, and the next pass leaves 6 bytes waiting.
    const uint32_t copied = std::min<uint32_t>(length, 64 - ctx->num);
    std::memcpy(ctx->block + ctx->num, data, copied);
    workload_internal::sha_add_bits(ctx, 8 * copied);
    ctx->num += copied;
    data += copied;
    length -= copied;
    // Compressing as soon as the block fills keeps num below 64 between calls, which sha_pad
    // relies on when it writes 0x80 at block[num].
    if (ctx->num == 64) {
      sha2_process(ctx);
      ctx->num = 0;
    }
  }
}

void sha2_final(SHA2Context* ctx, uint8_t* digest) {
  CV_CHECK(digest);
  // Padding compresses one block or two: 55 waiting bytes still leave room for the length, while
  // 56 push it into a second block.
  workload_internal::sha_pad(ctx, [ctx] { sha2_process(ctx); });
  workload_internal::sha_store_digest(ctx->h, digest);
}

}  // namespace

// One-shot hash of length bytes into a 32-byte digest, with the context kept on the stack.
void sha2(const uint8_t* data, uint32_t length, uint8_t* digest) {
  SHA2Context ctx;
  sha2_init(&ctx);
  sha2_update(&ctx, data, length);
  sha2_final(&ctx, digest);
}
