#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <limits>

#include "platform/atomic_file.h"

namespace platform {

namespace {

// Opens a fresh temporary file beside `path`. *temp_path is the name tried
// last, so that a failure names the file it could not create; -1 on failure
// (errno set).
int open_temporary(const std::string& path, mode_t mode, std::string* temp_path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp_path =
        path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
    const int fd = open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST)
      return -1;
  }
  return -1;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Writes `data` to a new temporary file beside `path`, created with `mode`
// (less the umask), and flushes it to the disk; false with *error set and no
// file left on failure. The temporary name never reaches *error: it is gone
// by then, and the user knows the folder and the file meant.
bool write_temporary(const std::string& path,
                     std::string_view data,
                     mode_t mode,
                     std::string* temp_path,
                     std::string* error) {
  const int fd = open_temporary(path, mode, temp_path);
  if (fd < 0) {
    const int saved_errno = errno;
    *error = "cannot write in " + directory_of(path) + ": " + strerror(saved_errno);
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
  if (failed_call != nullptr) {
    *error = file_call_failure(failed_call, path, saved_errno);
    unlink(temp_path->c_str());
    return false;
  }
  return true;
}

// Flushes the directory holding `path`, so that a new name in it lasts.
bool sync_directory_of(const std::string& path, std::string* error) {
  // Without this a new name may not survive a power cut.
  const std::string directory = directory_of(path);
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    *error = file_call_failure("open", directory, errno);
    return false;
  }
  const bool synced = fsync(dir_fd) == 0;
  const int saved_errno = errno;  // read only when the fsync failed
  close(dir_fd);
  if (!synced) {
    *error = file_call_failure("fsync", directory, saved_errno);
    return false;
  }
  return true;
}

}  // namespace

bool write_file_atomically(const std::string& path, std::string_view data, std::string* error) {
  return write_file_atomically(path, data, 0666, error);
}

bool write_file_atomically(const std::string& path,
                           std::string_view data,
                           unsigned int mode,
                           std::string* error) {
  std::string temp_path;
  if (!write_temporary(path, data, static_cast<mode_t>(mode), &temp_path, error))
    return false;
  if (rename(temp_path.c_str(), path.c_str()) != 0) {
    *error = file_call_failure("rename", path, errno);
    unlink(temp_path.c_str());
    return false;
  }
  return sync_directory_of(path, error);
}

NewFileResult write_new_file(const std::string& path, std::string_view data, std::string* error) {
  std::string temp_path;
  if (!write_temporary(path, data, 0666, &temp_path, error))
    return NewFileResult::kFailed;
  // link() never replaces: of two writers of one name exactly one gets it.
  const bool linked = link(temp_path.c_str(), path.c_str()) == 0;
  const int saved_errno = errno;  // read only when the link failed
  unlink(temp_path.c_str());
  if (!linked) {
    if (saved_errno == EEXIST)
      return NewFileResult::kExists;
    *error = file_call_failure("link", path, saved_errno);
    return NewFileResult::kFailed;
  }
  if (!sync_directory_of(path, error)) {
    unlink(path.c_str());
    return NewFileResult::kFailed;
  }
  return NewFileResult::kCreated;
}

bool remove_file(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

std::FILE* create_file_beside(const std::string& path, std::string* temp_path, int* error_number) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + "/." + name + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    *error_number = errno;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error_number = errno;
    unlink(pattern.c_str());
    close(fd);
    return nullptr;
  }
  *temp_path = pattern;
  return file;
}

bool check_folder_writable(const std::string& folder, std::string* error) {
  std::string temp_path;
  const int fd = open_temporary(folder + "/.write-check", 0600, &temp_path);
  if (fd < 0) {
    *error = file_call_failure("open", temp_path, errno);
    return false;
  }
  close(fd);
  if (unlink(temp_path.c_str()) != 0) {
    *error = file_call_failure("unlink", temp_path, errno);
    return false;
  }
  return true;
}

std::optional<TemporaryFileName> parse_temporary_file_name(std::string_view name) {
  // "<target>.tmp.<pid>.<n>", as open_temporary names them.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return std::nullopt;
  const std::string_view counter = name.substr(dot + 1);
  name = name.substr(0, dot);
  const size_t pid_dot = name.rfind('.');
  if (pid_dot == std::string_view::npos)
    return std::nullopt;
  const std::string_view pid_text = name.substr(pid_dot + 1);
  name = name.substr(0, pid_dot);
  constexpr std::string_view kMarker = ".tmp";
  const auto all_digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!name.ends_with(kMarker) || name.size() == kMarker.size() || !all_digits(counter) ||
      !all_digits(pid_text) || pid_text.size() > 10 || pid_text[0] == '0') {
    return std::nullopt;
  }
  int64_t pid = 0;
  for (char digit : pid_text)
    pid = pid * 10 + (digit - '0');
  if (pid > std::numeric_limits<pid_t>::max())
    return std::nullopt;
  return TemporaryFileName{std::string(name.substr(0, name.size() - kMarker.size())), pid};
}

FolderLock::FolderLock(const std::string& folder, Mode mode) {
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0)
    return;
  const int operation = mode == Mode::kShared ? LOCK_SH : LOCK_EX | LOCK_NB;
  int result;
  do {
    result = flock(fd_, operation);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
}

FolderLock::~FolderLock() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0)
    close(fd_);
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string file_call_failure(const char* call, const std::string& path, int error_number) {
  return std::string(call) + " " + path + ": " + strerror(error_number);
}

}  // namespace platform
