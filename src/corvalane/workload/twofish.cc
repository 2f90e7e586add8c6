#include "corvalane/workload/twofish.h"

#include <array>
#include <bit>
#include <cstring>

#include "base/check.h"
#include "corvalane/workload/byte_order.h"

namespace {

using workload_internal::load_le32;
using workload_internal::store_le32;

using Table = std::array<uint8_t, 256>;
using Nibbles = std::array<uint8_t, 16>;

// The fixed permutations q0 and q1 from their four 4-bit tables each.
constexpr Table make_q(const Nibbles& t0, const Nibbles& t1, const Nibbles& t2, const Nibbles& t3) {
  const auto ror4 = [](uint8_t v) { return static_cast<uint8_t>(((v >> 1) | (v << 3)) & 15); };
  Table q{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t a0 = static_cast<uint8_t>(x >> 4);
    const uint8_t b0 = static_cast<uint8_t>(x & 15);
    const uint8_t a1 = a0 ^ b0;
    const uint8_t b1 = static_cast<uint8_t>(a0 ^ ror4(b0) ^ ((8 * a0) & 15));
    const uint8_t a2 = t0[a1];
    const uint8_t b2 = t1[b1];
    const uint8_t a3 = a2 ^ b2;
    const uint8_t b3 = static_cast<uint8_t>(a2 ^ ror4(b2) ^ ((8 * a2) & 15));
    q[x] = static_cast<uint8_t>((t3[b3] << 4) | t2[a3]);
  }
  return q;
}

constexpr Table q0 =
    make_q({0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
           {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
           {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
           {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA});
constexpr Table q1 =
    make_q({0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
           {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
           {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
           {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA});

// Multiplication in GF(2^8) modulo the given polynomial (its low 8 bits),
// one bit at a time.
constexpr uint8_t gf_mul(uint8_t a, uint8_t b, uint8_t feedback) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1)
      product ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? feedback : 0));
    b >>= 1;
  }
  return product;
}

// The MDS field: x^8+x^6+x^5+x^3+1.
constexpr uint8_t kMdsFeedback = 0x69;
// The RS field: x^8+x^6+x^3+x^2+1.
constexpr uint8_t kRsFeedback = 0x4d;

constexpr Table make_product(uint8_t factor) {
  Table table{};
  for (int x = 0; x < 256; ++x)
    table[x] = gf_mul(static_cast<uint8_t>(x), factor, kMdsFeedback);
  return table;
}

constexpr Table mef = make_product(0xEF);
constexpr Table m5b = make_product(0x5B);

constexpr uint8_t kRs[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};

// Column j of the MDS matrix times y, as a little-endian word.
//   01 EF 5B 5B
//   5B EF EF 01
//   EF 5B 01 EF
//   EF 01 EF 5B
uint32_t mds_column(int j, uint8_t y) {
  const uint32_t one = y;
  const uint32_t ef = mef[y];
  const uint32_t fb = m5b[y];
  switch (j) {
    case 0:
      return one | (fb << 8) | (ef << 16) | (ef << 24);
    case 1:
      return ef | (ef << 8) | (fb << 16) | (one << 24);
    case 2:
      return fb | (ef << 8) | (one << 16) | (ef << 24);
    default:
      return fb | (one << 8) | (ef << 16) | (fb << 24);
  }
}

uint8_t byte_of(uint32_t word, int j) {
  return static_cast<uint8_t>(word >> (8 * j));
}

// The chain of q permutations and key bytes of h(), per byte position, for a
// key of k 64-bit words with list l (l[0] first): three layers for k = 2,
// four for k = 3, five for k = 4; any other k takes the 128-bit chain.
std::array<uint8_t, 4> key_dependent_bytes(uint32_t x, const uint32_t* l, uint64_t k) {
  uint8_t y0 = byte_of(x, 0), y1 = byte_of(x, 1), y2 = byte_of(x, 2), y3 = byte_of(x, 3);
  if (k == 4) {
    y0 = q1[y0] ^ byte_of(l[3], 0);
    y1 = q0[y1] ^ byte_of(l[3], 1);
    y2 = q0[y2] ^ byte_of(l[3], 2);
    y3 = q1[y3] ^ byte_of(l[3], 3);
  }
  if (k == 3 || k == 4) {
    y0 = q1[y0] ^ byte_of(l[2], 0);
    y1 = q1[y1] ^ byte_of(l[2], 1);
    y2 = q0[y2] ^ byte_of(l[2], 2);
    y3 = q0[y3] ^ byte_of(l[2], 3);
  }
  return {
      q1[q0[q0[y0] ^ byte_of(l[1], 0)] ^ byte_of(l[0], 0)],
      q0[q0[q1[y1] ^ byte_of(l[1], 1)] ^ byte_of(l[0], 1)],
      q1[q1[q0[y2] ^ byte_of(l[1], 2)] ^ byte_of(l[0], 2)],
      q0[q1[q1[y3] ^ byte_of(l[1], 3)] ^ byte_of(l[0], 3)],
  };
}

// The Twofish h function: the q chain, then the MDS matrix.
uint32_t h(uint32_t x, const uint32_t* l, uint64_t k) {
  const std::array<uint8_t, 4> y = key_dependent_bytes(x, l, k);
  return mds_column(0, y[0]) ^ mds_column(1, y[1]) ^ mds_column(2, y[2]) ^ mds_column(3, y[3]);
}

}  // namespace

int twofish_set_encrypt_key(TwofishContext* context, const uint8_t* key, uint64_t keylen) {
  // The copy below fills at most the 32 bytes of context->key.
  CV_CHECK(keylen <= 256);
  context->key_length = keylen / 8;
  std::memcpy(context->key, key, context->key_length);
  const uint64_t k = context->key_length / 8;

  uint32_t even[4] = {};
  uint32_t odd[4] = {};
  if (keylen >= 64) {
    for (uint64_t i = 0; i < k; ++i) {
      const uint8_t* m = key + 8 * i;
      even[i] = load_le32(m);
      odd[i] = load_le32(m + 4);
      uint32_t s = 0;
      for (int row = 0; row < 4; ++row) {
        uint8_t sum = 0;
        for (int col = 0; col < 8; ++col)
          sum ^= gf_mul(kRs[row][col], m[col], kRsFeedback);
        s |= static_cast<uint32_t>(sum) << (8 * row);
      }
      context->s[k - 1 - i] = s;
    }
  }

  constexpr uint32_t rho = 0x01010101;
  for (uint32_t i = 0; i < 20; ++i) {
    const uint32_t a = h(2 * i * rho, even, k);
    const uint32_t b = std::rotl(h((2 * i + 1) * rho, odd, k), 8);
    context->subkeys[2 * i] = a + b;
    context->subkeys[2 * i + 1] = std::rotl(a + 2 * b, 9);
  }

  for (uint32_t x = 0; x < 256; ++x) {
    const std::array<uint8_t, 4> y = key_dependent_bytes(x * rho, context->s, k);
    for (int j = 0; j < 4; ++j)
      context->table[j][x] = mds_column(j, y[j]);
  }
  return 1;
}

// Two rounds without the swap between them: the first mixes a and b into c
// and d, the second c and d into a and b.
#define CV_TWOFISH_G0(x) \
  (t[0][(x)&255] ^ t[1][((x) >> 8) & 255] ^ t[2][((x) >> 16) & 255] ^ t[3][(x) >> 24])
#define CV_TWOFISH_G1(x) \
  (t[1][(x)&255] ^ t[2][((x) >> 8) & 255] ^ t[3][((x) >> 16) & 255] ^ t[0][(x) >> 24])
#define CV_TWOFISH_ROUND(n, a, b, c, d) \
  x = CV_TWOFISH_G0(a);                 \
  y = CV_TWOFISH_G1(b);                 \
  x += y;                               \
  y += x + k[2 * (n) + 9];              \
  x += k[2 * (n) + 8];                  \
  c = std::rotr(c ^ x, 1);              \
  d = std::rotl(d, 1) ^ y
#define CV_TWOFISH_CYCLE(n)              \
  CV_TWOFISH_ROUND(2 * (n), a, b, c, d); \
  CV_TWOFISH_ROUND(2 * (n) + 1, c, d, a, b)

int twofish_cipher(const TwofishContext* context, const uint8_t* in, uint8_t* out) {
  const uint32_t(*t)[256] = context->table;
  const uint32_t* k = context->subkeys;
  uint32_t a = load_le32(in) ^ k[0];
  uint32_t b = load_le32(in + 4) ^ k[1];
  uint32_t c = load_le32(in + 8) ^ k[2];
  uint32_t d = load_le32(in + 12) ^ k[3];
  uint32_t x, y;
  CV_TWOFISH_CYCLE(0);
  CV_TWOFISH_CYCLE(1);
  CV_TWOFISH_CYCLE(2);
  CV_TWOFISH_CYCLE(3);
  CV_TWOFISH_CYCLE(4);
  CV_TWOFISH_CYCLE(5);
  CV_TWOFISH_CYCLE(6);
  CV_TWOFISH_CYCLE(7);
  // Undoing the last swap and whitening: c, d, a, b.
  store_le32(out, c ^ k[4]);
  store_le32(out + 4, d ^ k[5]);
  store_le32(out + 8, a ^ k[6]);
  store_le32(out + 12, b ^ k[7]);
  return 1;
}

#undef CV_TWOFISH_G0
#undef CV_TWOFISH_G1
#undef CV_TWOFISH_ROUND
#undef CV_TWOFISH_CYCLE

int twofish_ecb_encrypt(const uint8_t* in,
                        uint8_t* out,
                        uint64_t size,
                        const uint8_t* key,
                        uint64_t keylen) {
  CV_CHECK(size % TWOFISH_BLOCK_SIZE == 0);
  CV_CHECK(keylen == 128 || keylen == 192 || keylen == 256);
  TwofishContext context;
  twofish_set_encrypt_key(&context, key, keylen);
  for (uint64_t i = 0; i < size; i += TWOFISH_BLOCK_SIZE)
    twofish_cipher(&context, in + i, out + i);
  return 1;
}
