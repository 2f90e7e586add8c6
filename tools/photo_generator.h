#ifndef TOOLS_PHOTO_GENERATOR_H_
#define TOOLS_PHOTO_GENERATOR_H_

#include <cstdint>

#include "base/image.h"

// Paints a photograph-like RGB landscape into `image` (reset to width x
// height x 3): a graded sky with a sun and soft clouds, a hazy mountain ridge,
// textured ground, buildings with window grids and hard edges, and sensor
// grain over everything, so that image codecs and filters meet what a camera
// gives them rather than flat colour or pure noise.
//
// The same seed and size give the same pixels on every machine: the painting
// uses only integer hashing and plain float arithmetic (no libm
// transcendentals, nothing contracted).
void generate_photo(uint32_t width, uint32_t height, uint64_t seed, Image* image);

#endif  // TOOLS_PHOTO_GENERATOR_H_
