#ifndef PLATFORM_REGULAR_FILE_H_
#define PLATFORM_REGULAR_FILE_H_

#include <cstddef>
#include <string>

namespace platform {

// Reads a whole file that a user named, such as a saved result, without
// waiting on it and without reading past `max_bytes`: a directory, a device
// (/dev/zero never ends), a FIFO (no writer would hang the reader) or a
// socket is refused before a byte is read, and so is a file that is, or
// grows, larger than the cap while it is read.
//
// True with the contents in *data; false with *problem in plain words after
// the path: "is a directory", "is not a regular file", "is larger than
// 64 MiB" (the cap in whole MiB), "does not exist", or "cannot be read: "
// and the system's reason. Any thread may call it.
[[nodiscard]] bool read_regular_file(const std::string& path,
                                     size_t max_bytes,
                                     std::string* data,
                                     std::string* problem);

}  // namespace platform

#endif  // PLATFORM_REGULAR_FILE_H_
