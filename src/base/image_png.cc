// PNG coding of Image in memory through libpng.

#include "base/image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include <png.h>

#include "base/alloc.h"
#include "base/check.h"
#include "base/logging.h"

namespace {

// libpng's I/O state. Reading: data is the input (never written through),
// length its size, offset the bytes consumed. Writing: data is a cv_alloc_impl
// block, length its capacity, offset the bytes written.
struct MemoryBuffer {
  unsigned char* data;
  uint32_t length;
  uint32_t offset;
};

void png_read_data(png_structp png, png_bytep destination, png_size_t length) {
  MemoryBuffer* buffer = static_cast<MemoryBuffer*>(png_get_io_ptr(png));
  // The sum is 64-bit: offset is 32-bit, length a size_t.
  if (!CV_SOFT_CHECK(buffer->length >= (buffer->offset + length))) {
    // Input cut short: stop libpng rather than read past the buffer.
    png_error(png, "Read past the end of the PNG data");
  }
  std::memcpy(destination, buffer->data + buffer->offset, length);
  buffer->offset += static_cast<uint32_t>(length);
}

void png_write_data(png_structp png, png_bytep source, png_size_t length) {
  MemoryBuffer* buffer = static_cast<MemoryBuffer*>(png_get_io_ptr(png));
  const uint64_t needed = static_cast<uint64_t>(buffer->offset) + length;
  // Grow to the larger of twice the capacity and twice the need, capped so the
  // 32-bit capacity never wraps below the bytes already written.
  if (needed > buffer->length && needed <= UINT32_MAX) {
    const uint64_t capacity = std::min<uint64_t>(
        std::max<uint64_t>(2 * static_cast<uint64_t>(buffer->length), 2 * needed), UINT32_MAX);
    unsigned char* block = static_cast<unsigned char*>(cv_alloc_impl(capacity, 1));
    if (!block)
      png_error(png, "Out of memory for the PNG data");
    std::memcpy(block, buffer->data, buffer->offset);
    cv_free(buffer->data);
    buffer->data = block;
    buffer->length = static_cast<uint32_t>(capacity);
  }
  if (!CV_SOFT_CHECK(buffer->length >= (buffer->offset + length))) {
    png_error(png, "PNG data larger than 4 GiB");
  }
  std::memcpy(buffer->data + buffer->offset, source, length);
  buffer->offset += static_cast<uint32_t>(length);
}

void png_flush_data(png_structp) {}

// Jumps to the operation's recovery point itself: returning would let libpng
// print the message to standard error a second time before it jumps.
[[noreturn]] void png_error_fn(png_structp png, png_const_charp message) {
  CV_LOG(kError) << message;
  png_longjmp(png, 1);
}

void png_warning_fn(png_structp, png_const_charp message) {
  CV_LOG(kInfo) << message;
}

int color_type_for(uint32_t channels) {
  switch (channels) {
    case 1:
      return PNG_COLOR_TYPE_GRAY;
    case 2:
      return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 4:
      return PNG_COLOR_TYPE_RGB_ALPHA;
    default:
      return PNG_COLOR_TYPE_RGB;
  }
}

}  // namespace

// Between setjmp and a possible longjmp only plain C data is live, so the jump
// skips no destructors; locals that change after setjmp and are needed by the
// recovery path are volatile.
bool Image::decompress_png(const unsigned char* data, unsigned int length) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }

  clear();
  png_set_error_fn(png, nullptr, png_error_fn, png_warning_fn);
  MemoryBuffer buffer = {const_cast<unsigned char*>(data), length, 0};
  png_set_read_fn(png, &buffer, png_read_data);

  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    cv_free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    clear();
    return false;
  }

  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  const uint32_t channels = png_get_channels(png, info);
  // No transformation is requested, samples arrive as stored (a palette image
  // gives its indices). Rows then only fill their slot of width x channels
  // bytes at 8 bits per sample; other depths are refused, never overflowed.
  png_read_update_info(png, info);
  if (bit_depth != 8 || png_get_rowbytes(png, info) != static_cast<size_t>(width) * channels) {
    png_error(png, "PNG bit depths other than 8 are not supported");
  }
  const uint64_t size = static_cast<uint64_t>(width) * height * channels;
  if (size > UINT32_MAX)
    png_error(png, "PNG image larger than 4 GiB");

  data_ = static_cast<unsigned char*>(cv_alloc_impl(static_cast<size_t>(size), 1));
  if (!data_)
    png_error(png, "Out of memory for the PNG image");
  width_ = width;
  height_ = height;
  channels_ = channels;

  rows = static_cast<png_bytep*>(cv_alloc_impl(sizeof(png_bytep) * height, 1));
  if (!rows)
    png_error(png, "Out of memory for the PNG rows");
  for (uint32_t r = 0; r < height; ++r)
    rows[r] = data_ + r * width * channels;
  png_read_image(png, rows);
  cv_free(rows);
  rows = nullptr;
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool Image::compress_png(unsigned char** out, unsigned int* out_length) const {
  if (channels_ < 1 || channels_ > 4) {
    CV_SOFT_CHECK(false);
    // More channels are written as RGB: each row's 3 x width bytes stay inside
    // its slot. With none libpng would read rows that are not there.
    if (channels_ == 0)
      return false;
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_set_error_fn(png, nullptr, png_error_fn, png_warning_fn);

  MemoryBuffer buffer = {nullptr, 0, 0};
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    cv_free(rows);
    cv_free(buffer.data);
    png_destroy_write_struct(&png, &info);
    return false;
  }

  // Half the raw image, at least 64 KiB, makes regrowth rare.
  const uint32_t capacity = std::max<uint32_t>((width_ * height_ * channels_) / 2, 65536);
  buffer.data = static_cast<unsigned char*>(cv_alloc_impl(capacity, 1));
  if (!buffer.data)
    png_error(png, "Out of memory for the PNG data");
  buffer.length = capacity;
  png_set_write_fn(png, &buffer, png_write_data, png_flush_data);

  png_set_IHDR(png, info, width_, height_, 8, color_type_for(channels_), PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);

  rows = static_cast<png_bytep*>(cv_alloc_impl(sizeof(png_bytep) * height_, 1));
  if (!rows)
    png_error(png, "Out of memory for the PNG rows");
  for (uint32_t r = 0; r < height_; ++r) {
    rows[r] = const_cast<unsigned char*>(data_) + r * width_ * channels_;
  }
  png_write_image(png, rows);
  cv_free(rows);
  rows = nullptr;
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);

  *out = buffer.data;
  *out_length = buffer.offset;
  return true;
}
