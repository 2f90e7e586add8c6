/*
 * Table-driven AES-128 encryption whose S-box and four round tables are computed at compile time
 * from the field arithmetic. The key schedule is kept in memory byte order, so the table form and
 * the ARMv8 and AES-NI forms can all load the same round keys. The availability checks query the
 * processor once and cache the answer.
 */
#include "corvalane/workload/aes.h"

#include <array>
#include <bit>
#include <cstring>

#include "corvalane/workload/byte_order.h"

// aes_set_encrypt_key relies on this byte order: it byte-swaps words so it can work on their
// standard big-endian values.
static_assert(std::endian::native == std::endian::little,
              "the lookup tables are in little-endian word order");

namespace {

using workload_internal::load_le32;
using workload_internal::store_le32;

// Multiplication in GF(2^8) modulo x^8+x^4+x^3+x+1.
constexpr uint8_t gf_mul(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1)
      product ^= a;
    // Doubling in the field: shift left, then reduce by 0x1b if the top bit was set, so 0x80
    // doubled gives 0x1b.
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return product;
}

// The S-box from its definition: the multiplicative inverse (x^254, with 0
// mapping to 0) followed by the affine map with constant 63.
constexpr std::array<uint8_t, 256> make_sbox() {
  std::array<uint8_t, 256> box{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inverse = 1;
    // Raises x to the power 254, which is its inverse since x^255 = 1 for nonzero x.
    for (int i = 0; i < 254; ++i)
      inverse = gf_mul(inverse, static_cast<uint8_t>(x));
    if (x == 0)
      inverse = 0;
    const auto rotl8 = [](uint8_t v, int n) {
      return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
    };
    // For x = 0 the inverse is 0, so sbox[0] is 0x63.
    box[x] = static_cast<uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^
                                  rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
  }
  return box;
}

constexpr std::array<uint8_t, 256> sbox = make_sbox();

// T0[x] has the memory bytes 2S, S, S, 3S (S = sbox[x]); T1 to T3 are T0
// rotated left by 8, 16 and 24 bits, so one look-up per state byte does
// SubBytes, ShiftRows and MixColumns at once.
constexpr std::array<uint32_t, 256> make_table(int rotation) {
  std::array<uint32_t, 256> table{};
  for (int x = 0; x < 256; ++x) {
    const uint32_t s = sbox[x];
    // Byte 0 is in the low bits on this little-endian target. For x = 0, S is 0x63, 2S is 0xc6 and
    // 3S is 0xa5, giving 0xa56363c6.
    const uint32_t word = gf_mul(sbox[x], 2) | (s << 8) | (s << 16) |
                          (static_cast<uint32_t>(gf_mul(sbox[x], 3)) << 24);
    table[x] = std::rotl(word, rotation);
  }
  return table;
}

constexpr std::array<uint32_t, 256> T0 = make_table(0);
constexpr std::array<uint32_t, 256> T1 = make_table(8);
constexpr std::array<uint32_t, 256> T2 = make_table(16);
constexpr std::array<uint32_t, 256> T3 = make_table(24);

}  // namespace

int aes_set_encrypt_key(AESContext* context, const uint8_t* key) {
  static constexpr uint32_t rcon[11] = {
      0x00000000, 0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
      0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000,
  };
  uint32_t* w = context->rd_key;
  std::memcpy(w, key, kAesKeyLength);
  for (int i = 4; i < 44; ++i) {
    // The memcpy put key byte 0 in the low bits. Swapping yields the standard word value with byte
    // 0 on top, which RotWord and SubWord below expect.
    uint32_t temp = __builtin_bswap32(w[i - 1]);
    if (i % 4 == 0) {
      // RotWord: rotating left by 8 moves the top byte to the bottom.
      temp = std::rotl(temp, 8);
      temp = (static_cast<uint32_t>(sbox[temp >> 24]) << 24) |
             (static_cast<uint32_t>(sbox[(temp >> 16) & 255]) << 16) |
             (static_cast<uint32_t>(sbox[(temp >> 8) & 255]) << 8) | sbox[temp & 255];
      // i / 4 runs from 1 to 10, so rcon[0] is never used.
      temp ^= rcon[i / 4];
    }
    // Swapped back, so each stored word keeps the standard byte order in memory.
    w[i] = w[i - 4] ^ __builtin_bswap32(temp);
  }
  return 1;
}

