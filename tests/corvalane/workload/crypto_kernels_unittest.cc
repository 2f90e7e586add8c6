// Known answers for the cipher and hash kernels, run against every form this
// processor can run, and the choice among the forms. On AArch64 (a device, or
// the test command's emulator with the cryptography extensions) and on x86_64
// with AES-NI and SHA-NI both forms exist and are compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "corvalane/workload/aes.h"
#include "corvalane/workload/crypto_forms.h"
#include "corvalane/workload/sha.h"
#include "corvalane/workload/twofish.h"
#include "crypto_forms_test_util.h"
#include "support/hex.h"

namespace {

using test::bytes_from_hex;
using test::hex_of;

using AesEcb = int (*)(const uint8_t*, uint8_t*, uint64_t, const uint8_t*);
using Sha1 = void (*)(const uint8_t*, uint32_t, uint8_t*);

// Pairs a printable label with one ECB encryptor, so each test loops over the forms in the same
// way and names the one that fails.
struct AesForm {
  const char* name;
  AesEcb encrypt;
};

struct Sha1Form {
  const char* name;
  Sha1 hash;
};

// The portable form always; the hardware form (ARMv8 or AES-NI) where this
// processor has it.
std::vector<AesForm> aes_forms() {
  // The table form comes first, and the tests use forms[0] as the reference the other forms must
  // match.
  std::vector<AesForm> forms = {{"table", &aes_ecb_encrypt}};
#if defined(__aarch64__)
  // The hardware form is added only when the runtime check reports support, so the tests call only
  // forms this processor can execute.
  if (aes_armv8_available())
    forms.push_back({"armv8", &aes_armv8_ecb_encrypt});
#elif defined(__x86_64__)
  if (aes_ni_available())
    forms.push_back({"aes-ni", &aes_ni_ecb_encrypt});
#endif
  return forms;
}

std::vector<Sha1Form> sha1_forms() {
  std::vector<Sha1Form> forms = {{"portable", &sha1}};
#if defined(__aarch64__)
  if (sha1_armv8_available())
    forms.push_back({"armv8", &sha1_armv8});
#elif defined(__x86_64__)
  if (sha1_ni_available())
    forms.push_back({"sha-ni", &sha1_ni});
#endif
  return forms;
}

// Fills the buffer from a seeded mt19937, keeping the low 8 bits of each 32-bit draw, so equal
// seeds give equal buffers on every run.
std::vector<uint8_t> random_bytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>(rng());
  return bytes;
}

TEST(AesTest, KeyScheduleOfFips197AppendixA) {
  // FIPS-197 appendix A.1: the last word w[43] of the key 2b7e1516....
  AESContext context;
  const std::vector<uint8_t> key = bytes_from_hex("2b7e151628aed2a6abf7158809cf4f3c");
  aes_set_encrypt_key(&context, key.data());
  // rd_key is read as bytes: word w[i] takes bytes 4i to 4i+3, so w[4] starts at byte 16 and w[43]
  // at byte 172. The expected hex therefore requires each word to be stored with its first byte
  // first.
  const auto* words = reinterpret_cast<const uint8_t*>(context.rd_key);
  EXPECT_EQ(hex_of(words + 4 * 4, 4), "a0fafe17");  // w[4]
  EXPECT_EQ(hex_of(words + 43 * 4, 4), "b6630ca6");
}

TEST(AesTest, Fips197Vectors) {
  struct Vector {
    const char* source;
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"FIPS-197 B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const AesForm& form : aes_forms()) {
    for (const Vector& v : vectors) {
      const std::vector<uint8_t> key = bytes_from_hex(v.key);
      const std::vector<uint8_t> plain = bytes_from_hex(v.plain);
      std::vector<uint8_t> out(16);
      // The encryptor takes the raw 16-byte key, not a context, and returns 1.
      EXPECT_EQ(form.encrypt(plain.data(), out.data(), 16, key.data()), 1);
      EXPECT_EQ(hex_of(out), v.cipher) << form.name << " " << v.source;

      AESContext context;
      aes_set_encrypt_key(&context, key.data());
      std::vector<uint8_t> single(16);
      // The one-block cipher on an expanded context must give the same answer as the ECB call.
      aes_cipher(&context, plain.data(), single.data());
      EXPECT_EQ(hex_of(single), v.cipher) << v.source;
    }
  }
}

