#ifndef PLATFORM_REGULAR_FILE_H_
#define PLATFORM_REGULAR_FILE_H_

#include <cstddef>
#include <fstream>
#include <string>

namespace platform {

// Reads a whole file that a user named, such as a saved result, without
// waiting on it and without reading past `max_bytes`: a directory, a device
// (/dev/zero never ends), a FIFO (no writer would hang the reader) or a
// socket is refused before a byte is read, and so is a file that is, or
// grows, larger than the cap while it is read.
//
// True with the contents in *data; false with *problem in plain words after
// the path: "is a directory", "is a FIFO", "is not a regular file", "is
// larger than 64 MiB" (see size_text), "does not exist", or "cannot be read: "
// and the system's reason; *missing (when given) tells whether the file does
// not exist. Any thread may call it.
[[nodiscard]] bool read_regular_file(const std::string& path,
                                     size_t max_bytes,
                                     std::string* data,
                                     std::string* problem,
                                     bool* missing = nullptr);

// Opens `path` for reading at any offset (a file read in pieces, such as the
// asset archive) when it is a regular file, without waiting on a FIFO. False
// with *problem as read_regular_file says it, and `stream` left closed.
[[nodiscard]] bool open_regular_file(const std::string& path,
                                     std::ifstream* stream,
                                     std::string* problem);

// A cap in the largest whole unit: 65536 -> "64 KiB", 67108864 -> "64 MiB",
// 1000 -> "1000 bytes".
std::string size_text(size_t bytes);

}  // namespace platform

#endif  // PLATFORM_REGULAR_FILE_H_
