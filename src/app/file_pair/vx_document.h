#ifndef APP_FILE_PAIR_VX_DOCUMENT_H_
#define APP_FILE_PAIR_VX_DOCUMENT_H_

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/ref_ptr.h"
#include "corvalane/document/document.h"
#include "corvalane/document/result_store.h"

namespace app {

// One saved or unsaved result of a run: the result Document and its stored
// form, the file pair in the folder of its kind:
//   <name>.cv3i  the record: {"Title": ..., "CreatedAt": seconds, "Score": ...}
//   <name>.cv3   the data: the document's JSON
// written and read through the core's ResultStore.
// A loaded package keeps the JSON text and parses it only when the document
// is first asked for; the text is dropped then so it is never held twice.
//
// Used on the main loop, except that a run operation makes the object on its
// own thread and an export may read document() on another; document() and
// set_document() take the object's lock, so the lazy parse happens once.
class VXDocument {
 public:
  enum class SaveOperation { kForCreating, kForOverwriting };

  virtual ~VXDocument();
  VXDocument(const VXDocument&) = delete;
  VXDocument& operator=(const VXDocument&) = delete;

  // The package file; empty for an object that has no place on disk.
  const std::string& file_path() const { return file_path_; }
  // The data file beside it: the package path with "cv3" for "cv3i".
  std::string data_file_path() const;

  // The result; parsed from the loaded JSON on first use, null when there
  // is none or the text does not make one. The object keeps its reference.
  Document* document();
  // Takes a reference of its own to `document` and drops the old one.
  void set_document(Document* document);
  // The loaded JSON not yet parsed (empty once parsed or for a new object).
  std::string document_data() const;

  const std::optional<std::string>& title() const { return title_; }
  void set_title(std::optional<std::string> title) { title_ = std::move(title); }
  // Seconds since 1970.
  double created_at() const { return created_at_; }
  void set_created_at(double seconds) { created_at_ = seconds; }

  // The result page in the tablet layout (a browser window), or in the
  // layout given (the phone one for a narrow page).
  std::string result_html_string() { return result_html_string(kHTMLTablet); }
  virtual std::string result_html_string(HTMLType layout);
  std::string email_summary();
  std::string file_data();
  std::string suggest_filename();
  // The machine's model the result names; empty when it names none.
  std::string model();

  // Writes the pair, the data file first. kForCreating never replaces a
  // result: a taken name gets " (2)" and so on, and file_path() follows.
  // kForOverwriting replaces both files atomically. False with *error when
  // either file could not be written (creating leaves no file behind).
  [[nodiscard]] bool save(SaveOperation operation, std::string* error);
  // The record as it stands now (what save() writes beside the data).
  virtual ResultRecord record() const;
  // Sets the title and writes it to the saved record (the data file stays);
  // a result never saved only takes the title. False with *error when the
  // record could not be written, or the pair is gone (it is not made again).
  [[nodiscard]] bool rename(const std::string& title, std::string* error);
  // Adds a finished upload's addresses to the result, and to its saved pair
  // as the pair is now: its record (a title changed meanwhile in another
  // tab) stays, and a pair deleted meanwhile is not written again (the
  // addresses are then dropped, which is no failure). An unsaved result
  // stays unsaved. False with *error when the pair could not be written.
  [[nodiscard]] bool record_upload(const std::string& url,
                                   const std::string& claim_url,
                                   std::string* error);
  // Reads the package and the data file's text. False with *error when
  // either cannot be read; the object then has no document.
  [[nodiscard]] bool read(std::string* error);
  // Reads the package alone (what a list shows), never the data file.
  // False with *error when it cannot be read.
  [[nodiscard]] bool read_record(std::string* error);

  // The folder of the result folders: $XDG_DATA_HOME/corvalane (as the
  // commands use); empty when no home is known.
  static std::string results_root();

  // The store of the folder the pair lies in, and the pair's name there
  // (empty for an object that has no place on disk).
  ResultStore store() const;
  std::string result_name() const;

  // Where a save elsewhere (a growing result's) put the pair.
  void set_file_path(std::string file_path) { file_path_ = std::move(file_path); }

 protected:
  explicit VXDocument(std::string file_path);

  // Takes the members of a record read from disk.
  virtual void load_record(const ResultRecord& record);

 private:
  std::string file_path_;
  std::optional<std::string> title_;
  double created_at_ = 0.0;

  mutable std::mutex lock_;
  RefPtr<Document> document_;  // Guarded by lock_.
  std::string document_data_;  // Guarded by lock_.
  bool has_data_ = false;      // Guarded by lock_.
};

// A processor benchmark result in "Processor Benchmarks", named by the
// document's suggested file name ("/" and NUL replaced), with its score.
class VXBenchmarkDocument : public VXDocument {
 public:
  // The object for a new result (nothing on disk yet).
  explicit VXBenchmarkDocument(Document* document);
  // The object of a saved package file, to read().
  static std::unique_ptr<VXBenchmarkDocument> from_file(const std::string& file_path);

  const std::string& score() const { return score_; }
  std::string compare_single_core_html_string();
  std::string compare_multi_core_html_string();

  ResultRecord record() const override;

 protected:
  void load_record(const ResultRecord& record) override;

 private:
  explicit VXBenchmarkDocument(std::string file_path);
  std::string score_;
};

// A battery run's result in "Battery Benchmarks", named by the start of the
// run in whole seconds ("%0.0f": 1700000000.6 -> "1700000001").
class VXBatteryDocument : public VXDocument {
 public:
  // Named by `now` (seconds since 1970), which is also its creation time.
  explicit VXBatteryDocument(double now);
  static std::unique_ptr<VXBatteryDocument> from_file(const std::string& file_path);
  // Empty text when there is no document.
  using VXDocument::result_html_string;
  std::string result_html_string(HTMLType layout) override;

 private:
  explicit VXBatteryDocument(std::string file_path);
};

// A thermal run's result in "Thermal Benchmarks", named like a battery one.
class VXThermalDocument : public VXDocument {
 public:
  explicit VXThermalDocument(double now);
  static std::unique_ptr<VXThermalDocument> from_file(const std::string& file_path);

 private:
  explicit VXThermalDocument(std::string file_path);
};

// The base name of a battery or thermal pair: "%0.0f" of the seconds.
std::string timestamp_base_name(double seconds);

}  // namespace app

#endif  // APP_FILE_PAIR_VX_DOCUMENT_H_
