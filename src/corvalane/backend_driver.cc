/*
 * Finds a backend executable, runs it in test mode, and decodes the messages a backend sends.
 * get_backend_path searches two directories. test_backend_at runs the program it is given with two
 * test switches and judges it by exit status alone. The listener turns each Message into a typed
 * message by its type. Progress and errors go to the output delegate. Benchmark and stress results
 * are parsed by keep_document into documents the listener keeps.
 */
#include "corvalane/backend_driver.h"

#include <utility>

#include "base/file_path.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/stress_document.h"

namespace {

struct Architecture {
  const char* id;
  const char* name;
};

// Searched by id in get_external_architecture; the match is exact, so an id not listed maps to an
// empty name.
constexpr Architecture kArchitectures[] = {
    {"x86_32", "x86 (32-bit)"},
    {"x86_64", "x86 (64-bit)"},
};

// Decodes a result document into *kept, releasing what was kept before; a
// document that does not parse is dropped.
template <typename DocumentClass, typename MessageClass>
void keep_document(const Message& message, RefPtr<DocumentClass>* kept) {
  MessageClass decoded;
  if (!decoded.deserialize_message(message))
    return;
  // adopt_ref takes the one reference that new returns, so a document that fails to parse goes
  // away with this RefPtr.
  RefPtr<DocumentClass> document = adopt_ref(new DocumentClass());
  if (!document->parse_document(decoded.document))
    return;
  // Only a parsed document gets system information and replaces *kept; assigning over *kept drops
  // the earlier document's reference.
  document->update_sysinfo();
  *kept = std::move(document);
}

}  // namespace

std::string get_external_architecture(const std::string& architecture) {
  for (const Architecture& row : kArchitectures) {
    if (architecture == row.id)
      return row.name;
  }
  return std::string();
}

BackendDriver::Listener::Listener(OutputDelegate* output_delegate)
    : output_delegate_(output_delegate) {}

BackendDriver::Listener::~Listener() = default;

void BackendDriver::Listener::on_message_received(Message* message) {
  switch (message->message_type()) {
    case kErrorMessage: {
      ErrorMessage decoded;
      // With a null delegate the message is still decoded, then dropped.
      if (decoded.deserialize_message(*message) && output_delegate_) {
        output_delegate_->on_error_message(decoded);
      }
      break;
    }
    case kProgressMessage: {
      ProgressMessage decoded;
      if (decoded.deserialize_message(*message) && output_delegate_) {
        output_delegate_->on_progress_message(decoded);
      }
      break;
    }
    case kStressProgressMessage: {
      StressProgressMessage decoded;
      if (decoded.deserialize_message(*message) && output_delegate_) {
        output_delegate_->on_stress_progress_message(decoded);
      }
      break;
    }
    case kBenchmarkMessage:
      keep_document<BenchmarkDocument, BenchmarkMessage>(*message, &benchmark_document_);
      break;
    case kStressMessage:
      keep_document<StressDocument, StressMessage>(*message, &stress_document_);
      break;
    default:
      break;
  }
}

BackendDriver::BackendDriver(OutputDelegate* output_delegate)
    : output_delegate_(output_delegate), listener_(output_delegate) {}

BackendDriver::~BackendDriver() {
  if (channel_) {
    channel_->close();
    delete channel_;
  }
}

std::string BackendDriver::get_backend_path(const std::string& architecture) {
  const std::string name = "corvalane_" + architecture;
  // The executable's directory is tried before the resources directory, and the first path that
  // exists wins.
  for (const int key : {kPathExecutableDirectory, kPathResources}) {
    const FilePath path = PathService::get(key).append(name);
    if (path.exists()) {
      CV_LOG(kInfo) << "Found backend at " << path.value();
      return path.value();
    }
    CV_LOG(kInfo) << "Could not find backend at " << path.value();
  }
  return std::string();
}

bool BackendDriver::test_backend(const std::string& architecture) {
  return test_backend_at(get_backend_path(architecture));
}

bool BackendDriver::test_backend_at(const std::string& path) {
  // An empty program name would be searched on $PATH; there is nothing to run.
  if (path.empty())
    return false;
  CommandLine command_line{FilePath(path)};
  command_line.append_switch("--backend");
  command_line.append_switch("--test");
  Process process;
  // A failed launch reports false without waiting.
  if (!process.launch(command_line, nullptr, nullptr))
    return false;
  // Blocks until the backend exits; its exit status alone decides the result.
  process.wait();
  return process.exit_code() == 0;
}
