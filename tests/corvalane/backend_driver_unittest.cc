/*
 * Checks the backend message wire format and the driver that consumes it. Each message serializes
 * to a big-endian 32-bit payload size, a 32-bit type, then its fields, with strings written as a
 * 32-bit length followed by raw bytes. Deserialization must refuse any message whose header, type
 * or field lengths disagree with its bytes. The driver's listener decodes received messages,
 * forwards progress, error and stress-progress messages to an optional output delegate, and keeps
 * the latest benchmark and stress result documents. The last tests resolve backend programs beside
 * the test binary and probe them by exit status.
 */
#include "corvalane/backend_driver.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/path_service.h"
#include "base/ref_ptr.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/stress_document.h"
#include "support/hex.h"
#include "support/read_file.h"

namespace {

// Renders a serialized message's bytes as hex, so the expectations below can spell out every byte
// as a literal.
std::string hex_of_message(const Message& message) {
  return test::hex_of(static_cast<const uint8_t*>(message.data()), message.size());
}

// A received message over the bytes of `hex`, which must outlive it.
struct Received {
  explicit Received(std::string_view hex)
      : bytes(test::bytes_from_hex(hex)), message(bytes.data(), bytes.size()) {}
  // Declared before message, so it is built first: message's initializer reads bytes.data() and
  // bytes.size(), which would read a vector not yet constructed if the order were swapped.
  std::vector<uint8_t> bytes;
  Message message;
};

TEST(BackendMessagesTest, WritesTheWireFormat) {
  ProgressMessage progress;
  progress.text = "text";
  progress.value = 42;
  // The size field counts the bytes after the type. Here that is 4 for the string length, 4 for
  // "text" and 4 for the value, 0x0c in all; type 2 marks a progress message.
  EXPECT_EQ(hex_of_message(*progress.serialize_message()),
            "0000000c"
            "00000002"
            "00000004"
            "74657874"
            "0000002a");

  ErrorMessage error;
  error.title = "T";
  // Type 1 holds two strings. Title "T" takes 4 + 1 bytes and the unset body only its zero length,
  // so the size is 9.
  EXPECT_EQ(hex_of_message(*error.serialize_message()),
            "00000009"
            "00000001"
            "00000001"
            "54"
            "00000000");

  StressProgressMessage stress;
  stress.first = 1;
  stress.second = 2;
  stress.third = 3;
  stress.fourth = 0x01020304;
  stress.fifth = 0xffffffff;
  // Five 32-bit fields give 20 (0x14) bytes under type 3, and 0xffffffff comes out with every bit
  // kept.
  EXPECT_EQ(hex_of_message(*stress.serialize_message()),
            "00000014"
            "00000003"
            "00000001"
            "00000002"
            "00000003"
            "01020304"
            "ffffffff");

  BenchmarkMessage benchmark;
  benchmark.document = "{}";
  // Type 4 carries the document as one string: 4 bytes of length plus 2 for "{}".
  EXPECT_EQ(hex_of_message(*benchmark.serialize_message()),
            "00000006"
            "00000004"
            "00000002"
            "7b7d");
  StressMessage stress_result;
  // A default stress result (type 5) still writes its empty document as a zero length, so the size
  // is 4, not 0.
  EXPECT_EQ(hex_of_message(*stress_result.serialize_message()),
            "00000004"
            "00000005"
            "00000000");
}

TEST(BackendMessagesTest, ReadsTheWireFormat) {
  const Received received(
      "0000000c"
      "00000002"
      "00000004"
      "74657874"
      "0000002a");
  ProgressMessage progress;
  // Reading back the progress bytes written above recovers both fields.
  ASSERT_TRUE(progress.deserialize_message(received.message));
  EXPECT_EQ(progress.text, "text");
  EXPECT_EQ(progress.value, 42u);

  StressProgressMessage stress;
  stress.fifth = 77;
  // A round trip through serialize_message: fields never set come back as 0, and the one that was
  // set keeps its value.
  const std::unique_ptr<Message> written = stress.serialize_message();
  StressProgressMessage read;
  ASSERT_TRUE(read.deserialize_message(*written));
  EXPECT_EQ(read.fifth, 77u);
  EXPECT_EQ(read.first, 0u);
}

// A message whose header disagrees with the bytes it carries is not trusted.
TEST(BackendMessagesTest, RejectsMessagesThatDisagreeWithTheirHeader) {
  const struct {
    const char* name;
    const char* hex;
  } kCases[] = {
      {"payload shorter than its size",
       "0000000c"
       "00000002"
       "00000004"
       "74657874"
       "0000"},
      {"bytes after the last field",
       "00000010"
       "00000002"
       "00000004"
       "74657874"
       "0000002a"
       "00000000"},
      {"string longer than the payload",
       "0000000c"
       "00000002"
       "00000009"
       "74657874"
       "0000002a"},
      {"value missing",
       "00000008"
       "00000002"
       "00000004"
       "74657874"},
      {"another type",
       "0000000c"
       "00000001"
       "00000004"
       "74657874"
       "0000002a"},
      {"no header", "000000"},
  };
  // The same ProgressMessage reader must refuse every row. The rows are a 12-byte size over 10
  // bytes, a 16-byte size whose last 4 bytes no field claims, a string length of 9 inside a
  // 12-byte payload, a size that ends before the value, type 1 instead of 2, and 3 bytes where 8
  // of header are needed.
  for (const auto& row : kCases) {
    const Received received(row.hex);
    ProgressMessage progress;
    EXPECT_FALSE(progress.deserialize_message(received.message)) << row.name;
  }
}

// Records each delegate call as one string in arrival order, so a test can compare which messages
// got through and in what sequence.
class RecordingOutputDelegate : public BackendDriver::OutputDelegate {
 public:
  void on_progress_message(const ProgressMessage& message) override {
    calls.push_back("progress " + message.text + " " + std::to_string(message.value));
  }
  void on_error_message(const ErrorMessage& message) override {
    calls.push_back("error " + message.title + ": " + message.body);
  }
  void on_stress_progress_message(const StressProgressMessage& message) override {
    calls.push_back("stress " + std::to_string(message.first) + " " +
                    std::to_string(message.fifth));
  }
  std::vector<std::string> calls;
};

TEST(BackendDriverTest, ListenerHandsMessagesToTheDelegate) {
  RecordingOutputDelegate delegate;
  BackendDriver driver(&delegate);
  BackendDriver::Listener& listener = driver.listener();

  ErrorMessage error;
  error.title = "Backend";
  error.body = "out of memory";
  ProgressMessage progress;
  progress.text = "AES";
  progress.value = 3;
  StressProgressMessage stress;
  stress.first = 1;
  stress.fifth = 5;
  // Each message is serialized and delivered as the backend would send it; the recorded calls must
  // keep this order.
  for (const MessageBase* message :
       std::initializer_list<const MessageBase*>{&error, &progress, &stress}) {
    listener.on_message_received(message->serialize_message().get());
  }
  // Dropped: a truncated progress message, types 0 and 6.
  Received truncated(
      "0000000c"
      "00000002"
      "00000004"
      "74657874");
  listener.on_message_received(&truncated.message);
  // Messages built with types 0 and 6, which lie outside the types 1 to 5 the serializers write
  // above.
  Message type0(0), type6(6);
  listener.on_message_received(&type0);
  listener.on_message_received(&type6);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"error Backend: out of memory",
                                                      "progress AES 3", "stress 1 5"}));

  // With a null delegate the listener must still accept a valid message; getting past this line
  // without a crash is the check.
  BackendDriver silent(nullptr);
  silent.listener().on_message_received(progress.serialize_message().get());
}

