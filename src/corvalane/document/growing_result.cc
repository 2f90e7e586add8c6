#include "corvalane/document/growing_result.h"

#include <utility>

#include "platform/atomic_file.h"
#include "platform/named_thread.h"
#include "platform/signals.h"

GrowingResult::GrowingResult(ResultStore store, std::string base_name, ResultRecord record)
    : store_(std::move(store)), base_name_(std::move(base_name)), record_(std::move(record)) {
  // A new thread starts with its creator's signal mask: made while the
  // terminating signals are held back here, the writer never takes one; the
  // command holds them back itself while it finishes and saves. A signal
  // that comes meanwhile is delivered once this scope ends.
  platform::DeferredSignals keep_signals_off_the_writer;
  writer_ = platform::start_thread("result writer", [this] { writer_main(); });
}

GrowingResult::~GrowingResult() {
  finish();
}

void GrowingResult::submit(std::string document_json) {
  std::lock_guard<std::mutex> hold(mutex_);
  waiting_ = std::move(document_json);
  changed_.notify_all();
}

std::string GrowingResult::take_error() {
  std::lock_guard<std::mutex> hold(mutex_);
  return std::exchange(error_, std::string());
}

void GrowingResult::finish() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (writer_.joinable())
    writer_.join();
}

bool GrowingResult::save(const std::string& document_json, std::string* error) {
  return write(document_json, error);
}

void GrowingResult::writer_main() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (true) {
    changed_.wait(hold, [this] { return waiting_.has_value() || stopping_; });
    if (!waiting_)
      return;  // stopping with nothing left to write
    const std::string snapshot = std::move(*waiting_);
    waiting_.reset();
    hold.unlock();
    std::string error;
    const bool saved = write(snapshot, &error);
    hold.lock();
    if (!saved)
      error_ = error;
  }
}

bool GrowingResult::write(const std::string& document_json, std::string* error) {
  if (name_.empty()) {
    base::StatusOr<std::string> name = store_.save_new(base_name_, document_json, record_);
    if (!name.ok()) {
      *error = name.status().message();
      return false;
    }
    name_ = std::move(*name);
    paths_ = store_.paths_of(name_);
    return true;
  }
  const base::Status replaced = store_.replace_document(name_, document_json, record_);
  if (!replaced.ok())
    *error = replaced.message();
  return replaced.ok();
}
