#ifndef PLATFORM_RANDOM_H_
#define PLATFORM_RANDOM_H_

#include <cstddef>
#include <string>

// Cryptographically strong random bytes from the system's generator (OpenSSL's
// RAND_bytes, seeded by the kernel). Any thread may call these at any time.

namespace platform {

// Fills length bytes at out; false when the generator cannot answer, in which
// case the bytes must not be used.
[[nodiscard]] bool random_bytes(unsigned char* out, size_t length);

// A new random (version 4, RFC 4122 variant) UUID in its 36-character text
// form, upper-case hexadecimal in groups of 8-4-4-4-12 joined by "-", such as
// "3F2504E0-4F89-41D3-9A0C-0305E82C3301". A generator failure is a broken
// invariant and stops the program: a predictable value must never stand in.
std::string random_uuid_string();

}  // namespace platform

#endif  // PLATFORM_RANDOM_H_
