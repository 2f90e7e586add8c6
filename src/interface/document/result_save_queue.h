#ifndef INTERFACE_DOCUMENT_RESULT_SAVE_QUEUE_H_
#define INTERFACE_DOCUMENT_RESULT_SAVE_QUEUE_H_

#include <string>

#include "interface/document/vx_document.h"
#include "platform/operation_queue.h"

namespace app {

// Saves of a result while its run goes on. The result's JSON and record are
// taken when save() is called, on the run's thread between two reports (the
// driver changes the document only on that thread, so the copy is
// consistent), and written in order on one background thread: a later save
// can never be overtaken by an earlier one, and no writer reads the document
// while the driver changes it.
//
// save() from the run's thread; wait() from any thread but the writer's.
class ResultSaveQueue {
 public:
  ResultSaveQueue() = default;
  ResultSaveQueue(const ResultSaveQueue&) = delete;
  ResultSaveQueue& operator=(const ResultSaveQueue&) = delete;
  // Writes what is queued before it returns.
  ~ResultSaveQueue();

  // Snapshots the result (data file and record, both replaced atomically
  // when written). A result without a document is not saved.
  void save(VXDocument& result);
  // Returns once every queued save is written, so a final save that follows
  // cannot be overwritten by an older snapshot.
  void wait();

 private:
  platform::OperationQueue queue_{platform::OperationQueue::kSerial};
};

}  // namespace app

#endif  // INTERFACE_DOCUMENT_RESULT_SAVE_QUEUE_H_