// One full round on the columns s0..s3 with round key words k[0..3].
#define CV_AES_ROUND(t, s, k)                                                                    \
  t##0 =                                                                                         \
      T0[s##0 & 255] ^ T1[(s##1 >> 8) & 255] ^ T2[(s##2 >> 16) & 255] ^ T3[s##3 >> 24] ^ (k)[0]; \
  t##1 =                                                                                         \
      T0[s##1 & 255] ^ T1[(s##2 >> 8) & 255] ^ T2[(s##3 >> 16) & 255] ^ T3[s##0 >> 24] ^ (k)[1]; \
  t##2 =                                                                                         \
      T0[s##2 & 255] ^ T1[(s##3 >> 8) & 255] ^ T2[(s##0 >> 16) & 255] ^ T3[s##1 >> 24] ^ (k)[2]; \
  t##3 = T0[s##3 & 255] ^ T1[(s##0 >> 8) & 255] ^ T2[(s##1 >> 16) & 255] ^ T3[s##2 >> 24] ^ (k)[3]

// The last round has no MixColumns: each output byte is S of its index,
// picked out of the table entry where S stands at the right position.
#define CV_AES_FINAL(a, b, c, d, k)                                 \
  ((T2[a & 255] & 0x000000ff) ^ (T3[(b >> 8) & 255] & 0x0000ff00) ^ \
   (T0[(c >> 16) & 255] & 0x00ff0000) ^ (T1[d >> 24] & 0xff000000) ^ (k))

int aes_cipher(const AESContext* context, const uint8_t* in, uint8_t* out) {
  const uint32_t* w = context->rd_key;
  // Round 0 is only AddRoundKey. load_le32 reads the input bytes in the same memory order as the
  // stored key words.
  uint32_t s0 = load_le32(in) ^ w[0];
  uint32_t s1 = load_le32(in + 4) ^ w[1];
  uint32_t s2 = load_le32(in + 8) ^ w[2];
  uint32_t s3 = load_le32(in + 12) ^ w[3];
  uint32_t t0, t1, t2, t3;
  // Nine full rounds alternate between the s and t variables. They use round keys w[4] through
  // w[39].
  CV_AES_ROUND(t, s, w + 4);
  CV_AES_ROUND(s, t, w + 8);
  CV_AES_ROUND(t, s, w + 12);
  CV_AES_ROUND(s, t, w + 16);
  CV_AES_ROUND(t, s, w + 20);
  CV_AES_ROUND(s, t, w + 24);
  CV_AES_ROUND(t, s, w + 28);
  CV_AES_ROUND(s, t, w + 32);
  CV_AES_ROUND(t, s, w + 36);
  // Each output column takes byte 0 from its own column and bytes 1 to 3 from the next three,
  // which is ShiftRows. The last round key is w[40..43].
  store_le32(out, CV_AES_FINAL(t0, t1, t2, t3, w[40]));
  store_le32(out + 4, CV_AES_FINAL(t1, t2, t3, t0, w[41]));
  store_le32(out + 8, CV_AES_FINAL(t2, t3, t0, t1, w[42]));
  store_le32(out + 12, CV_AES_FINAL(t3, t0, t1, t2, w[43]));
  return 1;
}

#undef CV_AES_ROUND
#undef CV_AES_FINAL

int aes_ecb_encrypt(const uint8_t* in, uint8_t* out, uint64_t size, const uint8_t* key) {
  AESContext context;
  // The expanded key lives on this call's stack, so concurrent calls share nothing.
  aes_set_encrypt_key(&context, key);
  const uint64_t blocks = size / kAesBlockSize;
  for (uint64_t i = 0; i < blocks; ++i) {
    aes_cipher(&context, in + i * kAesBlockSize, out + i * kAesBlockSize);
  }
  return 1;
}

bool aes_armv8_available(const cpu::Arm64Features& features) {
#if defined(__aarch64__)
  return features.aes;
#else
  return false;
#endif
}

bool aes_armv8_available() {
  // A function-local static, initialized once even under concurrent first calls. Later calls
  // return the cached answer.
  static const bool available = aes_armv8_available(cpu::arm64_features());
  return available;
}

bool aes_ni_available(const cpu::X86Features& features) {
#if defined(__x86_64__)
  // Both features are required; on other architectures the answer is false whatever the features
  // say.
  return features.aes && features.sse41;
#else
  return false;
#endif
}

bool aes_ni_available() {
  static const bool available = aes_ni_available(cpu::x86_features());
  return available;
}
