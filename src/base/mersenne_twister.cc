#include "base/mersenne_twister.h"

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr unsigned long kMatrixA = 0x9908b0dfUL;
constexpr unsigned long kUpperMask = 0x80000000UL;
constexpr unsigned long kLowerMask = 0x7fffffffUL;
constexpr unsigned long kDefaultSeed = 5489UL;

// Each word holds a 32-bit value; unsigned long may be wider, hence the masks.
unsigned long mt[kN];
// kN + 1 means never seeded.
int mti = kN + 1;
const unsigned long mag01[2] = {0x0UL, kMatrixA};

void init_genrand(unsigned long seed) {
  mt[0] = seed & 0xffffffffUL;
  for (mti = 1; mti < kN; ++mti) {
    mt[mti] = 1812433253UL * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + static_cast<unsigned long>(mti);
    mt[mti] &= 0xffffffffUL;
  }
}

// Regenerates all kN words in one pass.
void twist() {
  unsigned long y;
  int kk;
  for (kk = 0; kk < kN - kM; ++kk) {
    y = (mt[kk] & kUpperMask) | (mt[kk + 1] & kLowerMask);
    mt[kk] = mt[kk + kM] ^ (y >> 1) ^ mag01[y & 0x1UL];
  }
  for (; kk < kN - 1; ++kk) {
    y = (mt[kk] & kUpperMask) | (mt[kk + 1] & kLowerMask);
    mt[kk] = mt[kk + (kM - kN)] ^ (y >> 1) ^ mag01[y & 0x1UL];
  }
  y = (mt[kN - 1] & kUpperMask) | (mt[0] & kLowerMask);
  mt[kN - 1] = mt[kM - 1] ^ (y >> 1) ^ mag01[y & 0x1UL];
  mti = 0;
}

}  // namespace

unsigned long genrand_int32() {
  if (mti >= kN) {
    if (mti == kN + 1)
      init_genrand(kDefaultSeed);
    twist();
  }
  unsigned long y = mt[mti++];
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9d2c5680UL;
  y ^= (y << 15) & 0xefc60000UL;
  y ^= (y >> 18);
  return y;
}

double genrand_real1() {
  // Divided by 2^32 - 1, so both 0 and 4294967295 are reachable ends.
  return static_cast<double>(genrand_int32()) * (1.0 / 4294967295.0);
}
