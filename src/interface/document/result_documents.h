#ifndef INTERFACE_DOCUMENT_RESULT_DOCUMENTS_H_
#define INTERFACE_DOCUMENT_RESULT_DOCUMENTS_H_

#include <memory>
#include <optional>
#include <string>

#include "corvalane/document/document.h"

namespace app {

extern const char kProcessorBenchmarksFolder[];  // "Processor Benchmarks"
extern const char kBatteryBenchmarksFolder[];    // "Battery Benchmarks"
extern const char kThermalBenchmarksFolder[];    // "Thermal Benchmarks"

// A saved result: the record "<name>.cv3i" (a one-line JSON object with
// "Title", "CreatedAt" and, for processor results, "Score") and beside it the
// data file "<name>.cv3" with the result document's JSON. The object wraps
// one result Document, made from the data file's text on first use.
//
// One thread at a time.
class VXDocument {
 public:
  // `file_path` is the record's path.
  explicit VXDocument(std::string file_path);
  VXDocument(const VXDocument&) = delete;
  VXDocument& operator=(const VXDocument&) = delete;
  virtual ~VXDocument();

  const std::string& file_path() const { return file_path_; }
  // The record's path with its extension replaced by "cv3".
  std::string data_file_path() const;

  const std::optional<std::string>& title() const { return title_; }
  void set_title(std::optional<std::string> title) { title_ = std::move(title); }
  // Seconds since 1970.
  double created_at() const { return created_at_; }
  void set_created_at(double seconds) { created_at_ = seconds; }

  // The result; made from the data file's text on first use; null when
  // there is none or the text is no document.
  Document* document();
  // Takes one reference of its own; releases the previous document.
  void set_document(Document* document);

  // The record's one line of JSON.
  virtual std::string record_json() const;
  // Reads the record and the data file's text (not parsed yet). False with
  // *error when either cannot be read or the record is not a JSON object.
  [[nodiscard]] bool read(std::string* error);
  // Writes the data file, then the record, each atomically, replacing what
  // was there. Needs a document.
  [[nodiscard]] bool save(std::string* error);

 protected:
  virtual void read_record_extra(void* record) {}

 private:
  std::string file_path_;
  std::optional<std::string> title_;
  double created_at_ = 0.0;
  std::optional<std::string> document_data_;
  Document* document_ = nullptr;  // one reference owned
};

class VXBenchmarkDocument : public VXDocument {
 public:
  using VXDocument::VXDocument;
  const std::string& score() const { return score_; }
  void set_score(std::string score) { score_ = std::move(score); }
  std::string record_json() const override;

 protected:
  void read_record_extra(void* record) override;

 private:
  std::string score_;
};

// Battery and thermal results are named by the start of their run:
// "<seconds since 1970, rounded>.cv3i" in their kind's folder.
std::string endurance_result_path(const std::string& folder, double seconds_since_1970);

class VXBatteryDocument : public VXDocument {
 public:
  using VXDocument::VXDocument;
};

class VXThermalDocument : public VXDocument {
 public:
  using VXDocument::VXDocument;
};

}  // namespace app

#endif  // INTERFACE_DOCUMENT_RESULT_DOCUMENTS_H_