TEST(AesTest, OnlyWholeBlocksAreWritten) {
  // 40 bytes: two blocks, bytes 32-39 untouched; below 16 bytes: nothing.
  const std::vector<uint8_t> key = bytes_from_hex("000102030405060708090a0b0c0d0e0f");
  const std::vector<uint8_t> plain = random_bytes(48, 1);
  for (const AesForm& form : aes_forms()) {
    std::vector<uint8_t> reference(16);
    AESContext context;
    aes_set_encrypt_key(&context, key.data());
    // Filling the output with 0xa5 first makes any write past the last whole block visible.
    std::vector<uint8_t> out(48, 0xa5);
    // 40 bytes hold two whole blocks (32 bytes). The last 8 input bytes are not encrypted, and
    // output bytes 32 to 47 must stay 0xa5.
    EXPECT_EQ(form.encrypt(plain.data(), out.data(), 40, key.data()), 1);
    for (int block = 0; block < 2; ++block) {
      aes_cipher(&context, plain.data() + 16 * block, reference.data());
      EXPECT_EQ(hex_of(out.data() + 16 * block, 16), hex_of(reference)) << form.name;
    }
    EXPECT_EQ(hex_of(out.data() + 32, 16), "a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5") << form.name;

    std::vector<uint8_t> small(16, 0x5a);
    // 15 bytes make no whole block, so the call still returns 1 but writes nothing.
    EXPECT_EQ(form.encrypt(plain.data(), small.data(), 15, key.data()), 1);
    EXPECT_EQ(small, std::vector<uint8_t>(16, 0x5a)) << form.name;
  }
}

TEST(AesTest, FormsAgreeOnRandomBuffers) {
  const std::vector<AesForm> forms = aes_forms();
  // With fewer than two forms only the table form exists, and comparing it with itself would prove
  // nothing.
  if (forms.size() < 2) {
    GTEST_SKIP() << "this processor lacks " << test::missing_aes_hardware()
                 << "; only the table form runs";
  }
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const std::vector<uint8_t> key = random_bytes(16, seed);
    // Lengths are 4096 + 16·seed, for example 4112 for seed 1: always whole blocks, with a
    // different block count for each seed.
    const std::vector<uint8_t> plain = random_bytes(4096 + 16 * seed, seed + 100);
    std::vector<uint8_t> expected(plain.size());
    // The table form's output is the reference. The loop below runs forms[0] again, which checks
    // that its output repeats.
    forms[0].encrypt(plain.data(), expected.data(), plain.size(), key.data());
    for (const AesForm& form : forms) {
      std::vector<uint8_t> out(plain.size());
      form.encrypt(plain.data(), out.data(), plain.size(), key.data());
      EXPECT_EQ(out, expected) << form.name << " seed " << seed;
    }
  }
}

TEST(CryptoDispatchTest, ArmFormsOnlyWhereTheKernelReportsThem) {
  // Every combination of the two bits, with the neighbouring bits set too.
  const uint64_t others = cpu::kHwcapPmull | cpu::kHwcapSha2 | 1;
  for (uint64_t aes : {uint64_t{0}, cpu::kHwcapAes}) {
    for (uint64_t sha : {uint64_t{0}, cpu::kHwcapSha1}) {
      for (uint64_t rest : {uint64_t{0}, others}) {
        const uint64_t word = aes | sha | rest;
        // The features are decoded from a supplied word, so every combination can be tested on any
        // host.
        const cpu::Arm64Features features = cpu::arm64_features_from_hwcap(word);
#if defined(__aarch64__)
        // On AArch64, each form follows exactly its own hwcap bit.
        EXPECT_EQ(aes_armv8_available(features), aes != 0) << "hwcap " << word;
        EXPECT_EQ(sha1_armv8_available(features), sha != 0) << "hwcap " << word;
#else
        // The ARMv8 forms are not built here.
        EXPECT_FALSE(aes_armv8_available(features)) << "hwcap " << word;
        EXPECT_FALSE(sha1_armv8_available(features)) << "hwcap " << word;
#endif
      }
    }
  }
  const cpu::Arm64Features here = cpu::arm64_features();
  // The no-argument checks must agree with the checks applied to the running processor's features.
  EXPECT_EQ(aes_armv8_available(), aes_armv8_available(here));
  EXPECT_EQ(sha1_armv8_available(), sha1_armv8_available(here));
}

