#include "platform/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string too_large(size_t max_bytes) {
  return "is larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MiB";
}

}  // namespace

bool read_regular_file(const std::string& path,
                       size_t max_bytes,
                       std::string* data,
                       std::string* problem) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      *problem = "does not exist";
    } else {
      *problem = std::string("cannot be read: ") + strerror(error);
    }
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    *problem = std::string("cannot be read: ") + strerror(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *problem = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
    ::close(fd);
    return false;
  }
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
    *problem = too_large(max_bytes);
    ::close(fd);
    return false;
  }
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      *problem = std::string("cannot be read: ") + strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0)
      break;
    // The file may grow while it is read.
    if (contents.size() + static_cast<size_t>(got) > max_bytes) {
      *problem = too_large(max_bytes);
      ::close(fd);
      return false;
    }
    contents.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  *data = std::move(contents);
  return true;
}

}  // namespace platform
