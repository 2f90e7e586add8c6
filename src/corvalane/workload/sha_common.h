#ifndef CORVALANE_WORKLOAD_SHA_COMMON_H_
#define CORVALANE_WORKLOAD_SHA_COMMON_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/check.h"

// What the SHA-1 forms and SHA-256 share: the bit count, the padding and the
// digest's byte order, and the SHA-1 context both SHA-1 forms use. Internal
// to the SHA sources.
namespace workload_internal {

struct SHA1Context {
  uint32_t h[5];
  uint32_t Nl;          // message length in bits, low half
  uint32_t Nh;          // high half
  uint32_t num;         // bytes waiting in block
  const uint8_t* data;  // the 64 bytes to compress next
  uint8_t block[64];
};

// Compresses blocks whole 64-byte blocks at data into context->h.
using Sha1Blocks = void (*)(SHA1Context* context, const uint8_t* data, uint64_t blocks);

// The FIPS 180 initial words, nothing counted or buffered.
void sha1_init(SHA1Context* ctx);

// Adds bits to the 64-bit length in Nl and Nh; a length past 2^64 - 1 bits
// stops the program.
template <typename Context>
inline void sha_add_bits(Context* ctx, uint32_t bits) {
  ctx->Nl += bits;
  if (ctx->Nl < bits) {
    ++ctx->Nh;
    CV_CHECK(ctx->Nh > 0);
  }
}

// Pads the ctx->num bytes waiting in ctx->block (0x80, zeros, the bit
// length big-endian in the last 8 bytes) and hands each full block to
// compress_block(): one block, or two when 56 or more bytes were waiting.
template <typename Context, typename CompressBlock>
void sha_pad(Context* ctx, CompressBlock compress_block) {
  uint32_t n = ctx->num;
  ctx->block[n++] = 0x80;
  if (n > 56) {
    std::memset(ctx->block + n, 0, 64 - n);
    compress_block();
    n = 0;
  }
  std::memset(ctx->block + n, 0, 56 - n);
  const uint32_t length[2] = {ctx->Nh, ctx->Nl};
  for (int i = 0; i < 8; ++i) {
    ctx->block[56 + i] = static_cast<uint8_t>(length[i / 4] >> (24 - 8 * (i % 4)));
  }
  compress_block();
}

// Writes the chaining words big-endian.
template <size_t N>
void sha_store_digest(const uint32_t (&h)[N], uint8_t* digest) {
  for (size_t i = 0; i < 4 * N; ++i) {
    digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  }
}

// One update over a whole message: whole blocks are compressed in place
// (no copy), the remaining 0..63 bytes wait in the block buffer.
// REQUIRES: a fresh context.
template <Sha1Blocks compress>
void sha1_update_message(SHA1Context* ctx, const uint8_t* data, uint32_t length) {
  const uint32_t blocks = length / 64;
  for (uint32_t i = 0; i < blocks; ++i)
    sha_add_bits(ctx, 512);
  compress(ctx, data, blocks);
  const uint32_t rest = length % 64;
  std::memcpy(ctx->block, data + static_cast<size_t>(blocks) * 64, rest);
  ctx->num = rest;
  sha_add_bits(ctx, 8 * rest);
}

template <Sha1Blocks compress>
void sha1_final_digest(SHA1Context* ctx, uint8_t* digest) {
  sha_pad(ctx, [ctx] { compress(ctx, ctx->block, 1); });
  sha_store_digest(ctx->h, digest);
}

}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_SHA_COMMON_H_