TEST(CryptoDispatchTest, X86FormsOnlyWhereCpuidReportsThem) {
  // Every combination of the four bits, with unrelated bits set too: AES-NI
  // needs AES and SSE4.1, SHA-NI needs SHA, SSE4.1 and SSSE3.
  for (int bits = 0; bits < 16; ++bits) {
    for (const bool others : {false, true}) {
      // bits runs through all 16 settings of aes, sha, sse41 and ssse3. For example, bits 5 sets
      // aes and sse41, which allows AES-NI but not SHA-NI.
      const bool aes = (bits & 1) != 0, sha = (bits & 2) != 0;
      const bool sse41 = (bits & 4) != 0, ssse3 = (bits & 8) != 0;
      uint32_t ecx = (aes ? cpu::kCpuidAes : 0) | (sse41 ? cpu::kCpuidSse41 : 0) |
                     (ssse3 ? cpu::kCpuidSsse3 : 0);
      uint32_t ebx = sha ? cpu::kCpuidSha : 0;
      if (others) {
        // With others set, every other ecx and ebx bit is 1, so decoding the wrong bit would show
        // up.
        ecx |= ~(cpu::kCpuidAes | cpu::kCpuidSse41 | cpu::kCpuidSsse3);
        ebx |= ~cpu::kCpuidSha;
      }
      const cpu::X86Features features = cpu::x86_features_from_cpuid(ecx, ebx);
      EXPECT_EQ(features.aes, aes) << "bits " << bits;
      EXPECT_EQ(features.sha, sha) << "bits " << bits;
      EXPECT_EQ(features.sse41, sse41) << "bits " << bits;
      EXPECT_EQ(features.ssse3, ssse3) << "bits " << bits;
      // Passing empty ARM features leaves the x86 bits as the only input to the choice.
      const CryptoForms forms = choose_crypto_forms(cpu::Arm64Features{}, features);
#if defined(__x86_64__)
      EXPECT_EQ(aes_ni_available(features), aes && sse41) << "bits " << bits;
      EXPECT_EQ(sha1_ni_available(features), sha && sse41 && ssse3) << "bits " << bits;
      // kX86 is chosen only when AES and SSE4.1 are both present; any missing bit falls back to
      // kPortable.
      EXPECT_EQ(forms.aes, aes && sse41 ? CryptoForm::kX86 : CryptoForm::kPortable) << bits;
      EXPECT_EQ(forms.sha1, sha && sse41 && ssse3 ? CryptoForm::kX86 : CryptoForm::kPortable)
          << "bits " << bits;
#else
      // The x86 forms are not built here.
      EXPECT_FALSE(aes_ni_available(features)) << "bits " << bits;
      EXPECT_FALSE(sha1_ni_available(features)) << "bits " << bits;
      EXPECT_EQ(forms.aes, CryptoForm::kPortable) << "bits " << bits;
      EXPECT_EQ(forms.sha1, CryptoForm::kPortable) << "bits " << bits;
#endif
    }
  }
  EXPECT_EQ(aes_ni_available(), aes_ni_available(cpu::x86_features()));
  EXPECT_EQ(sha1_ni_available(), sha1_ni_available(cpu::x86_features()));
}

TEST(CryptoDispatchTest, HardwareFormsWhereTheProcessorHasThemUnlessForced) {
  const CryptoForms chosen = choose_crypto_forms(cpu::arm64_features(), cpu::x86_features());
  // A form is portable exactly when the helper names missing hardware, which ties the dispatcher
  // to the same feature tests used for skip messages.
  EXPECT_EQ(chosen.aes == CryptoForm::kPortable, !test::missing_aes_hardware().empty());
  EXPECT_EQ(chosen.sha1 == CryptoForm::kPortable, !test::missing_sha1_hardware().empty());
  {
    // The guard forces the portable forms for this block only. Its destructor restores the
    // processor's choice, which is checked just after the block.
    test::ScopedCryptoForms portable(true);
    EXPECT_EQ(crypto_forms().aes, CryptoForm::kPortable);
    EXPECT_EQ(crypto_forms().sha1, CryptoForm::kPortable);
    // The keys name the form in use for the AES and SHA1 workloads.
    EXPECT_EQ(crypto_form_key(kWorkloadAES), "workload_form.aes.portable");
    EXPECT_EQ(crypto_form_key(kWorkloadSHA1), "workload_form.sha1.portable");
  }
  EXPECT_EQ(crypto_forms().aes, chosen.aes);
  EXPECT_EQ(crypto_forms().sha1, chosen.sha1);
  // Workloads without a choice of form get an empty key.
  EXPECT_EQ(crypto_form_key(kWorkloadSHA2), "");
  EXPECT_EQ(crypto_form_key(kWorkloadTwofish), "");
  // The keys name the form chosen.
  const std::string suffix[] = {"portable", "armv8", "x86"};
  EXPECT_EQ(crypto_form_key(kWorkloadAES),
            "workload_form.aes." + suffix[static_cast<int>(chosen.aes)]);
  EXPECT_EQ(crypto_form_key(kWorkloadSHA1),
            "workload_form.sha1." + suffix[static_cast<int>(chosen.sha1)]);
}

