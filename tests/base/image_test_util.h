#ifndef TESTS_BASE_IMAGE_TEST_UTIL_H_
#define TESTS_BASE_IMAGE_TEST_UTIL_H_

// Helpers shared by the image tests: deterministic pictures, files and the
// PNM format that cjpeg reads and djpeg writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "base/image.h"

namespace image_test {

using Bytes = std::vector<unsigned char>;

// A photo-like picture: smooth gradients plus a little seeded noise, so JPEG
// output is neither trivial nor pure noise.
inline void fill_picture(Image* image,
                         uint32_t width,
                         uint32_t height,
                         uint32_t channels,
                         uint32_t seed,
                         int noise = 24) {
  image->reset(width, height, channels);
  std::mt19937 random(seed);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < channels; ++c) {
        int v = static_cast<int>((x * (60 + 40 * c)) / (width ? width : 1) +
                                 (y * (150 - 30 * c)) / (height ? height : 1) + 30 * c);
        if (noise)
          v += static_cast<int>(random() % noise);
        image->data()[channels * (y * width + x) + c] = static_cast<unsigned char>(v & 255);
      }
    }
  }
}

inline Bytes image_bytes(const Image& image) {
  const unsigned char* p = image.data();
  return Bytes(p, p + static_cast<size_t>(image.width()) * image.height() * image.channels());
}

// A fresh directory for one test's files.
inline std::string make_temp_dir() {
  std::string pattern = testing::TempDir() + "corvalane_image_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  if (!made) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return "";
  }
  return std::string(made) + "/";
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const unsigned char* data, size_t length) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  write_file(path, bytes.data(), bytes.size());
}

// Runs a shell command; true when it exits with one of the accepted codes.
inline bool run(const std::string& command, std::initializer_list<int> accepted = {0}) {
  int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status))
    return false;
  for (int code : accepted) {
    if (WEXITSTATUS(status) == code)
      return true;
  }
  return false;
}

inline void write_ppm(const std::string& path, const Image& image) {
  std::ostringstream header;
  header << "P6\n" << image.width() << " " << image.height() << "\n255\n";
  Bytes bytes;
  std::string text = header.str();
  bytes.insert(bytes.end(), text.begin(), text.end());
  Bytes pixels = image_bytes(image);
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  write_file(path, bytes);
}

// A binary PGM (P5) or PPM (P6) as written by djpeg, always as RGB: grey
// samples are repeated three times.
struct Pnm {
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes rgb;
};

inline bool read_pnm(const std::string& path, Pnm* pnm) {
  Bytes bytes = read_file(path);
  std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
  std::istringstream in(head);
  std::string magic;
  int max_value = 0;
  in >> magic >> pnm->width >> pnm->height >> max_value;
  if (!in || (magic != "P5" && magic != "P6") || max_value != 255)
    return false;
  size_t start = static_cast<size_t>(in.tellg()) + 1;  // One whitespace byte ends the header.
  size_t components = magic == "P6" ? 3 : 1;
  size_t samples = static_cast<size_t>(pnm->width) * pnm->height * components;
  if (bytes.size() != start + samples)
    return false;
  pnm->rgb.clear();
  const size_t repeat = components == 1 ? 3 : 1;
  for (size_t i = start; i < bytes.size(); ++i)
    pnm->rgb.insert(pnm->rgb.end(), repeat, bytes[i]);
  return true;
}

}  // namespace image_test

#endif  // TESTS_BASE_IMAGE_TEST_UTIL_H_
