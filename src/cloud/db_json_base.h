#ifndef CLOUD_DB_JSON_BASE_H_
#define CLOUD_DB_JSON_BASE_H_

#include <string>
#include <vector>

namespace cloud {

// The error domain of the client's JSON reader and writer.
extern const char* const DBJSONErrorDomain;

// Error codes of the JSON reader and writer.
enum DBJsonErrorCode {
  kDBJsonErrorUnsupported = 1,    // value not serialisable (writer)
  kDBJsonErrorNumber = 2,         // bad number
  kDBJsonErrorParse = 3,          // malformed input
  kDBJsonErrorFragment = 4,       // wrong top-level kind
  kDBJsonErrorControl = 5,        // control character in a string
  kDBJsonErrorUnicode = 6,        // bad unicode escape
  kDBJsonErrorDepth = 7,          // nested too deep
  kDBJsonErrorEscape = 8,         // bad escape
  kDBJsonErrorTrailingComma = 9,  // comma before a closing bracket or brace
  kDBJsonErrorGarbage = 10,       // text after the value
  kDBJsonErrorEndOfInput = 11,    // input ended early
  kDBJsonErrorNoInput = 12,       // no input at all
};

// One failure of a trace. Each error's underlying error is the one before it
// in the trace, so the last error is the outermost.
struct DBJsonError {
  int code = 0;
  std::string message;

  friend bool operator==(const DBJsonError&, const DBJsonError&) = default;
};

// What the reader and the writer share: the error trace of the last call and
// the nesting limit. An object is used by one thread at a time.
class DBJsonBase {
 public:
  static constexpr unsigned kDefaultMaxDepth = 512;
  // However maxDepth is set (0 included), nesting never goes deeper than
  // this: the reader, the writer and a value's destructor recurse once per
  // level, and at this depth they need about 0.5 MB of stack (3 MB under
  // AddressSanitizer), well inside a thread's usual 8 MB.
  static constexpr unsigned kDepthCeiling = 1024;

  DBJsonBase() = default;
  DBJsonBase(const DBJsonBase&) = delete;
  DBJsonBase& operator=(const DBJsonBase&) = delete;
  virtual ~DBJsonBase() = default;

  const std::vector<DBJsonError>& errorTrace() const { return errorTrace_; }
  unsigned maxDepth() const { return maxDepth_; }
  // 0 means no limit of the caller's own (the ceiling above still holds).
  void setMaxDepth(unsigned depth) { maxDepth_ = depth; }

  void addErrorWithCode(int code, std::string description);
  void clearErrorTrace() { errorTrace_.clear(); }

  // The trace as one log text, innermost error first:
  // (Error Domain=... Code=2 "Leading 0 disallowed in number", ...)
  std::string errorTraceDescription() const;

 protected:
  // Raises the working depth on entering a container; false, with code 7,
  // when that is deeper than allowed.
  bool enter_container();
  void leave_container() { --depth_; }

  unsigned depth_ = 0;

 private:
  std::vector<DBJsonError> errorTrace_;
  unsigned maxDepth_ = kDefaultMaxDepth;
};

}  // namespace cloud

#endif  // CLOUD_DB_JSON_BASE_H_