TEST(CryptoDispatchTest, DispatchedFormsGiveTheFormsBytes) {
  // aes_ecb_encrypt_in and sha1_in run the form they are given: the portable
  // and the chosen form give the FIPS-197 C.1 and FIPS 180 "abc" answers.
  const std::vector<uint8_t> key = bytes_from_hex("000102030405060708090a0b0c0d0e0f");
  const std::vector<uint8_t> plain = bytes_from_hex("00112233445566778899aabbccddeeff");
  const CryptoForms chosen = choose_crypto_forms(cpu::arm64_features(), cpu::x86_features());
  // When the chosen form is the portable one, the loop tests the portable form twice.
  for (const CryptoForm form : {CryptoForm::kPortable, chosen.aes}) {
    std::vector<uint8_t> out(16);
    EXPECT_EQ(aes_ecb_encrypt_in(form, plain.data(), out.data(), 16, key.data()), 1);
    EXPECT_EQ(hex_of(out), "69c4e0d86a7b0430d8cdb78070b4c55a") << static_cast<int>(form);
  }
  const std::string abc = "abc";
  for (const CryptoForm form : {CryptoForm::kPortable, chosen.sha1}) {
    uint8_t digest[kSha1DigestSize];
    sha1_in(form, reinterpret_cast<const uint8_t*>(abc.data()), 3, digest);
    EXPECT_EQ(hex_of(digest, sizeof(digest)), "a9993e364706816aba3e25717850c26c9cd0d89d")
        << static_cast<int>(form);
  }
}

TEST(CryptoDispatchTest, TheEmulatedProcessorGivesTheArmForms) {
  // The test command runs these tests under an emulated processor that has
  // the extensions and says so here, so that a run that quietly tested only
  // the portable forms fails.
  if (std::getenv("CORVALANE_TEST_EXPECT_ARMV8_CRYPTO") == nullptr) {
    GTEST_SKIP() << "CORVALANE_TEST_EXPECT_ARMV8_CRYPTO is not set";
  }
#if defined(__aarch64__)
  EXPECT_TRUE(aes_armv8_available());
  EXPECT_TRUE(sha1_armv8_available());
  EXPECT_EQ(aes_forms().size(), 2u);
  EXPECT_EQ(sha1_forms().size(), 2u);
#else
  // Setting the variable on a build that is not AArch64 is itself a failure.
  ADD_FAILURE() << "the ARMv8 forms exist on AArch64 only";
#endif
}

std::string twofish_hex(const std::vector<uint8_t>& key, const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> out(plain.size());
  // The key length is passed in bits: 16, 24 or 32 bytes give 128, 192 or 256.
  EXPECT_EQ(twofish_ecb_encrypt(plain.data(), out.data(), plain.size(), key.data(), 8 * key.size()),
            1);
  return hex_of(out);
}

TEST(TwofishTest, PublishedKnownAnswers) {
  const std::vector<uint8_t> zero_block(16, 0);
  // A zero key and a zero block give the same answer as the first row of the 128-bit iterated
  // table below.
  EXPECT_EQ(twofish_hex(std::vector<uint8_t>(16, 0), zero_block),
            "9f589f5cf6122c32b6bfec2f2ae8c35a");
  EXPECT_EQ(
      twofish_hex(bytes_from_hex("0123456789abcdeffedcba98765432100011223344556677"), zero_block),
      "cfd1d2e5a9be9cdf501f13b892bd2248");
  EXPECT_EQ(twofish_hex(
                bytes_from_hex("0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff"),
                zero_block),
            "37527be0052334b89f0cfccae87cfa20");
}

