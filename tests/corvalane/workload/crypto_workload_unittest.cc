// The cipher and hash workloads as the benchmark runs them, and the kernels
// against an independent implementation (the openssl command).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corvalane/workload/aes.h"
#include "corvalane/workload/aes_workload.h"
#include "corvalane/workload/metadata.h"
#include "corvalane/workload/sha.h"
#include "corvalane/workload/sha_workload.h"
#include "corvalane/workload/twofish.h"
#include "corvalane/workload/twofish_workload.h"
#include "support/command_output.h"
#include "support/hex.h"
#include "support/scoped_temp_dir.h"

namespace {

using test::hex_of;

std::unique_ptr<Workload> make(WorkloadType id, uint32_t size_class, bool multithreaded,
                               uint32_t threads, WorkloadOptions* options,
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
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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

TEST(CryptoWorkloadTest, AesRunMatchesOpenssl) {
  // Every thread encrypts the whole input (0, 1, ..., 255, 0, ...) with the
  // workload key; openssl encrypts the same bytes.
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
  const std::string command = "openssl enc -aes-128-ecb -nopad -K " +
                              hex_of(CipherWorkload::kKey, sizeof(CipherWorkload::kKey)) +
                              " -in " + (dir.path() / "in").string() + " -out " +
                              (dir.path() / "out").string() + " && echo done";
  ASSERT_EQ(test::command_output(command), "done");
  const std::vector<uint8_t> expected = read_file(dir.path() / "out");
  ASSERT_EQ(expected.size(), aes->size());
  for (int tid = 0; tid < 2; ++tid) {
    EXPECT_EQ(std::memcmp(aes->output(tid), expected.data(), expected.size()), 0) << tid;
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

TEST(CryptoWorkloadTest, HashRunsMatchOpenssl) {
  // The message is size bytes of "g"; openssl hashes the same stream.
  struct Row {
    WorkloadType id;
    const char* algorithm;
    size_t digest_size;
  };
  for (const Row& row : {Row{kWorkloadSHA1, "sha1", 20}, Row{kWorkloadSHA2, "sha256", 32}}) {
    WorkloadOptions options;
    WorkloadParameters params;
    std::unique_ptr<Workload> workload = make(row.id, 0, true, 2, &options, &params);
    auto* hash = static_cast<HashWorkload*>(workload.get());
    hash->run();
    const std::string expected =
        test::command_output("head -c " + std::to_string(hash->size()) +
                             " /dev/zero | tr '\\0' g | openssl dgst -" + row.algorithm + " -r");
    ASSERT_GE(expected.size(), 2 * row.digest_size) << row.algorithm;
    for (int tid = 0; tid < 2; ++tid) {
      EXPECT_EQ(hex_of(hash->digest(tid), row.digest_size), expected.substr(0, 2 * row.digest_size))
          << row.algorithm << " tid " << tid;
    }
  }
}

TEST(ShaTest, EveryShortLengthMatchesOpenssl) {
  // Lengths 0 to 200 cover every padding case three times over.
  test::ScopedTempDir dir("sha");
  std::vector<uint8_t> message(200);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 37 + 11);
  std::string files;
  for (size_t length = 0; length <= message.size(); ++length) {
    const std::filesystem::path path = dir.path() / std::to_string(length);
    write_file(path, message.data(), length);
    files += " " + path.string();
  }
  for (const char* algorithm : {"sha1", "sha256"}) {
    std::istringstream lines(test::command_output(std::string("openssl dgst -") + algorithm +
                                                  " -r" + files));
    std::string line;
    for (uint32_t length = 0; length <= message.size(); ++length) {
      ASSERT_TRUE(std::getline(lines, line)) << algorithm << " length " << length;
      uint8_t digest[kSha2DigestSize];
      size_t digest_size;
      if (std::string(algorithm) == "sha1") {
        sha1(message.data(), length, digest);
        digest_size = kSha1DigestSize;
      } else {
        sha2(message.data(), length, digest);
        digest_size = kSha2DigestSize;
      }
      EXPECT_EQ(hex_of(digest, digest_size), line.substr(0, 2 * digest_size))
          << algorithm << " length " << length;
    }
  }
}

TEST(CryptoDeathTest, BadArgumentsStop) {
  const uint8_t key[32] = {};
  uint8_t buffer[32] = {};
  EXPECT_DEATH(twofish_ecb_encrypt(buffer, buffer, 24, key, 128),
               "size % TWOFISH_BLOCK_SIZE == 0");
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

}  // namespace
