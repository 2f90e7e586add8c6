#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/atomic_file.h"

namespace platform {

namespace {

std::string failure(const char* call, const std::string& path, int error_number) {
  return std::string(call) + " " + path + ": " + strerror(error_number);
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Opens a fresh temporary file beside `path`; -1 with *temp_path unchanged on
// failure (errno set).
int open_temporary(const std::string& path, mode_t mode, std::string* temp_path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      *temp_path = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool write_file_atomically(const std::string& path, std::string_view data, std::string* error) {
  return write_file_atomically(path, data, 0666, error);
}

bool write_file_atomically(const std::string& path, std::string_view data, unsigned int mode,
                           std::string* error) {
  std::string temp_path = path + ".tmp";
  const int fd = open_temporary(path, static_cast<mode_t>(mode), &temp_path);
  if (fd < 0) {
    *error = failure("open", temp_path, errno);
    return false;
  }
  const char* failed_call = nullptr;
  int saved_errno = 0;
  if (!write_all(fd, data)) {
    failed_call = "write";
    saved_errno = errno;
  } else if (fsync(fd) != 0) {
    failed_call = "fsync";
    saved_errno = errno;
  }
  if (close(fd) != 0 && failed_call == nullptr) {
    failed_call = "close";
    saved_errno = errno;
  }
  if (failed_call == nullptr && rename(temp_path.c_str(), path.c_str()) != 0) {
    failed_call = "rename";
    saved_errno = errno;
  }
  if (failed_call != nullptr) {
    *error = failure(failed_call, temp_path, saved_errno);
    unlink(temp_path.c_str());
    return false;
  }

  // Without this the rename itself may not survive a power cut.
  const std::string directory = directory_of(path);
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    *error = failure("open", directory, errno);
    return false;
  }
  const bool synced = fsync(dir_fd) == 0;
  saved_errno = errno;  // read only when the fsync failed
  close(dir_fd);
  if (!synced) {
    *error = failure("fsync", directory, saved_errno);
    return false;
  }
  return true;
}

}  // namespace platform
