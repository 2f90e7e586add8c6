#ifndef TESTS_CORVALANE_WORKLOAD_MEDIA_TEST_UTIL_H_
#define TESTS_CORVALANE_WORKLOAD_MEDIA_TEST_UTIL_H_

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "base/image.h"
#include "corvalane/workload/workload.h"
#include "support/scoped_temp_dir.h"

// Helpers of the compression and image workload tests.
namespace media_test {

inline void write_file(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What `command` (a shell command reading the file "$in") writes to standard
// output when "$in" holds `input`. Throws when the command fails.
inline std::string tool(const std::string& command, const void* input, size_t size) {
  const test::ScopedTempDir dir("media-tool");
  const std::string in = (dir.path() / "in").string();
  const std::string out = (dir.path() / "out").string();
  write_file(in, input, size);
  const std::string line = "in='" + in + "'; " + command + " > '" + out + "'";
  if (std::system(line.c_str()) != 0)
    throw std::runtime_error("failed: " + command);
  return read_file(out);
}

// Options for short runs: one iteration, size class 0, two threads.
inline WorkloadOptions short_run(uint32_t iterations = 1) {
  WorkloadOptions options;
  options.iterations = iterations;
  options.size_class = 0;
  options.threads = 2;
  return options;
}

inline WorkloadParameters pass(WorkloadType type, bool multithreaded) {
  WorkloadParameters params;
  params.type = type;
  params.multithreaded = multithreaded;
  return params;
}

// An RGB image of deterministic noise (a small linear congruential stream).
inline void noise_image(uint32_t width, uint32_t height, uint32_t seed, Image* image) {
  image->reset(width, height, 3);
  uint32_t state = seed;
  for (uint32_t i = 0; i < width * height * 3; ++i) {
    state = state * 1664525u + 1013904223u;
    image->data()[i] = static_cast<unsigned char>(state >> 24);
  }
}

}  // namespace media_test

#endif  // TESTS_CORVALANE_WORKLOAD_MEDIA_TEST_UTIL_H_
