#include "interface/document/result_save_queue.h"

#include <memory>

#include "base/logging.h"
#include "platform/atomic_file.h"

namespace app {

ResultSaveQueue::~ResultSaveQueue() { queue_.wait_until_all_finished(); }

void ResultSaveQueue::save(VXDocument& result) {
  Document* document = result.document();
  if (!document) return;
  // The data file first: a record never points at an older data file than
  // its own.
  auto snapshot = std::make_shared<std::pair<std::string, std::string>>(document->json(), result.package_text());
  std::string data_path = result.data_file_path();
  std::string record_path = result.file_path();
  queue_.add([snapshot, data_path, record_path] {
    std::string error;
    if (!platform::write_file_atomically(data_path, snapshot->first, &error) ||
        !platform::write_file_atomically(record_path, snapshot->second, &error)) {
      // Not reported: the next report saves again.
      CV_LOG(kError) << "Saving the running result failed: " << error;
      return;
    }
    CV_LOG(kInfo) << "Updated batteryDocument";
  });
}

void ResultSaveQueue::wait() { queue_.wait_until_all_finished(); }

}  // namespace app
