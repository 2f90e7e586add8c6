#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

#include "base/file_path.h"

// Keys of the well-known directories and files.
constexpr int kPathExecutableDirectory = 1;  // the directory that holds the executable
constexpr int kPathBundle = 2;               // the installed data directory, else key 1
constexpr int kPathHome = 3;                 // the user's home directory
constexpr int kPathResources = 4;            // the installed data directory, else key 1
constexpr int kPathApplicationSupport = 5;   // the user's data directory for this program
constexpr int kPathExecutable = 6;           // the executable file itself

// Finds the well-known directories by key. It keeps no state and caches
// nothing: every call asks the platform again, so it is OK to use this service
// from multiple threads (the environment must not change meanwhile).
class PathService {
 public:
  // The path for key, resolved to an absolute path without symbolic links,
  // "." or ".." components and without a trailing separator. Keys 2 and 4 fall
  // back to key 1; key 1 is the directory part of key 6 ("." when key 6 is
  // unknown). Any other key that cannot be answered, including keys outside
  // 1 to 6, gives the empty path.
  static FilePath get(int key);
};

// The platform's answer for keys 2 to 6, resolved with realpath. Returns true
// with *result filled on success. Returns false for every other key and when
// the platform has no answer, leaving *result unchanged, and also when the
// answer does not resolve (a missing directory, say), emptying *result.
[[nodiscard]] bool path_provider(int key, FilePath* result);

#endif  // BASE_PATH_SERVICE_H_
