#ifndef CORVALANE_DOCUMENT_GROWING_RESULT_H_
#define CORVALANE_DOCUMENT_GROWING_RESULT_H_

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "corvalane/document/result_store.h"

// Keeps the saved pair of a result that is still growing (a battery run
// saves after every report, so a run cut short keeps its reports). The
// first save claims a name the way every result does, never replacing
// another ("<base>.cv3" or "<base> (2).cv3" ...); every later save replaces
// that pair's data file atomically (the record does not change, unless it is
// gone with its folder: then folder and record are made again), so the file
// always holds one whole snapshot.
//
// Saves happen in order on the one writer thread this object owns; the run
// hands over snapshots taken on its own thread and does not wait for the
// disk. A snapshot still waiting when a newer one comes is dropped: each
// holds the whole result. There is never more than one writer of the pair.
//
// submit() may be called from any thread; the others belong to the thread
// that made the object. The writer thread never takes a terminating signal,
// so a thread that holds them back (platform::DeferredSignals) while it
// calls finish() and save() holds them back from the whole process.
class GrowingResult {
 public:
  // The first save goes to `store` as a new result named after `base_name`,
  // with `record`.
  GrowingResult(ResultStore store, std::string base_name, ResultRecord record);
  GrowingResult(const GrowingResult&) = delete;
  GrowingResult& operator=(const GrowingResult&) = delete;
  // Calls finish().
  ~GrowingResult();

  // Queues the document's JSON for saving and returns at once.
  void submit(std::string document_json);
  // The reason the last background save failed, once; "" when none did.
  // A failed save is tried again with the next snapshot.
  std::string take_error();

  // Writes the snapshot still waiting, then stops the writer thread. After
  // it the calling thread is the one writer.
  void finish();
  // Saves on the calling thread, after finish(): the final state of the
  // result. False with *error set.
  [[nodiscard]] bool save(const std::string& document_json, std::string* error);

  // Where the pair went; empty until a save succeeded.
  const SavedResultPaths& paths() const { return paths_; }
  const std::string& name() const { return name_; }
  // The store and the record the pair is saved with.
  const ResultStore& store() const { return store_; }
  const ResultRecord& record() const { return record_; }

 private:
  void writer_main();
  bool write(const std::string& document_json, std::string* error);

  const ResultStore store_;
  const std::string base_name_;
  const ResultRecord record_;
  std::string name_;        // Written by the one writer at a time.
  SavedResultPaths paths_;  // Written by the one writer at a time.

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> waiting_;  // Guarded by mutex_.
  std::string error_;                   // Guarded by mutex_.
  bool stopping_ = false;               // Guarded by mutex_.
  std::thread writer_;
};

#endif  // CORVALANE_DOCUMENT_GROWING_RESULT_H_
