#ifndef BASE_IMAGE_H_
#define BASE_IMAGE_H_

#include <cstdint>

class FileAsset;

// An 8-bit raster that owns its pixel buffer. Rows run top to bottom, each
// width x channels bytes directly after the one before, with the channels of
// a pixel side by side: sample (x, y, c) is data()[channels * (y * width + x) + c].
// Size arithmetic is unsigned 32-bit, so an image stays below 2^32 bytes.
//
// The buffer comes from cv_alloc_impl (alignment 1) and goes back with
// cv_free. An image never shares its buffer: copying is deleted, moving hands
// the buffer over and leaves the source empty.
//
// No locks of its own. A source image may be read (resampled, encoded) by many
// threads at once; an image being written belongs to one thread.
class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  ~Image();

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t channels() const { return channels_; }
  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }

  // Frees the buffer and sets all three counts to 0; data() becomes null.
  void clear();

  // Replaces the buffer with a fresh, uninitialised one of
  // width x height x channels bytes, always, even for 0 bytes (then data() is
  // a valid zero-byte block, not null) or unchanged dimensions.
  // REQUIRES: width x height x channels < 2^32 (checked). Throws
  // std::bad_alloc when the allocator fails, leaving the image empty (a
  // workload's worker passes it on to Workload::run's caller).
  void reset(uint32_t width, uint32_t height, uint32_t channels);

  // Resample this image into `out` at width x height with this image's channel
  // count; `out` is reset first and every byte of it is written. Samples
  // outside this image read as 0 (no edge clamping), results are truncated to
  // bytes, not rounded.
  //
  // bilinear shows source position (x * rx - 1, y * ry - 1) at output (x, y):
  // at equal size the picture moves one pixel right and down and the first
  // row and column are black. The image workloads' measured work depends on
  // this exact arithmetic, so it is kept as it is.
  //
  // bicubic is Catmull-Rom cubic convolution; at equal size it reproduces the
  // source exactly, and at 2x output (2i, 2j) equals source (i, j).
  //
  // REQUIRES: width >= 0, height >= 0, out != this (checked).
  void bilinear(int width, int height, Image* out) const;
  void bicubic(int width, int height, Image* out) const;

  // Codecs, all in memory. Decoders replace this image; on failure it is left
  // empty (cleared). Encoders hand out a cv_alloc_impl block (alignment 1)
  // that the caller frees with cv_free; *out_length counts the encoded bytes,
  // the block may be larger. On failure *out and *out_length are left as they
  // were and nothing stays allocated. Failures are logged, never fatal.

  // Decodes any JPEG the library reads, always as RGB (3 channels); files it
  // cannot turn into RGB (CMYK) fail. Input cut short still decodes to full
  // size after the warning "Premature end of JPEG file".
  [[nodiscard]] bool decompress_jpeg(const unsigned char* data, unsigned int length);
  // The same for the content of a file asset (as AssetManager::find_file gives it).
  [[nodiscard]] bool decompress_jpeg(const FileAsset& asset);

  // Baseline JPEG at `quality` (0-100) over the library's defaults.
  // Fails for images that are not 3-channel or are empty.
  [[nodiscard]] bool compress_jpeg(unsigned int quality,
                                   unsigned char** out,
                                   unsigned int* out_length) const;

  // Decodes an 8-bit PNG as stored: 1 to 4 channels, a palette image gives
  // one channel of palette indices. Other bit depths fail.
  [[nodiscard]] bool decompress_png(const unsigned char* data, unsigned int length);

  // 8-bit PNG: 1 grey, 2 grey and alpha, 3 RGB, 4 RGB and alpha. Other
  // channel counts log "Assert failed: false. " and are written as RGB;
  // 0 channels and empty images fail.
  [[nodiscard]] bool compress_png(unsigned char** out, unsigned int* out_length) const;

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t channels_ = 0;
  unsigned char* data_ = nullptr;
};

#endif  // BASE_IMAGE_H_
