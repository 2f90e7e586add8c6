#ifndef PLATFORM_ATOMIC_FILE_H_
#define PLATFORM_ATOMIC_FILE_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at `path` with `data` so that, whatever happens meanwhile
// (a crash, a full disk, a power cut), the path holds either its old contents
// or all of the new ones: the data goes to a new temporary file in the same
// directory, is flushed to the disk, and is renamed over the path; then the
// directory itself is flushed so the rename lasts. The file gets the usual
// permissions of a new file (0666 less the umask).
//
// Returns false and sets *error to what failed and its reason, naming the
// folder or the path, never the temporary file: "cannot write in /a:
// Permission denied", "write /a/b: No space left on device"; no temporary
// file is left behind. Any thread may call it; two writers of one path end with one of
// the two contents.
[[nodiscard]] bool write_file_atomically(const std::string& path,
                                         std::string_view data,
                                         std::string* error);

// The same, but the new file gets `mode` (less the umask) instead of 0666:
// 0600 keeps a file of secrets private from the moment it exists.
[[nodiscard]] bool write_file_atomically(const std::string& path,
                                         std::string_view data,
                                         unsigned int mode,
                                         std::string* error);

// What write_new_file did.
enum class NewFileResult {
  kCreated,  // the path now holds all of the data
  kExists,   // something already had the name; nothing changed
  kFailed,   // *error says why; nothing changed
};

// Creates the file at `path` holding `data`, never replacing anything that
// has the name: the data goes to a temporary file beside it, is flushed, and
// is linked in under the name, which fails when the name is taken; the
// temporary file is always removed. Of two writers racing for one name exactly
// one gets kCreated. Any thread may call it.
[[nodiscard]] NewFileResult write_new_file(const std::string& path,
                                           std::string_view data,
                                           std::string* error);

// Creates a new, empty, private temporary file in the directory of `path`,
// named after it (".<name>.XXXXXX"), open for writing: a download streams
// into it and renames it over `path` once complete, so `path` never holds a
// partial file. Null with *error_number set when it cannot be made.
std::FILE* create_file_beside(const std::string& path, std::string* temp_path, int* error_number);

// What the name of a temporary file made by the writers above tells: the
// name of the file it was meant for and the process that made it.
//   "x.cv3.tmp.4242.7" -> {"x.cv3", 4242}
// Empty for any other name. A process killed while writing leaves its
// temporary file behind; once that process is gone the file is of no use.
struct TemporaryFileName {
  std::string target;
  int64_t pid = 0;
};
std::optional<TemporaryFileName> parse_temporary_file_name(std::string_view name);

// An advisory lock on a folder (flock), held until the object dies, also
// between processes and between two objects of one process. Writers whose
// files are made in several steps take it shared, so they never wait for
// each other; whoever tidies the folder takes it exclusive, without waiting,
// and so never sees a writer's files half made. held() is false when the
// folder cannot be opened or locked (or, exclusive, is locked already): a
// writer then goes on without it, a tidier leaves alone what needs it.
class FolderLock {
 public:
  enum class Mode { kShared, kExclusiveIfFree };

  FolderLock(const std::string& folder, Mode mode);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The folder part of `path`: "." without a slash, "/" for a name at the root.
std::string directory_of(const std::string& path);

// How a failed call on a file is told: "<call> <path>: <strerror text>".
std::string file_call_failure(const char* call, const std::string& path, int error_number);

// Removes one file; false when it cannot (errno set).
[[nodiscard]] bool remove_file(const std::string& path);

// Creates and removes a temporary file in `folder`, to learn before a long
// job whether its result can be saved there. False with *error naming the
// call and the temporary file's real path.
[[nodiscard]] bool check_folder_writable(const std::string& folder, std::string* error);

}  // namespace platform

#endif  // PLATFORM_ATOMIC_FILE_H_