TEST(TwofishTest, IteratedTables) {
  // The published iterated tables: start from a zero key and block; each
  // step's plaintext is the previous ciphertext and its key is the previous
  // plaintext followed by the leading bytes of the previous key. The first
  // and the 49th ciphertexts per key length.
  struct Table {
    size_t key_bytes;
    const char* first;
    const char* last;
  };
  const Table tables[] = {
      {16, "9f589f5cf6122c32b6bfec2f2ae8c35a", "5d9d4eeffa9151575524f115815a12e0"},
      {24, "efa71f788965bd4453f860178fc19101", "e75449212beef9f4a390bd860a640941"},
      {32, "57ff739d4dc92c1bd7fc01700cc8216f", "37fe26ff1cf66175f5ddf4c33b97a205"},
  };
  for (const Table& table : tables) {
    std::vector<uint8_t> key(table.key_bytes, 0);
    std::vector<uint8_t> plain(16, 0);
    std::vector<uint8_t> cipher(16);
    // Only the first and the 49th ciphertexts are compared; the steps in between only feed the
    // chain.
    for (int i = 1; i <= 49; ++i) {
      twofish_ecb_encrypt(plain.data(), cipher.data(), 16, key.data(), 8 * key.size());
      if (i == 1) {
        EXPECT_EQ(hex_of(cipher), table.first) << "key bytes " << table.key_bytes;
      }
      // The next key is the current plaintext followed by the old key, cut to the key length. For
      // 24-byte keys that is 16 plaintext bytes and the first 8 bytes of the old key. It must be
      // built before plain is overwritten.
      std::vector<uint8_t> next_key(plain);
      next_key.insert(next_key.end(), key.begin(), key.end());
      next_key.resize(key.size());
      key = next_key;
      plain = cipher;
    }
    // After the loop, cipher holds the 49th ciphertext.
    EXPECT_EQ(hex_of(cipher), table.last) << "key bytes " << table.key_bytes;
  }
}

TEST(TwofishTest, EncryptsEveryBlockAlike) {
  // ECB: equal blocks give equal ciphertext blocks, here over 64 zero blocks.
  const std::vector<uint8_t> key(16, 0);
  const std::vector<uint8_t> zeros(1024, 0);
  std::vector<uint8_t> out(zeros.size());
  // 1024 bytes are 64 zero blocks.
  twofish_ecb_encrypt(zeros.data(), out.data(), out.size(), key.data(), 128);
  for (size_t i = 0; i < out.size(); i += 16) {
    EXPECT_EQ(hex_of(out.data() + i, 16), "9f589f5cf6122c32b6bfec2f2ae8c35a") << "offset " << i;
  }
}

struct HashVector {
  const char* source;
  std::string message;
  const char* sha1;
  const char* sha256;
};

// The vectors include the empty message and a million bytes of 'a', which crosses many block and
// padding boundaries.
std::vector<HashVector> fips_vectors() {
  return {
      {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"FIPS 180 one block", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"FIPS 180 two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"FIPS 180 a million a", std::string(1000000, 'a'),
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

const uint8_t* bytes_of(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(ShaTest, FipsVectors) {
  for (const HashVector& v : fips_vectors()) {
    // Lengths are narrowed to uint32_t because the hash functions take 32-bit lengths; every
    // vector fits.
    const auto length = static_cast<uint32_t>(v.message.size());
    for (const Sha1Form& form : sha1_forms()) {
      uint8_t digest[kSha1DigestSize];
      form.hash(bytes_of(v.message), length, digest);
      EXPECT_EQ(hex_of(digest, sizeof(digest)), v.sha1) << form.name << " " << v.source;
    }
    uint8_t digest[kSha2DigestSize];
    sha2(bytes_of(v.message), length, digest);
    EXPECT_EQ(hex_of(digest, sizeof(digest)), v.sha256) << v.source;
  }
}

TEST(ShaTest, Sha1FormsAgreeAcrossPaddingBoundaries) {
  const std::vector<Sha1Form> forms = sha1_forms();
  if (forms.size() < 2) {
    GTEST_SKIP() << "this processor lacks " << test::missing_sha1_hardware()
                 << "; only the portable form runs";
  }
  const std::vector<uint8_t> message = random_bytes(70000, 7);
  // SHA-1 pads with one 1 bit and an 8-byte length into 64-byte blocks. 55 is the longest message
  // whose padding fits in one block, and 56 needs a second. 119 and 120 are the same edge one
  // block later.
  std::vector<uint32_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 70000};
  std::mt19937 rng(9);
  // Fifty more lengths come from a seeded generator, each below 70000 so they stay within the
  // message.
  for (int i = 0; i < 50; ++i)
    lengths.push_back(rng() % 70000);
  for (uint32_t length : lengths) {
    uint8_t expected[kSha1DigestSize];
    forms[0].hash(message.data(), length, expected);
    for (const Sha1Form& form : forms) {
      uint8_t digest[kSha1DigestSize];
      form.hash(message.data(), length, digest);
      EXPECT_EQ(hex_of(digest, sizeof(digest)), hex_of(expected, sizeof(expected)))
          << form.name << " length " << length;
    }
  }
}

}  // namespace
