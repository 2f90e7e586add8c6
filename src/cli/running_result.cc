#include "cli/running_result.h"

#include <utility>

#include "platform/atomic_file.h"
#include "platform/signals.h"

RunningResult::RunningResult(std::string folder, std::string base_name, std::string record_json,
                             NewFileWriter write)
    : folder_(std::move(folder)),
      base_name_(std::move(base_name)),
      record_json_(std::move(record_json)),
      new_file_(std::move(write)) {
  // A new thread starts with its creator's signal mask: made while the
  // terminating signals are held back here, the writer never takes one; the
  // command holds them back itself while it finishes and saves. A signal
  // that comes meanwhile is delivered once this scope ends.
  platform::DeferredSignals keep_signals_off_the_writer;
  writer_ = std::thread([this] { writer_main(); });
}

RunningResult::~RunningResult() { finish(); }

void RunningResult::submit(std::string document_json) {
  std::lock_guard<std::mutex> hold(mutex_);
  waiting_ = std::move(document_json);
  changed_.notify_all();
}

std::string RunningResult::take_error() {
  std::lock_guard<std::mutex> hold(mutex_);
  return std::exchange(error_, std::string());
}

void RunningResult::finish() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (writer_.joinable()) writer_.join();
}

bool RunningResult::save(const std::string& document_json, std::string* error) {
  return write(document_json, error);
}

void RunningResult::writer_main() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (true) {
    changed_.wait(hold, [this] { return waiting_.has_value() || stopping_; });
    if (!waiting_) return;  // stopping with nothing left to write
    const std::string snapshot = std::move(*waiting_);
    waiting_.reset();
    hold.unlock();
    std::string error;
    const bool saved = write(snapshot, &error);
    hold.lock();
    if (!saved) error_ = error;
  }
}

bool RunningResult::write(const std::string& document_json, std::string* error) {
  if (paths_.data_path.empty()) {
    return save_result_pair(folder_, base_name_, document_json, record_json_, &paths_, error, new_file_);
  }
  return platform::write_file_atomically(paths_.data_path, document_json, error);
}
