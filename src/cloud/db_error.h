#ifndef CLOUD_DB_ERROR_H_
#define CLOUD_DB_ERROR_H_

#include <string>

#include "cloud/json_value.h"

namespace cloud {

// The client's own error domain: its codes are the HTTP status of a reply
// other than 200, or 1000 to 1004 for the client's own failures.
extern const char* const DBErrorDomain;

// Client failures (DBErrorDomain).
constexpr int kDBErrorFileSizeMismatch = 1000;  // download size differs from the body size
constexpr int kDBErrorFileNotFound = 1001;      // upload source missing or unreadable
constexpr int kDBErrorFileWriteFailed = 1002;   // the temporary download file
constexpr int kDBErrorIsDirectory = 1003;       // upload source is a folder
constexpr int kDBErrorInvalidResponse = 1004;   // reply of the wrong JSON kind

// Every failure of the client, as its caller receives it: a domain, a code
// and a dictionary describing the request. A plain value.
struct DBError {
  std::string domain;
  int code = 0;
  JsonObject userInfo;

  // "Error Domain=<domain> Code=<code>": never the user info, which may
  // hold paths the caller would rather not log.
  std::string description() const;
};

}  // namespace cloud

#endif  // CLOUD_DB_ERROR_H_
