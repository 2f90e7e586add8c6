#include "platform/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string too_large(size_t max_bytes) {
  return "is larger than " + size_text(max_bytes);
}

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode))
    return "is a directory";
  if (S_ISFIFO(mode))
    return "is a FIFO";
  return "is not a regular file";
}

// A descriptor of `path` when it is a regular file, else -1 with *problem.
// O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
int open_regular(const std::string& path, struct stat* info, std::string* problem, bool* missing) {
  if (missing != nullptr)
    *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      *problem = "does not exist";
      if (missing != nullptr)
        *missing = true;
    } else {
      *problem = std::string("cannot be read: ") + strerror(error);
    }
    return -1;
  }
  if (::fstat(fd, info) != 0) {
    *problem = std::string("cannot be read: ") + strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info->st_mode)) {
    *problem = kind_of(info->st_mode);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string size_text(size_t bytes) {
  if (bytes != 0 && bytes % (size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes != 0 && bytes % 1024 == 0)
    return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

bool read_regular_file(const std::string& path,
                       size_t max_bytes,
                       std::string* data,
                       std::string* problem,
                       bool* missing) {
  struct stat info;
  const int fd = open_regular(path, &info, problem, missing);
  if (fd < 0)
    return false;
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

bool open_regular_file(const std::string& path, std::ifstream* stream, std::string* problem) {
  struct stat info;
  const int fd = open_regular(path, &info, problem, nullptr);
  if (fd < 0)
    return false;
  // The stream opens the very file checked above: by its path a FIFO put
  // there meanwhile would be opened, and wait for a writer.
  stream->open("/proc/self/fd/" + std::to_string(fd), std::ios::in | std::ios::binary);
  const int error = errno;
  ::close(fd);
  if (!stream->is_open()) {
    *problem = std::string("cannot be read: ") + strerror(error);
    return false;
  }
  return true;
}

}  // namespace platform
