#ifndef TESTS_CORVALANE_DOCUMENT_SHA1SUM_TOOL_H_
#define TESTS_CORVALANE_DOCUMENT_SHA1SUM_TOOL_H_

#include <string>

// The digest the system's `sha1sum` prints for `text`, as 40 lower-case
// hexadecimal characters; "" when the tool cannot be run. An independent
// check of the documents' checksums.
std::string sha1sum_of(const std::string& text);

// The same through `md5sum`: 32 characters, or "".
std::string md5sum_of(const std::string& text);

#endif  // TESTS_CORVALANE_DOCUMENT_SHA1SUM_TOOL_H_
