#ifndef CORVALANE_WORKLOAD_TWOFISH_H_
#define CORVALANE_WORKLOAD_TWOFISH_H_

#include <cstdint>

// The Twofish workload's own Twofish encryption (128-bit blocks, 128-, 192-
// or 256-bit keys), ECB only, portable. Every function here touches only its
// arguments, so any number of threads may call them at once.

inline constexpr int TWOFISH_BLOCK_SIZE = 16;

// A key schedule in the full-keying form: the key-dependent S-boxes and the
// MDS multiplication are folded into four tables of 256 words, so g() of a
// word is the XOR of four look-ups.
struct TwofishContext {
  uint64_t key_length = 0;  // bytes
  uint8_t key[32] = {};
  uint32_t s[4] = {};  // the RS-derived words, S_(k-1) first
  // Left uninitialised: the key schedule fills both whole.
  uint32_t table[4][256];
  uint32_t subkeys[40];
};

// Builds context from keylen / 8 key bytes. Returns 1. A keylen above 256
// stops the program; one other than 128, 192 or 256 takes the 128-bit key's
// chain of the key-dependent S-boxes.
int twofish_set_encrypt_key(TwofishContext* context, const uint8_t* key, uint64_t keylen);

// Encrypts one 16-byte block. Returns 1.
int twofish_cipher(const TwofishContext* context, const uint8_t* in, uint8_t* out);

// Builds a key schedule, then encrypts size / 16 blocks from in to out.
// Returns 1. A size that is not a multiple of 16, or a keylen other than
// 128, 192 or 256, stops the program.
int twofish_ecb_encrypt(const uint8_t* in,
                        uint8_t* out,
                        uint64_t size,
                        const uint8_t* key,
                        uint64_t keylen);

#endif  // CORVALANE_WORKLOAD_TWOFISH_H_