TEST(BackendDriverTest, ListenerKeepsTheLatestResultDocuments) {
  BackendDriver driver(nullptr);
  BackendDriver::Listener& listener = driver.listener();

  BenchmarkMessage benchmark;
  benchmark.document = test::read_file(std::string(CORVALANE_SOURCE_DIR) +
                                       "/tests/corvalane/document/data/benchmark.cv3");
  // Parsed straight from the same text, to compare its score with the document the listener kept.
  RefPtr<Document> expected = adopt_ref(Document::create(benchmark.document));
  listener.on_message_received(benchmark.serialize_message().get());
  ASSERT_NE(listener.benchmark_document(), nullptr);
  EXPECT_EQ(listener.benchmark_document()->score(), expected->score());
  // A second result replaces the first; one that does not parse is dropped.
  BenchmarkDocument* first = listener.benchmark_document();
  listener.on_message_received(benchmark.serialize_message().get());
  EXPECT_NE(listener.benchmark_document(), first);
  BenchmarkDocument* second = listener.benchmark_document();
  BenchmarkMessage broken;
  broken.document = "{not json";
  // Text that does not parse must leave the previous document in place, so the pointer still
  // equals second.
  listener.on_message_received(broken.serialize_message().get());
  EXPECT_EQ(listener.benchmark_document(), second);

  // A stress result travels as its document's JSON; the listener rebuilds it, and the document
  // type must survive the trip.
  RefPtr<Document> stress_result = adopt_ref(Document::create_by_type(kStressDocument));
  StressMessage stress;
  stress.document = stress_result->json();
  listener.on_message_received(stress.serialize_message().get());
  ASSERT_NE(listener.stress_document(), nullptr);
  EXPECT_EQ(listener.stress_document()->type, kStressDocument);
}

TEST(BackendDriverTest, NamesTheArchitectures) {
  EXPECT_EQ(get_external_architecture("x86_64"), "x86 (64-bit)");
  EXPECT_EQ(get_external_architecture("x86_32"), "x86 (32-bit)");
  // Matching is exact: another architecture, a different case, a trailing space or an empty string
  // each yield an empty name.
  for (const char* other : {"arm64", "X86_64", "x86_64 ", ""}) {
    EXPECT_EQ(get_external_architecture(other), "") << other;
  }
}

// The stand-in backends corvalane_probe_{ok,fails,killed} are built beside
// this test program.
TEST(BackendDriverTest, ProbesTheBackend) {
  // A backend name resolves to "corvalane_" plus the name, in the test executable's directory; a
  // name with no such file resolves to an empty string.
  const std::string beside = PathService::get(kPathExecutableDirectory).value();
  EXPECT_EQ(BackendDriver::get_backend_path("probe_ok"), beside + "/corvalane_probe_ok");
  EXPECT_EQ(BackendDriver::get_backend_path("probe_missing"), "");

  EXPECT_TRUE(BackendDriver::test_backend("probe_ok"));
  EXPECT_FALSE(BackendDriver::test_backend("probe_fails"));
  EXPECT_FALSE(BackendDriver::test_backend("probe_killed"));
  EXPECT_FALSE(BackendDriver::test_backend("probe_missing"));
  // A program that cannot be run exits 127 in the child.
  EXPECT_FALSE(BackendDriver::test_backend_at(beside + "/corvalane_probe_missing"));
  // An empty path must also be refused.
  EXPECT_FALSE(BackendDriver::test_backend_at(""));
}

}  // namespace
