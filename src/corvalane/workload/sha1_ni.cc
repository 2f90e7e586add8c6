// The SHA-1 form on the x86 SHA extensions; built for x86_64 only.
#include "corvalane/workload/sha.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "base/check.h"
#include "corvalane/workload/sha_common.h"

namespace {

using workload_internal::SHA1Context;

// The instructions keep a, b, c, d in one register with a in the highest
// word, and four schedule words with the earliest in the highest word.
//
// SHA1RNDS4 runs four rounds but takes the first round's e already added to
// the first schedule word; that e is a of four rounds earlier rotated by 30,
// which SHA1NEXTE computes and adds. So each group keeps the state it started
// from (start) for the next group's e.
#define CV_SHA1_GROUP(f, w)                                                  \
  do {                                                                       \
    const __m128i start = abcd;                                              \
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_sha1nexte_epu32(previous, w), (f)); \
    previous = start;                                                        \
  } while (0)
// Extends the schedule by four words: w0 (words i..i+3) becomes words
// i+16..i+19, W[t] = rotl(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16], 1). SHA1MSG1
// gives W[t-16] ^ W[t-14], the XOR adds W[t-8], SHA1MSG2 adds W[t-3] and
// rotates.
#define CV_SHA1_NEXT(w0, w1, w2, w3) \
  w0 = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w0, w1), w2), w3)

// The state stays in vector registers across all blocks. Compiled for the
// SHA extensions here only, so the rest of the program stays on the baseline
// instruction set and this function runs only after the check.
__attribute__((target("sha,sse4.1,ssse3"))) void sha1_ni_blocks(SHA1Context* ctx,
                                                                const uint8_t* data,
                                                                uint64_t blocks) {
  // Reverses all 16 bytes: each big-endian message word becomes a number and
  // the first word lands in the highest lane.
  const __m128i reverse_bytes = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // h[0..3] with h[0] in the highest lane; e alone in the highest lane of its
  // register, the other lanes zero, so that adding it to the first four
  // schedule words adds e to the first only.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ctx->h)), 0x1b);
  __m128i e = _mm_set_epi32(static_cast<int>(ctx->h[4]), 0, 0, 0);
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint8_t* p = data + 64 * i;
    const __m128i abcd_before = abcd;
    const __m128i e_before = e;
    __m128i w0 =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse_bytes);
    __m128i w1 =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), reverse_bytes);
    __m128i w2 =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), reverse_bytes);
    __m128i w3 =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), reverse_bytes);

    // Rounds 0-3 take the chaining value's e directly.
    __m128i previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, w0), 0);
    CV_SHA1_GROUP(0, w1);  // rounds 4-7
    CV_SHA1_GROUP(0, w2);
    CV_SHA1_GROUP(0, w3);
    CV_SHA1_NEXT(w0, w1, w2, w3);
    CV_SHA1_GROUP(0, w0);  // rounds 16-19
    CV_SHA1_NEXT(w1, w2, w3, w0);
    CV_SHA1_GROUP(1, w1);  // rounds 20-23
    CV_SHA1_NEXT(w2, w3, w0, w1);
    CV_SHA1_GROUP(1, w2);
    CV_SHA1_NEXT(w3, w0, w1, w2);
    CV_SHA1_GROUP(1, w3);
    CV_SHA1_NEXT(w0, w1, w2, w3);
    CV_SHA1_GROUP(1, w0);
    CV_SHA1_NEXT(w1, w2, w3, w0);
    CV_SHA1_GROUP(1, w1);  // rounds 36-39
    CV_SHA1_NEXT(w2, w3, w0, w1);
    CV_SHA1_GROUP(2, w2);  // rounds 40-43
    CV_SHA1_NEXT(w3, w0, w1, w2);
    CV_SHA1_GROUP(2, w3);
    CV_SHA1_NEXT(w0, w1, w2, w3);
    CV_SHA1_GROUP(2, w0);
    CV_SHA1_NEXT(w1, w2, w3, w0);
    CV_SHA1_GROUP(2, w1);
    CV_SHA1_NEXT(w2, w3, w0, w1);
    CV_SHA1_GROUP(2, w2);  // rounds 56-59
    CV_SHA1_NEXT(w3, w0, w1, w2);
    CV_SHA1_GROUP(3, w3);  // rounds 60-63
    CV_SHA1_NEXT(w0, w1, w2, w3);
    CV_SHA1_GROUP(3, w0);
    CV_SHA1_NEXT(w1, w2, w3, w0);
    CV_SHA1_GROUP(3, w1);
    CV_SHA1_NEXT(w2, w3, w0, w1);
    CV_SHA1_GROUP(3, w2);
    CV_SHA1_NEXT(w3, w0, w1, w2);
    CV_SHA1_GROUP(3, w3);  // rounds 76-79

    // The e after round 79 is a of round 76 rotated, added to the chaining
    // value's e; the lower lanes stay zero.
    e = _mm_sha1nexte_epu32(previous, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ctx->h), _mm_shuffle_epi32(abcd, 0x1b));
  ctx->h[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

#undef CV_SHA1_GROUP
#undef CV_SHA1_NEXT

void sha1_ni_update(SHA1Context* ctx, const uint8_t* data, uint32_t length) {
  CV_CHECK(data);
  workload_internal::sha1_update_message<sha1_ni_blocks>(ctx, data, length);
}

void sha1_ni_final(SHA1Context* ctx, uint8_t* digest) {
  CV_CHECK(digest);
  workload_internal::sha1_final_digest<sha1_ni_blocks>(ctx, digest);
}

}  // namespace

void sha1_ni(const uint8_t* data, uint32_t length, uint8_t* digest) {
  SHA1Context ctx;
  workload_internal::sha1_init(&ctx);
  sha1_ni_update(&ctx, data, length);
  sha1_ni_final(&ctx, digest);
}

#endif  // defined(__x86_64__)
