#include "platform/md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

void md5(std::string_view data, unsigned char digest[kMd5DigestLength]) {
  unsigned int length = 0;
  // EVP_Digest fails only when libcrypto cannot allocate or lacks MD5; a
  // checksum made of garbage must never be stored, so that stops the program.
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1 ||
      length != kMd5DigestLength) {
    std::fputs("MD5 is unavailable from libcrypto\n", stderr);
    std::abort();
  }
}

}  // namespace platform
