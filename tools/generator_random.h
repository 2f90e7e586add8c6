#ifndef TOOLS_GENERATOR_RANDOM_H_
#define TOOLS_GENERATOR_RANDOM_H_

#include <cstdint>

// splitmix64: a small, well-mixed generator whose output is fixed by its
// definition, unlike the standard library's distributions, so the generated
// inputs are the same bytes on every machine.
class GeneratorRandom {
 public:
  explicit GeneratorRandom(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

  // Uniform in [0, n); n > 0. The tiny modulo bias does not matter here.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

  // Uniform in [lo, hi).
  float uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
  }

 private:
  uint64_t state_;
};

#endif  // TOOLS_GENERATOR_RANDOM_H_
