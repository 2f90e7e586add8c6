#ifndef CLOUD_DB_BASE64_H_
#define CLOUD_DB_BASE64_H_

#include <cstddef>

namespace cloud {

// Base64 (RFC 4648 alphabet and "=" padding) with "\r\n" after every 72
// output characters. The output needs 4 * ceil(length / 3) characters plus 2
// for every full 72 of them. When *output_length is smaller than that,
// returns false and writes nothing; otherwise sets *output_length to the
// size written and returns true. No NUL is written. Stateless.
//
// 20 bytes give 28 characters; 54 bytes give 72 characters and "\r\n".
[[nodiscard]] bool DBBase64EncodeData(const unsigned char* data,
                                      size_t length,
                                      char* output,
                                      size_t* output_length);

}  // namespace cloud

#endif  // CLOUD_DB_BASE64_H_
