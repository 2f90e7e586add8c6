// The SHA-1 form on the ARMv8 cryptography extension; built for AArch64 only.
#include "corvalane/workload/sha.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include "base/check.h"
#include "corvalane/workload/sha_common.h"

namespace {

using workload_internal::SHA1Context;

// Four rounds with the given instruction: the next group's e is the rotated
// a of this group (SHA1H), the schedule words carry their round constant.
#define CV_SHA1_GROUP(op, k, w)                                  \
  do {                                                           \
    const uint32_t next_e = vsha1h_u32(vgetq_lane_u32(abcd, 0)); \
    abcd = op(abcd, e, vaddq_u32(w, k));                         \
    e = next_e;                                                  \
  } while (0)
// Extends the schedule by four words: w0 becomes words i+16..i+19.
#define CV_SHA1_NEXT(w0, w1, w2, w3) w0 = vsha1su1q_u32(vsha1su0q_u32(w0, w1, w2), w3)

// The state stays in vector registers across all blocks.
__attribute__((target("+crypto"))) void sha1_armv8_blocks(SHA1Context* ctx,
                                                          const uint8_t* data,
                                                          uint64_t blocks) {
  const uint32x4_t k0 = vdupq_n_u32(0x5A827999);
  const uint32x4_t k1 = vdupq_n_u32(0x6ED9EBA1);
  const uint32x4_t k2 = vdupq_n_u32(0x8F1BBCDC);
  const uint32x4_t k3 = vdupq_n_u32(0xCA62C1D6);
  uint32x4_t abcd = vld1q_u32(ctx->h);
  uint32_t e = ctx->h[4];
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint8_t* p = data + 64 * i;
    ctx->data = p;
    const uint32x4_t abcd_before = abcd;
    const uint32_t e_before = e;
    // Words are big-endian in the message.
    uint32x4_t w0 = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(p)));
    uint32x4_t w1 = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(p + 16)));
    uint32x4_t w2 = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(p + 32)));
    uint32x4_t w3 = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(p + 48)));

    CV_SHA1_GROUP(vsha1cq_u32, k0, w0);  // rounds 0-3
    CV_SHA1_NEXT(w0, w1, w2, w3);
    CV_SHA1_GROUP(vsha1cq_u32, k0, w1);
    CV_SHA1_NEXT(w1, w2, w3, w0);
    CV_SHA1_GROUP(vsha1cq_u32, k0, w2);
    CV_SHA1_NEXT(w2, w3, w0, w1);
    CV_SHA1_GROUP(vsha1cq_u32, k0, w3);
    CV_SHA1_NEXT(w3, w0, w1, w2);
    CV_SHA1_GROUP(vsha1cq_u32, k0, w0);  // rounds 16-19
    CV_SHA1_NEXT(w0, w1, w2, w3);

    CV_SHA1_GROUP(vsha1pq_u32, k1, w1);  // rounds 20-23
    CV_SHA1_NEXT(w1, w2, w3, w0);
    CV_SHA1_GROUP(vsha1pq_u32, k1, w2);
    CV_SHA1_NEXT(w2, w3, w0, w1);
    CV_SHA1_GROUP(vsha1pq_u32, k1, w3);
    CV_SHA1_NEXT(w3, w0, w1, w2);
    CV_SHA1_GROUP(vsha1pq_u32, k1, w0);
    CV_SHA1_NEXT(w0, w1, w2, w3);
    CV_SHA1_GROUP(vsha1pq_u32, k1, w1);  // rounds 36-39
    CV_SHA1_NEXT(w1, w2, w3, w0);

    CV_SHA1_GROUP(vsha1mq_u32, k2, w2);  // rounds 40-43
    CV_SHA1_NEXT(w2, w3, w0, w1);
    CV_SHA1_GROUP(vsha1mq_u32, k2, w3);
    CV_SHA1_NEXT(w3, w0, w1, w2);
    CV_SHA1_GROUP(vsha1mq_u32, k2, w0);
    CV_SHA1_NEXT(w0, w1, w2, w3);
    CV_SHA1_GROUP(vsha1mq_u32, k2, w1);
    CV_SHA1_NEXT(w1, w2, w3, w0);
    CV_SHA1_GROUP(vsha1mq_u32, k2, w2);  // rounds 56-59
    CV_SHA1_NEXT(w2, w3, w0, w1);

    CV_SHA1_GROUP(vsha1pq_u32, k3, w3);  // rounds 60-63
    CV_SHA1_NEXT(w3, w0, w1, w2);        // the last words: rounds 76-79
    CV_SHA1_GROUP(vsha1pq_u32, k3, w0);
    CV_SHA1_GROUP(vsha1pq_u32, k3, w1);
    CV_SHA1_GROUP(vsha1pq_u32, k3, w2);
    CV_SHA1_GROUP(vsha1pq_u32, k3, w3);  // rounds 76-79

    abcd = vaddq_u32(abcd, abcd_before);
    e += e_before;
  }
  vst1q_u32(ctx->h, abcd);
  ctx->h[4] = e;
}

#undef CV_SHA1_GROUP
#undef CV_SHA1_NEXT

void sha1_armv8_update(SHA1Context* ctx, const uint8_t* data, uint32_t length) {
  CV_CHECK(data);
  workload_internal::sha1_update_message<sha1_armv8_blocks>(ctx, data, length);
}

void sha1_armv8_final(SHA1Context* ctx, uint8_t* digest) {
  CV_CHECK(digest);
  workload_internal::sha1_final_digest<sha1_armv8_blocks>(ctx, digest);
}

}  // namespace

void sha1_armv8(const uint8_t* data, uint32_t length, uint8_t* digest) {
  SHA1Context ctx;
  workload_internal::sha1_init(&ctx);
  sha1_armv8_update(&ctx, data, length);
  sha1_armv8_final(&ctx, digest);
}

#endif  // defined(__aarch64__)
