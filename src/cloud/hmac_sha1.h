#ifndef CLOUD_HMAC_SHA1_H_
#define CLOUD_HMAC_SHA1_H_

#include <array>
#include <string_view>

namespace cloud_internal {

// HMAC (RFC 2104) over the system's own SHA-1: the 20-byte tag of message
// under key. Stateless.
std::array<unsigned char, 20> hmac_sha1(std::string_view key, std::string_view message);

}  // namespace cloud_internal

#endif  // CLOUD_HMAC_SHA1_H_
