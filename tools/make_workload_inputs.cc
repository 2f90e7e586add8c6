// Writes the generated inputs of the compression and image workloads under
// the given directory, as the archive names them:
//   make_workload_inputs <directory>
// which gets workload/image-workloads.jpeg, workload/blur-image.jpeg,
// workload/blur-image-mobile.jpeg, workload/bzip2-data.html and
// workload/bzip2-data-mobile.html. Seeds and sizes are fixed, so every build
// packs the same bytes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/alloc.h"
#include "base/image.h"
#include "tools/html_generator.h"
#include "tools/photo_generator.h"

namespace {

bool write_file(const std::filesystem::path& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  out.close();
  if (!out)
    std::fprintf(stderr, "make_workload_inputs: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// Quality 90, as a camera saves a photograph.
bool write_photo(const std::filesystem::path& path,
                 uint32_t width,
                 uint32_t height,
                 uint64_t seed) {
  Image image;
  generate_photo(width, height, seed, &image);
  unsigned char* jpeg = nullptr;
  unsigned int length = 0;
  if (!image.compress_jpeg(90, &jpeg, &length)) {
    std::fprintf(stderr, "make_workload_inputs: cannot encode %s\n", path.c_str());
    return false;
  }
  const bool ok = write_file(path, reinterpret_cast<const char*>(jpeg), length);
  cv_free(jpeg);
  return ok;
}

bool write_page(const std::filesystem::path& path, size_t min_bytes, uint64_t seed) {
  const std::string page = generate_html(min_bytes, seed);
  return write_file(path, page.data(), page.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_workload_inputs <directory>\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "workload";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make_workload_inputs: cannot create %s\n", dir.c_str());
    return 1;
  }
  const bool ok = write_photo(dir / "image-workloads.jpeg", 3000, 2000, 1) &&
                  write_photo(dir / "blur-image.jpeg", 2048, 1536, 2) &&
                  write_photo(dir / "blur-image-mobile.jpeg", 1024, 768, 3) &&
                  write_page(dir / "bzip2-data.html", 3u << 20, 4) &&
                  write_page(dir / "bzip2-data-mobile.html", 768u << 10, 5);
  return ok ? 0 : 1;
}
