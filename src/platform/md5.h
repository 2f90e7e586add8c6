#ifndef PLATFORM_MD5_H_
#define PLATFORM_MD5_H_

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr size_t kMd5DigestLength = 16;

// The MD5 digest (RFC 1321) of `data`, through OpenSSL's libcrypto. Only
// for checksums that saved files already carry; nothing new should rely on
// MD5. Any thread may call it.
void md5(std::string_view data, unsigned char digest[kMd5DigestLength]);

}  // namespace platform

#endif  // PLATFORM_MD5_H_
