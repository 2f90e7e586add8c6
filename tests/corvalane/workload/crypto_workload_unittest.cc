// The cipher and hash workloads as the benchmark runs them, and the kernels
// against an independent implementation (the openssl command), in the
// portable form and in the processor's hardware form alike.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "corvalane/workload/aes.h"
#include "corvalane/workload/aes_workload.h"
#include "corvalane/workload/crypto_forms.h"
#include "corvalane/workload/metadata.h"
#include "corvalane/workload/sha.h"
#include "corvalane/workload/sha_workload.h"
#include "corvalane/workload/twofish.h"
#include "corvalane/workload/twofish_workload.h"
#include "crypto_forms_test_util.h"
#include "support/command_output.h"
#include "support/hex.h"
#include "support/scoped_temp_dir.h"

namespace {

using test::hex_of;

std::unique_ptr<Workload> make(WorkloadType id,
                               uint32_t size_class,
                               bool multithreaded,
                               uint32_t threads,
                               WorkloadOptions* options,
                               WorkloadParameters* params) {
  options->size_class = size_class;
  options->threads = threads;
  options->iterations = 1;
  *params = WorkloadParameters{id, multithreaded};
  WorkloadFactory factory = Metadata::workload_factory(id);
  EXPECT_NE(factory, nullptr) << id;
  return std::unique_ptr<Workload>(factory ? factory(params, options) : nullptr);
}

void write_file(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The openssl command that encrypts in to out with AES-128 in ECB mode, no
// padding, under key.
std::string openssl_aes_command(const uint8_t* key,
                                const std::filesystem::path& in,
                                const std::filesystem::path& out) {
  return "openssl enc -aes-128-ecb -nopad -K " + hex_of(key, kAesKeyLength) + " -in " +
         in.string() + " -out " + out.string() + " && echo done";
}

// A test run once with the portable forms forced (false) and once with the
// processor's choice (true), which must then be the hardware form: without
// it the test skips, naming what the processor lacks. crypto_forms() gives
// the form under test.
class CryptoFormTest : public testing::TestWithParam<bool> {
 public:
  static std::string form_name(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Hardware" : "Portable";
  }

 protected:
  // missing: what keeps the hardware form of the algorithm under test from
  // running, empty when nothing does.
  void use_form(const std::string& missing) {
    if (GetParam() && !missing.empty()) {
      GTEST_SKIP() << "this processor lacks " << missing << "; the hardware form cannot run";
    }
    forms_.emplace(!GetParam());
  }

 private:
  std::optional<test::ScopedCryptoForms> forms_;
};

using AesFormTest = CryptoFormTest;
using Sha1FormTest = CryptoFormTest;
INSTANTIATE_TEST_SUITE_P(Forms, AesFormTest, testing::Bool(), &CryptoFormTest::form_name);
INSTANTIATE_TEST_SUITE_P(Forms, Sha1FormTest, testing::Bool(), &CryptoFormTest::form_name);

TEST(CryptoWorkloadTest, WorkPerIteration) {
  struct Row {
    WorkloadType id;
    uint32_t size_class;
    bool multithreaded;
    uint32_t threads;
    uint64_t work;
  };
  const Row rows[] = {
      {kWorkloadAES, 1, true, 4, 134217728},    {kWorkloadAES, 0, false, 4, 8388608},
      {kWorkloadTwofish, 0, true, 2, 16777216}, {kWorkloadTwofish, 1, false, 3, 33554432},
      {kWorkloadSHA1, 1, true, 8, 536870912},   {kWorkloadSHA1, 0, false, 8, 16777216},
      {kWorkloadSHA2, 1, true, 8, 268435456},   {kWorkloadSHA2, 0, true, 2, 16777216},
  };
  for (const Row& row : rows) {
    WorkloadOptions options;
    WorkloadParameters params;
    std::unique_ptr<Workload> workload =
        make(row.id, row.size_class, row.multithreaded, row.threads, &options, &params);
    ASSERT_NE(workload, nullptr) << row.id;
    EXPECT_EQ(workload->compute_work(), row.work) << row.id << " class " << row.size_class;
    EXPECT_EQ(workload->units(), kWorkloadUnitBytesPerSecond) << row.id;
  }
}

TEST(CryptoWorkloadTest, UnknownSizeClassBuildsNothing) {
  for (WorkloadType id : {kWorkloadAES, kWorkloadTwofish, kWorkloadSHA1, kWorkloadSHA2}) {
    for (uint32_t size_class : {2u, 3u}) {
      WorkloadOptions options;
      WorkloadParameters params;
      EXPECT_EQ(make(id, size_class, false, 1, &options, &params), nullptr)
          << id << " class " << size_class;
    }
  }
}

TEST_P(AesFormTest, WorkloadRunMatchesOpenssl) {
  // Every thread encrypts the whole input (0, 1, ..., 255, 0, ...) with the
  // workload key; openssl encrypts the same bytes.
  use_form(test::missing_aes_hardware());
  if (IsSkipped())
    return;
  ASSERT_EQ(crypto_forms().aes == CryptoForm::kPortable, !GetParam());
  WorkloadOptions options;
  WorkloadParameters params;
  std::unique_ptr<Workload> workload = make(kWorkloadAES, 0, true, 2, &options, &params);
  auto* aes = static_cast<AESWorkload*>(workload.get());
  EXPECT_EQ(aes->output(0), nullptr);  // output buffers appear on the worker threads
  EXPECT_EQ(aes->input()[257], 1);
  aes->run();
  ASSERT_EQ(aes->result().times.size(), 1u);

  test::ScopedTempDir dir("aes");
  write_file(dir.path() / "in", aes->input(), aes->size());
  ASSERT_EQ(test::command_output(
                openssl_aes_command(CipherWorkload::kKey, dir.path() / "in", dir.path() / "out")),
            "done");
  const std::vector<uint8_t> expected = read_file(dir.path() / "out");
  ASSERT_EQ(expected.size(), aes->size());
  for (int tid = 0; tid < 2; ++tid) {
    EXPECT_EQ(std::memcmp(aes->output(tid), expected.data(), expected.size()), 0) << tid;
  }
}

TEST_P(AesFormTest, EveryWholeBlockCountMatchesOpenssl) {
  // 0 to 13 blocks of bytes that repeat no block, under a key that is not
  // the workload's, through the form the workload runs.
  use_form(test::missing_aes_hardware());
  if (IsSkipped())
    return;
  const CryptoForm form = crypto_forms().aes;
  ASSERT_EQ(form == CryptoForm::kPortable, !GetParam());
  const std::vector<uint8_t> key = test::bytes_from_hex("8a3f0c5e91d2b7461fe0a9c3d5b82e47");
  std::vector<uint8_t> plain(208);
  for (size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<uint8_t>(i * 73 + 5);
  test::ScopedTempDir dir("aes");
  for (size_t size = 0; size <= plain.size(); size += 16) {
    const std::filesystem::path in = dir.path() / ("in" + std::to_string(size));
    const std::filesystem::path out = dir.path() / ("out" + std::to_string(size));
    write_file(in, plain.data(), size);
    ASSERT_EQ(test::command_output(openssl_aes_command(key.data(), in, out)), "done") << size;
    std::vector<uint8_t> cipher(size);
    EXPECT_EQ(aes_ecb_encrypt_in(form, plain.data(), cipher.data(), size, key.data()), 1);
    EXPECT_EQ(hex_of(cipher.data(), size), hex_of(read_file(out).data(), read_file(out).size()))
        << "size " << size;
  }
}

TEST(CryptoWorkloadTest, TwofishRunEncryptsTheZeroInput) {
  WorkloadOptions options;
  WorkloadParameters params;
  std::unique_ptr<Workload> workload = make(kWorkloadTwofish, 0, true, 2, &options, &params);
  auto* twofish = static_cast<TwofishWorkload*>(workload.get());
  ASSERT_NE(twofish->output(1), nullptr);  // made with the workload
  twofish->run();

  TwofishContext context;
  twofish_set_encrypt_key(&context, CipherWorkload::kKey, 128);
  const uint8_t zero[16] = {};
  uint8_t block[16];
  twofish_cipher(&context, zero, block);
  for (int tid = 0; tid < 2; ++tid) {
    const uint8_t* out = twofish->output(tid);
    for (uint64_t offset : {uint64_t{0}, uint64_t{16}, twofish->size() / 2, twofish->size() - 16}) {
      EXPECT_EQ(hex_of(out + offset, 16), hex_of(block, 16)) << "tid " << tid << " " << offset;
    }
  }
}

// openssl's digest of size bytes of "g", as the hash workloads hash them.
std::string openssl_digest_of_g(const char* algorithm, uint32_t size) {
  return test::command_output("head -c " + std::to_string(size) +
                              " /dev/zero | tr '\\0' g | openssl dgst -" + algorithm + " -r");
}

TEST_P(Sha1FormTest, WorkloadRunMatchesOpenssl) {
  // The message is size bytes of "g"; openssl hashes the same stream.
  use_form(test::missing_sha1_hardware());
  if (IsSkipped())
    return;
  ASSERT_EQ(crypto_forms().sha1 == CryptoForm::kPortable, !GetParam());
  WorkloadOptions options;
  WorkloadParameters params;
  std::unique_ptr<Workload> workload = make(kWorkloadSHA1, 0, true, 2, &options, &params);
  auto* hash = static_cast<HashWorkload*>(workload.get());
  hash->run();
  const std::string expected = openssl_digest_of_g("sha1", hash->size());
  ASSERT_GE(expected.size(), 40u);
  for (int tid = 0; tid < 2; ++tid) {
    EXPECT_EQ(hex_of(hash->digest(tid), kSha1DigestSize), expected.substr(0, 40)) << "tid " << tid;
  }
}

TEST(CryptoWorkloadTest, Sha2RunMatchesOpenssl) {
  WorkloadOptions options;
  WorkloadParameters params;
  std::unique_ptr<Workload> workload = make(kWorkloadSHA2, 0, true, 2, &options, &params);
  auto* hash = static_cast<HashWorkload*>(workload.get());
  hash->run();
  const std::string expected = openssl_digest_of_g("sha256", hash->size());
  ASSERT_GE(expected.size(), 64u);
  for (int tid = 0; tid < 2; ++tid) {
    EXPECT_EQ(hex_of(hash->digest(tid), kSha2DigestSize), expected.substr(0, 64)) << "tid " << tid;
  }
}

// Files of the lengths 0 to 200 of one message, and openssl's digests of
// them, one line each.
class ShortMessages {
 public:
  explicit ShortMessages(const char* algorithm) : dir_("sha"), message_(200) {
    for (size_t i = 0; i < message_.size(); ++i)
      message_[i] = static_cast<uint8_t>(i * 37 + 11);
    std::string files;
    for (size_t length = 0; length <= message_.size(); ++length) {
      const std::filesystem::path path = dir_.path() / std::to_string(length);
      write_file(path, message_.data(), length);
      files += " " + path.string();
    }
    std::istringstream lines(
        test::command_output(std::string("openssl dgst -") + algorithm + " -r" + files));
    for (std::string line; std::getline(lines, line);)
      digests_.push_back(line);
  }

  const std::vector<uint8_t>& message() const { return message_; }
  // openssl's line for length bytes; empty when it gave none.
  std::string digest_line(uint32_t length) const {
    return length < digests_.size() ? digests_[length] : std::string();
  }

 private:
  test::ScopedTempDir dir_;
  std::vector<uint8_t> message_;
  std::vector<std::string> digests_;
};

TEST_P(Sha1FormTest, EveryShortLengthMatchesOpenssl) {
  // Lengths 0 to 200 cover every padding case three times over.
  use_form(test::missing_sha1_hardware());
  if (IsSkipped())
    return;
  const CryptoForm form = crypto_forms().sha1;
  ASSERT_EQ(form == CryptoForm::kPortable, !GetParam());
  const ShortMessages messages("sha1");
  for (uint32_t length = 0; length <= messages.message().size(); ++length) {
    const std::string line = messages.digest_line(length);
    ASSERT_GE(line.size(), 40u) << "length " << length;
    uint8_t digest[kSha1DigestSize];
    sha1_in(form, messages.message().data(), length, digest);
    EXPECT_EQ(hex_of(digest, kSha1DigestSize), line.substr(0, 40)) << "length " << length;
  }
}

TEST(ShaTest, EverySha2ShortLengthMatchesOpenssl) {
  const ShortMessages messages("sha256");
  for (uint32_t length = 0; length <= messages.message().size(); ++length) {
    const std::string line = messages.digest_line(length);
    ASSERT_GE(line.size(), 64u) << "length " << length;
    uint8_t digest[kSha2DigestSize];
    sha2(messages.message().data(), length, digest);
    EXPECT_EQ(hex_of(digest, kSha2DigestSize), line.substr(0, 64)) << "length " << length;
  }
}

TEST(CryptoDeathTest, BadArgumentsStop) {
  const uint8_t key[32] = {};
  uint8_t buffer[32] = {};
  EXPECT_DEATH(twofish_ecb_encrypt(buffer, buffer, 24, key, 128), "size % TWOFISH_BLOCK_SIZE == 0");
  EXPECT_DEATH(twofish_ecb_encrypt(buffer, buffer, 32, key, 100),
               "keylen == 128 \\|\\| keylen == 192 \\|\\| keylen == 256");
  // A direct call with a key longer than 256 bits wrote past the 32-byte key.
  TwofishContext context;
  const uint8_t long_key[64] = {};
  EXPECT_DEATH(twofish_set_encrypt_key(&context, long_key, 264),
               "\\(keylen <= 256\\), function twofish_set_encrypt_key");
  EXPECT_DEATH(twofish_set_encrypt_key(&context, long_key, 512), "keylen <= 256");
  // Up to 256 bits it goes on; an odd length takes the 128-bit key's chain.
  EXPECT_EQ(twofish_set_encrypt_key(&context, long_key, 256), 1);
  EXPECT_EQ(twofish_set_encrypt_key(&context, long_key, 100), 1);
  EXPECT_DEATH(sha1(nullptr, 0, buffer), "\\(data\\), function sha1_update");
  EXPECT_DEATH(sha1(buffer, 0, nullptr), "\\(digest\\), function sha1_final");
  EXPECT_DEATH(sha2(nullptr, 0, buffer), "\\(data\\), function sha2_update");
  EXPECT_DEATH(sha2(buffer, 0, nullptr), "\\(digest\\), function sha2_final");
}

TEST(CryptoDeathTest, AFormThisProcessorCannotRunStops) {
  // The ARMv8 forms are never chosen on x86_64 (and the x86 ones never on
  // AArch64); asking for one stops instead of running something else.
  const uint8_t key[16] = {};
  uint8_t buffer[32] = {};
#if defined(__aarch64__)
  const CryptoForm foreign = CryptoForm::kX86;
#else
  const CryptoForm foreign = CryptoForm::kArmv8;
#endif
  EXPECT_DEATH(aes_ecb_encrypt_in(foreign, buffer, buffer, 32, key), "processor_forms\\(\\).aes");
  EXPECT_DEATH(sha1_in(foreign, buffer, 32, buffer), "processor_forms\\(\\).sha1");
}

}  // namespace
