#include "base/crypto/sha1.h"

#include <cstdint>
#include <cstring>

#include "base/check.h"

namespace crypto {

namespace {

constexpr unsigned int kBlockSize = 64;

// Lives on the stack of one sha1() call.
struct SHA1Context {
  uint32_t state[5];
  uint32_t Nl;   // bit count, low word
  uint32_t Nh;   // bit count, high word
  uint32_t num;  // bytes waiting in buffer
  // The block the next sha1_process() compresses: the caller's input or buffer.
  const unsigned char* block;
  unsigned char buffer[kBlockSize];
};

inline uint32_t load_be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void store_be32(uint32_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

inline uint32_t rotl(uint32_t v, int n) {
  return (v << n) | (v >> (32 - n));
}

inline uint32_t f_choose(uint32_t b, uint32_t c, uint32_t d) {
  return d ^ (b & (c ^ d));
}
inline uint32_t f_parity(uint32_t b, uint32_t c, uint32_t d) {
  return b ^ c ^ d;
}
inline uint32_t f_majority(uint32_t b, uint32_t c, uint32_t d) {
  return (b & c) | (d & (b | c));
}

constexpr uint32_t kK0 = 0x5a827999;
constexpr uint32_t kK1 = 0x6ed9eba1;
constexpr uint32_t kK2 = 0x8f1bbcdc;
constexpr uint32_t kK3 = 0xca62c1d6;

// The schedule keeps a 16-word window: word t lives in w[t & 15] and is
// computed the step it is first needed.
#define SHA1_W(t) (w[(t)&15])
#define SHA1_EXPAND(t) \
  (SHA1_W(t) = rotl(SHA1_W((t)-3) ^ SHA1_W((t)-8) ^ SHA1_W((t)-14) ^ SHA1_W((t)-16), 1))

// One step; the roles of the five working words rotate instead of the values
// moving, so each step only rewrites e and b.
#define SHA1_STEP(a, b, c, d, e, f, k, wt)     \
  do {                                         \
    e += rotl(a, 5) + f(b, c, d) + (k) + (wt); \
    b = rotl(b, 30);                           \
  } while (0)

#define SHA1_FIVE(t, f, k, wsel)                 \
  SHA1_STEP(a, b, c, d, e, f, k, wsel((t) + 0)); \
  SHA1_STEP(e, a, b, c, d, f, k, wsel((t) + 1)); \
  SHA1_STEP(d, e, a, b, c, f, k, wsel((t) + 2)); \
  SHA1_STEP(c, d, e, a, b, f, k, wsel((t) + 3)); \
  SHA1_STEP(b, c, d, e, a, f, k, wsel((t) + 4))

#define SHA1_LOAD(t) (SHA1_W(t) = load_be32(block + 4 * (t)))

// Compresses the 64 bytes at ctx->block into ctx->state; fully unrolled.
void sha1_process(SHA1Context* ctx) {
  const unsigned char* block = ctx->block;
  uint32_t w[16];
  uint32_t a = ctx->state[0];
  uint32_t b = ctx->state[1];
  uint32_t c = ctx->state[2];
  uint32_t d = ctx->state[3];
  uint32_t e = ctx->state[4];

  SHA1_FIVE(0, f_choose, kK0, SHA1_LOAD);
  SHA1_FIVE(5, f_choose, kK0, SHA1_LOAD);
  SHA1_FIVE(10, f_choose, kK0, SHA1_LOAD);
  SHA1_STEP(a, b, c, d, e, f_choose, kK0, SHA1_LOAD(15));
  SHA1_STEP(e, a, b, c, d, f_choose, kK0, SHA1_EXPAND(16));
  SHA1_STEP(d, e, a, b, c, f_choose, kK0, SHA1_EXPAND(17));
  SHA1_STEP(c, d, e, a, b, f_choose, kK0, SHA1_EXPAND(18));
  SHA1_STEP(b, c, d, e, a, f_choose, kK0, SHA1_EXPAND(19));

  SHA1_FIVE(20, f_parity, kK1, SHA1_EXPAND);
  SHA1_FIVE(25, f_parity, kK1, SHA1_EXPAND);
  SHA1_FIVE(30, f_parity, kK1, SHA1_EXPAND);
  SHA1_FIVE(35, f_parity, kK1, SHA1_EXPAND);

  SHA1_FIVE(40, f_majority, kK2, SHA1_EXPAND);
  SHA1_FIVE(45, f_majority, kK2, SHA1_EXPAND);
  SHA1_FIVE(50, f_majority, kK2, SHA1_EXPAND);
  SHA1_FIVE(55, f_majority, kK2, SHA1_EXPAND);

  SHA1_FIVE(60, f_parity, kK3, SHA1_EXPAND);
  SHA1_FIVE(65, f_parity, kK3, SHA1_EXPAND);
  SHA1_FIVE(70, f_parity, kK3, SHA1_EXPAND);
  SHA1_FIVE(75, f_parity, kK3, SHA1_EXPAND);

  ctx->state[0] += a;
  ctx->state[1] += b;
  ctx->state[2] += c;
  ctx->state[3] += d;
  ctx->state[4] += e;
  ctx->num = 0;
}

#undef SHA1_LOAD
#undef SHA1_FIVE
#undef SHA1_STEP
#undef SHA1_EXPAND
#undef SHA1_W

void ctx_counter_add(SHA1Context* ctx, uint32_t bits) {
  uint32_t low = ctx->Nl + bits;
  if (low < ctx->Nl) {
    ++ctx->Nh;
    // The whole 64-bit count wrapped.
    CV_CHECK(ctx->Nh > 0);
  }
  ctx->Nl = low;
}

void sha1_init(SHA1Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->state[4] = 0xc3d2e1f0;
  ctx->Nl = 0;
  ctx->Nh = 0;
  ctx->num = 0;
  ctx->block = nullptr;
}

void sha1_update(SHA1Context* ctx, const unsigned char* data, unsigned int length) {
  CV_CHECK(data);
  // Whole blocks are compressed straight from the caller's buffer.
  while (length >= kBlockSize) {
    ctx_counter_add(ctx, kBlockSize * 8);
    ctx->block = data;
    sha1_process(ctx);
    data += kBlockSize;
    length -= kBlockSize;
  }
  std::memcpy(ctx->buffer, data, length);
  ctx->num = length;
  ctx_counter_add(ctx, length * 8);
}

void sha1_final(SHA1Context* ctx, unsigned char* digest) {
  CV_CHECK(digest);
  ctx->block = ctx->buffer;
  uint32_t n = ctx->num;
  ctx->buffer[n++] = 0x80;
  if (n > kBlockSize - 8) {
    // No room for the length: pad out this block and start a fresh one.
    std::memset(ctx->buffer + n, 0, kBlockSize - n);
    sha1_process(ctx);
    n = 0;
  }
  std::memset(ctx->buffer + n, 0, kBlockSize - 8 - n);
  store_be32(ctx->Nh, ctx->buffer + 56);
  store_be32(ctx->Nl, ctx->buffer + 60);
  sha1_process(ctx);
  for (int i = 0; i < 5; ++i)
    store_be32(ctx->state[i], digest + 4 * i);
}

}  // namespace

unsigned char* sha1(const unsigned char* data, unsigned int length, unsigned char* digest) {
  SHA1Context ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, data, length);
  sha1_final(&ctx, digest);
  return digest;
}

}  // namespace crypto
