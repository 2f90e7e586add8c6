#ifndef BASE_CRYPTO_SHA1_H_
#define BASE_CRYPTO_SHA1_H_

namespace crypto {

constexpr unsigned int kSha1DigestLength = 20;

// Writes the SHA-1 digest (FIPS 180-1) of the length bytes at data into the
// 20 bytes at digest and returns digest. The whole message goes in one call;
// there is no incremental interface. Touches no shared state, so any number
// of threads may call it at once.
//
// REQUIRES: data and digest are not null, even when length is 0. A null
// pointer stops the program.
unsigned char* sha1(const unsigned char* data, unsigned int length, unsigned char* digest);

}  // namespace crypto

#endif  // BASE_CRYPTO_SHA1_H_
