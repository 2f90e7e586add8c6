/*
 * Paints a seeded landscape pixel by pixel. The Painter constructor draws the sun position,
 * per-column ridge and hill heights and a depth-sorted list of buildings from one GeneratorRandom.
 * pixel() then picks the layer covering a point: a building first, else sky above the ridge,
 * mountain down to the hill line, ground below. Each layer is shaded with value noise built on an
 * integer hash. generate_photo fills the image row by row and adds grain from a second hash, so a
 * pixel depends only on its coordinates, size and seed.
 */
#include "tools/photo_generator.h"

#include <algorithm>
#include <vector>

#include "tools/generator_random.h"

namespace {

struct Rgb {
  float r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float smoothstep(float edge0, float edge1, float x) {
  // Hermite ease between the edges: 0 at or below edge0, 1 at or above edge1; smoothstep(0.52,
  // 0.72, 0.62) gives t = 0.5 and returns 0.5.
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  // Unsigned multiplication wraps modulo 2^32, and the xor-shift rounds spread high bits back into
  // the low bits that callers mask out.
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

float lattice(uint32_t x, uint32_t y, uint32_t seed) {
  // Keeps 24 bits so the float holds them exactly and the result stays below 1; 0xffffff maps to
  // 16777215/16777216.
  return static_cast<float>(hash(x, y, seed) & 0xffffffu) * (1.0f / 16777216.0f);
}

// Value noise in [0, 1) for non-negative coordinates.
float noise(float x, float y, uint32_t seed) {
  // Truncation finds the lattice cell; the faded fractions blend its four corner values. For x =
  // 2.25: ix = 2, fx = 0.25, sx = 0.15625.
  const uint32_t ix = static_cast<uint32_t>(x);
  const uint32_t iy = static_cast<uint32_t>(y);
  const float fx = x - static_cast<float>(ix);
  const float fy = y - static_cast<float>(iy);
  const float sx = fx * fx * (3.0f - 2.0f * fx);
  const float sy = fy * fy * (3.0f - 2.0f * fy);
  const float a = lattice(ix, iy, seed);
  const float b = lattice(ix + 1, iy, seed);
  const float c = lattice(ix, iy + 1, seed);
  const float d = lattice(ix + 1, iy + 1, seed);
  const float top = a + (b - a) * sx;
  const float bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}

// Fractal sum of octaves, normalised to [0, 1).
float fbm(float x, float y, int octaves, uint32_t seed) {
  // Amplitudes halve (0.5, 0.25, ...) and each octave gets its own seed offset; dividing by their
  // total keeps the result in [0, 1). For three octaves the total is 0.875.
  float sum = 0.0f;
  float amplitude = 0.5f;
  float total = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * noise(x, y, seed + static_cast<uint32_t>(i) * 101u);
    total += amplitude;
    x *= 2.03f;
    y *= 2.03f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

struct Building {
  float x0, x1, top, bottom;
  Rgb wall;
  float window_period;
  uint32_t seed;
};

class Painter {
 public:
  Painter(uint32_t width, uint32_t height, uint64_t seed)
      : width_(static_cast<float>(width)),
        height_(static_cast<float>(height)),
        seed_(static_cast<uint32_t>(seed)),
        ridge_(width),
        hills_(width) {
    // Every draw happens in a fixed order, so adding or moving a draw changes the sun, the
    // buildings and every later value.
    GeneratorRandom random(seed);
    sun_x_ = random.uniform(0.15f, 0.85f) * width_;
    sun_y_ = random.uniform(0.08f, 0.22f) * height_;
    sun_radius_ = 0.035f * height_;
    for (uint32_t x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / width_;
      // The ridge lies between 0.30 and 0.52 of the height and the hills between 0.55 and 0.65, so
      // the mountain band between them is never empty.
      ridge_[x] = height_ * (0.30f + 0.22f * fbm(u * 5.0f + 3.0f, 1.5f, 6, seed_ + 7));
      hills_[x] = height_ * (0.55f + 0.10f * fbm(u * 9.0f + 11.0f, 4.5f, 4, seed_ + 13));
    }
    // Ten to seventeen buildings. x1 may pass the right edge; pixel only tests columns that exist,
    // so the overrun is clipped.
    const int count = 10 + static_cast<int>(random.next() % 8);
    for (int i = 0; i < count; ++i) {
      Building b;
      b.x0 = random.uniform(0.0f, 0.95f) * width_;
      b.x1 = b.x0 + random.uniform(0.03f, 0.09f) * width_;
      b.bottom = random.uniform(0.68f, 0.9f) * height_;
      b.top = b.bottom - random.uniform(0.08f, 0.3f) * height_;
      const float tone = random.uniform(0.0f, 1.0f);
      b.wall = mix(Rgb{150, 140, 125}, Rgb{95, 80, 75}, tone);
      b.window_period = random.uniform(0.008f, 0.014f) * width_;
      b.seed = static_cast<uint32_t>(random.next());
      buildings_.push_back(b);
    }
    // Later buildings stand in front: sort by their foot so nearer ones win.
    std::sort(buildings_.begin(), buildings_.end(),
              [](const Building& a, const Building& b) { return a.bottom > b.bottom; });
  }

  Rgb pixel(uint32_t x, uint32_t y) const {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // The first match wins, so the sort order decides overlaps.
    for (const Building& b : buildings_) {
      if (fx >= b.x0 && fx < b.x1 && fy >= b.top && fy < b.bottom)
        return building(b, fx, fy);
    }
    if (fy < ridge_[x])
      return sky(fx, fy, ridge_[x]);
    if (fy < hills_[x])
      return mountain(fx, fy, ridge_[x]);
    return ground(fx, fy, hills_[x]);
  }

 private:
  Rgb sky(float x, float y, float horizon) const {
    // Deep blue at the top fades to pale blue at the horizon, since y / horizon runs from 0 to 1.
    Rgb colour = mix(Rgb{58, 104, 186}, Rgb{188, 206, 228}, y / horizon);
    const float dx = x - sun_x_;
    const float dy = y - sun_y_;
    const float d2 = dx * dx + dy * dy;
    const float r2 = sun_radius_ * sun_radius_;
    if (d2 < r2)
      return Rgb{255, 250, 236};
    // The glow falls to zero at five sun radii, where d2 reaches 25 r2.
    const float glow = std::max(0.0f, 1.0f - d2 / (25.0f * r2));
    colour = mix(colour, Rgb{255, 240, 210}, glow * glow * 0.8f);
    const float c = fbm(x / width_ * 3.0f + 1.0f, y / height_ * 7.0f + 1.0f, 6, seed_ + 29);
    // Clouds start where the noise passes 0.52, are full at 0.72, and cover at most 90%.
    const float cloud = smoothstep(0.52f, 0.72f, c);
    const float shade = fbm(x / width_ * 12.0f + 5.0f, y / height_ * 24.0f + 5.0f, 3, seed_ + 31);
    return mix(colour, mix(Rgb{246, 246, 250}, Rgb{170, 175, 190}, shade), cloud * 0.9f);
  }

  Rgb mountain(float x, float y, float ridge) const {
    const float u = x / width_;
    const float v = y / height_;
    const float rock = fbm(u * 60.0f + 2.0f, v * 45.0f + 2.0f, 5, seed_ + 41);
    Rgb colour = mix(Rgb{78, 86, 104}, Rgb{132, 136, 146}, rock);
    // Snow on the upper slopes, broken up by the rock texture.
    const float depth = (y - ridge) / height_;
    // Snow only within 5% of the height below the ridge, and the rock threshold rises with depth:
    // above 0.35 at the ridge, above 0.75 at the band's foot.
    if (depth < 0.05f && rock > 0.35f + depth * 8.0f)
      colour = mix(colour, Rgb{236, 238, 244}, 0.85f);
    // Aerial haze: the far slopes take on the sky's colour.
    return mix(colour, Rgb{170, 186, 210}, 0.35f);
  }

  Rgb ground(float x, float y, float hills) const {
    const float u = x / width_;
    const float v = y / height_;
    const float field = fbm(u * 7.0f + 3.0f, v * 9.0f + 3.0f, 3, seed_ + 53);
    Rgb colour = mix(Rgb{62, 98, 38}, Rgb{132, 108, 64}, smoothstep(0.35f, 0.65f, field));
    const float grass = fbm(u * 420.0f + 9.0f, v * 260.0f + 9.0f, 2, seed_ + 67) - 0.5f;
    const float shade = 1.0f + grass * 0.9f;
    // Nearer ground is darker and a little warmer.
    const float near = (y - hills) / (height_ - hills + 1.0f);
    colour = {colour.r * shade * (1.0f - 0.25f * near), colour.g * shade * (1.0f - 0.3f * near),
              colour.b * shade * (1.0f - 0.35f * near)};
    return colour;
  }

  Rgb building(const Building& b, float x, float y) const {
    const float across = (x - b.x0) / (b.x1 - b.x0);
    // Light from the left: the wall darkens across its face.
    Rgb colour = mix(b.wall, Rgb{b.wall.r * 0.6f, b.wall.g * 0.6f, b.wall.b * 0.65f}, across);
    const float p = b.window_period;
    const float wx = (x - b.x0) / p;
    const float wy = (y - b.top) / p;
    // Window cells are one period square; a pane fills the middle half across and 0.2 to 0.7 down,
    // and margin keeps panes off the side walls and the lowest 1.5 periods.
    const uint32_t cx = static_cast<uint32_t>(wx);
    const uint32_t cy = static_cast<uint32_t>(wy);
    const float inx = wx - static_cast<float>(cx);
    const float iny = wy - static_cast<float>(cy);
    const bool margin = x < b.x0 + 0.6f * p || x > b.x1 - 0.6f * p || y > b.bottom - 1.5f * p;
    if (!margin && inx > 0.25f && inx < 0.75f && iny > 0.2f && iny < 0.7f) {
      const uint32_t h = hash(cx, cy, b.seed);
      // A pane is lit when the low three bits of its cell's hash are zero, about one in eight.
      colour = (h & 7u) == 0 ? Rgb{228, 204, 140}
                             : Rgb{42.0f + iny * 30.0f, 52.0f + iny * 30.0f, 72.0f + iny * 40.0f};
    }
    return colour;
  }

  float width_;
  float height_;
  uint32_t seed_;
  std::vector<float> ridge_;
  std::vector<float> hills_;
  std::vector<Building> buildings_;
  float sun_x_ = 0;
  float sun_y_ = 0;
  float sun_radius_ = 0;
};

unsigned char to_byte(float v) {
  // Adding 0.5 before truncation rounds to nearest: 100.6 becomes 101. The clamp absorbs shading
  // and grain that overshoot 0 or 255.
  return static_cast<unsigned char>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void generate_photo(uint32_t width, uint32_t height, uint64_t seed, Image* image) {
  // The loop writes width x height x 3 bytes in row-major RGB order from the start of the reset
  // buffer.
  image->reset(width, height, 3);
  const Painter painter(width, height, seed);
  const uint32_t grain_seed = static_cast<uint32_t>(seed) ^ 0x5eedu;
  unsigned char* out = image->data();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb c = painter.pixel(x, y);
      // Sensor grain: a luminance part shared by the channels plus a little
      // colour noise, each the sum of two uniforms (roughly bell-shaped).
      const uint32_t h = hash(x, y, grain_seed);
      // Two bytes summed give 0 to 510, scaled to [-1, 1], so grain moves a channel by up to 10
      // levels; each chroma term adds at most one level.
      const float luma = static_cast<float>((h & 0xff) + ((h >> 8) & 0xff)) / 255.0f - 1.0f;
      const float chroma = static_cast<float>(((h >> 16) & 0xff)) / 255.0f - 0.5f;
      const float chroma2 = static_cast<float>(((h >> 24) & 0xff)) / 255.0f - 0.5f;
      const float grain = 10.0f * luma;
      *out++ = to_byte(c.r + grain + 2.0f * chroma);
      *out++ = to_byte(c.g + grain);
      *out++ = to_byte(c.b + grain + 2.0f * chroma2);
    }
  }
}
