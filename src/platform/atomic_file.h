#ifndef PLATFORM_ATOMIC_FILE_H_
#define PLATFORM_ATOMIC_FILE_H_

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
// Returns false and sets *error to the failed call and its reason, such as
// "rename /a/b.tmp.12.0: No such file or directory"; no temporary file is left
// behind. Any thread may call it; two writers of one path end with one of
// the two contents.
[[nodiscard]] bool write_file_atomically(const std::string& path, std::string_view data,
                                         std::string* error);

// The same, but the new file gets `mode` (less the umask) instead of 0666:
// 0600 keeps a file of secrets private from the moment it exists.
[[nodiscard]] bool write_file_atomically(const std::string& path, std::string_view data,
                                         unsigned int mode, std::string* error);

}  // namespace platform

#endif  // PLATFORM_ATOMIC_FILE_H_
