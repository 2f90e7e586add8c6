// JPEG coding of Image in memory through libjpeg.

#include "base/image.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "base/alloc.h"
#include "base/logging.h"

namespace {

// Handed to libjpeg when the input is used up, so a file cut short still ends
// with an end-of-image marker.
const JOCTET eof[2] = {0xFF, JPEG_EOI};

// libjpeg's standard error manager ends the process on a fatal error. Ours
// logs the library's message and jumps back to the operation, which cleans up
// and fails. Warnings keep the standard counting and reach the log instead of
// standard error.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf recovery;
};

void log_library_message(j_common_ptr cinfo, int severity) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  logging::LogMessage(__FILE__, __LINE__, severity).stream() << text;
}

void output_message(j_common_ptr cinfo) {
  log_library_message(cinfo, logging::kWarning);
}

[[noreturn]] void error_exit(j_common_ptr cinfo) {
  // The record is complete before the jump: nothing with a destructor may be
  // skipped by longjmp.
  log_library_message(cinfo, logging::kError);
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1);
}

ErrorManager* install_error_manager(ErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = error_exit;
  err->pub.output_message = output_message;
  return err;
}

// Source over a caller's buffer, handed to libjpeg whole and without copying.
struct MemorySource {
  jpeg_source_mgr pub;
  const unsigned char* data;  // Not owned.
  uint32_t length;
  uint32_t offset;  // Bytes handed to libjpeg so far.
};

void init_source(j_decompress_ptr cinfo) {
  cinfo->src->bytes_in_buffer = 0;
}

// Never suspends: past the end it warns and supplies an end-of-image marker.
boolean fill_input_buffer(j_decompress_ptr cinfo) {
  MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
  if (src->offset < src->length) {
    src->pub.next_input_byte = src->data + src->offset;
    src->pub.bytes_in_buffer = src->length - src->offset;
    src->offset = src->length;
  } else {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = eof;
    src->pub.bytes_in_buffer = sizeof(eof);
  }
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0)
    return;
  jpeg_source_mgr* src = cinfo->src;
  while (static_cast<size_t>(num_bytes) > src->bytes_in_buffer) {
    num_bytes -= static_cast<long>(src->bytes_in_buffer);
    fill_input_buffer(cinfo);
  }
  src->next_input_byte += num_bytes;
  src->bytes_in_buffer -= static_cast<size_t>(num_bytes);
}

void term_source(j_decompress_ptr) {}

void set_memory_source(j_decompress_ptr cinfo, const unsigned char* data, uint32_t length) {
  if (!cinfo->src) {
    cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
  }
  MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
  src->pub.init_source = init_source;
  src->pub.fill_input_buffer = fill_input_buffer;
  src->pub.skip_input_data = skip_input_data;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = term_source;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
  src->data = data;
  src->length = length;
  src->offset = 0;
}

// Destination that grows a cv_alloc_impl block by doubling.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  uint32_t length;  // Capacity of data.
  uint32_t offset;  // Bytes written; set when compression ends.
  unsigned char* data;
};

void init_destination(j_compress_ptr cinfo) {
  MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->data;
  dest->pub.free_in_buffer = dest->length;
}

// Called when the block is full.
boolean empty_output_buffer(j_compress_ptr cinfo) {
  MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  // Doubling must not wrap the 32-bit capacity below the bytes to keep.
  if (dest->length > UINT32_MAX / 2)
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  uint32_t capacity = 2 * dest->length;
  unsigned char* block = static_cast<unsigned char*>(cv_alloc_impl(capacity, 1));
  if (!block)
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
  std::memcpy(block, dest->data, dest->length);
  cv_free(dest->data);
  dest->data = block;
  dest->pub.next_output_byte = block + dest->length;
  dest->pub.free_in_buffer = dest->length;
  dest->length = capacity;
  return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
  MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->offset = dest->length - static_cast<uint32_t>(dest->pub.free_in_buffer);
}

void set_memory_destination(j_compress_ptr cinfo, unsigned char* block, uint32_t capacity) {
  if (!cinfo->dest) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
  }
  MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->pub.init_destination = init_destination;
  dest->pub.empty_output_buffer = empty_output_buffer;
  dest->pub.term_destination = term_destination;
  dest->length = capacity;
  dest->offset = 0;
  dest->data = block;
}

}  // namespace

// Everything between setjmp and a possible longjmp is plain C data: the jump
// skips no destructors. State that the recovery path needs lives in the
// library objects or in members, never in locals changed after setjmp.
bool Image::decompress_jpeg(const unsigned char* data, unsigned int length) {
  clear();

  jpeg_decompress_struct cinfo = {};
  ErrorManager err;
  cinfo.err = &install_error_manager(&err)->pub;
  if (setjmp(err.recovery)) {
    jpeg_destroy_decompress(&cinfo);
    clear();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  set_memory_source(&cinfo, data, length);

  jpeg_read_header(&cinfo, TRUE);
  // Asking for RGB keeps every row at width x 3 samples whatever the file
  // holds: grey files are expanded, files libjpeg cannot turn into RGB fail.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);

  const uint64_t size = static_cast<uint64_t>(cinfo.output_width) * cinfo.output_height * 3;
  if (cinfo.output_components != 3 || size > UINT32_MAX) {
    CV_LOG(kError) << "JPEG image of " << cinfo.output_width << " x " << cinfo.output_height
                   << " pixels with " << cinfo.output_components << " components not supported";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * 3, 1);
  data_ = static_cast<unsigned char*>(cv_alloc_impl(static_cast<size_t>(size), 1));
  if (!data_) {
    CV_LOG(kError) << "Out of memory for a JPEG image of " << size << " bytes";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  width_ = cinfo.output_width;
  height_ = cinfo.output_height;
  channels_ = 3;

  const uint32_t row_bytes = width_ * channels_;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Our source never suspends, so each call delivers its row.
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) {
      ERREXIT1(&cinfo, JERR_BAD_STATE, cinfo.global_state);
    }
    std::memcpy(data_ + row_bytes * (cinfo.output_scanline - 1), row[0], row_bytes);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Image::compress_jpeg(unsigned int quality,
                          unsigned char** out,
                          unsigned int* out_length) const {
  // libjpeg reads 3 samples per pixel; any other layout would be misread or
  // read past the buffer.
  if (channels_ != 3) {
    CV_LOG(kError) << "JPEG encoding needs 3 channels, the image has " << channels_;
    return false;
  }

  jpeg_compress_struct cinfo = {};
  ErrorManager err;
  cinfo.err = &install_error_manager(&err)->pub;
  if (setjmp(err.recovery)) {
    if (cinfo.dest)
      cv_free(reinterpret_cast<MemoryDestination*>(cinfo.dest)->data);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);

  // A tenth of the raw image, at least 64 KiB, makes regrowth rare.
  uint32_t capacity = (width_ * height_ * channels_) / 10;
  if (capacity < 65536)
    capacity = 65536;
  unsigned char* block = static_cast<unsigned char*>(cv_alloc_impl(capacity, 1));
  if (!block)
    ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
  set_memory_destination(&cinfo, block, capacity);

  cinfo.image_width = width_;
  cinfo.image_height = height_;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, static_cast<int>(quality), TRUE);
  jpeg_start_compress(&cinfo, TRUE);

  const uint32_t row_bytes = width_ * channels_;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(data_) + row_bytes * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);

  MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo.dest);
  *out = dest->data;
  *out_length = dest->offset;
  jpeg_destroy_compress(&cinfo);
  return true;
}
