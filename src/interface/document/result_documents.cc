/*
 * Reads and writes saved results as two files with jansson: a JSON record with the title, creation
 * time and, for processor results, a score, and a data file with the result Document's JSON. read
 * loads the record and keeps the data file's text unparsed; document() parses it on first use and
 * drops the text. save writes the data file and then the record, each atomically. Subclasses
 * extend the record through record_json and read_record_extra.
 */
#include "interface/document/result_documents.h"

#include <jansson.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace app {

const char kProcessorBenchmarksFolder[] = "Processor Benchmarks";
const char kBatteryBenchmarksFolder[] = "Battery Benchmarks";
const char kThermalBenchmarksFolder[] = "Thermal Benchmarks";

namespace {

using JsonPtr = std::unique_ptr<json_t, decltype(&json_decref)>;

// nullopt when the file cannot be opened or reading sets the bad bit; an empty file gives an empty
// string.
std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::string dump_record(json_t* record) {
  std::unique_ptr<char, decltype(&free)> text(
      json_dumps(record, JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(17)), &free);
  // "{}" when dumping fails, so the caller always has an object to write.
  return text ? std::string(text.get()) : std::string("{}");
}

JsonPtr base_record(const std::optional<std::string>& title, double created_at) {
  JsonPtr record(json_object(), &json_decref);
  // A missing title is written as JSON null; the length is passed explicitly, so the whole
  // std::string is kept.
  json_object_set_new(record.get(), "Title",
                      title ? json_stringn(title->data(), title->size()) : json_null());
  json_object_set_new(record.get(), "CreatedAt", json_real(created_at));
  return record;
}

}  // namespace

VXDocument::VXDocument(std::string file_path) : file_path_(std::move(file_path)) {}

VXDocument::~VXDocument() {
  if (document_) document_->release();
}

// "/a/b/123.cv3i" gives "/a/b/123.cv3". In "/a.b/name" the dot lies before the last slash, so
// ".cv3" is appended: "/a.b/name.cv3".
std::string VXDocument::data_file_path() const {
  size_t slash = file_path_.rfind('/');
  size_t dot = file_path_.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file_path_ + ".cv3";
  return file_path_.substr(0, dot) + ".cv3";
}

Document* VXDocument::document() {
  if (document_) return document_;
  if (!document_data_) return nullptr;
  // The text is dropped whether or not creation succeeded, so a failed parse returns null on every
  // later call.
  document_ = Document::create(*document_data_);
  document_data_.reset();
  return document_;
}

void VXDocument::set_document(Document* document) {
  // Retaining before releasing keeps the object alive when the same document is set again.
  if (document) document->retain();
  if (document_) document_->release();
  document_ = document;
  document_data_.reset();
}

std::string VXDocument::record_json() const { return dump_record(base_record(title_, created_at_).get()); }

bool VXDocument::read(std::string* error) {
  std::optional<std::string> record_text = read_whole_file(file_path_);
  if (!record_text) {
    *error = "cannot read " + file_path_;
    return false;
  }
  json_error_t json_error;
  JsonPtr record(json_loads(record_text->c_str(), 0, &json_error), &json_decref);
  if (!record || !json_is_object(record.get())) {
    *error = "not a result record: " + file_path_;
    return false;
  }
  json_t* title = json_object_get(record.get(), "Title");
  // A non-string or missing Title gives nullopt, and a missing CreatedAt gives 0.
  title_ = json_is_string(title) ? std::optional<std::string>(std::string(json_string_value(title), json_string_length(title)))
                                 : std::nullopt;
  json_t* created = json_object_get(record.get(), "CreatedAt");
  created_at_ = json_is_number(created) ? json_number_value(created) : 0.0;
  // The record fields are updated before the data file is read, so they stay changed even when the
  // data file then fails.
  read_record_extra(record.get());
  document_data_ = read_whole_file(data_file_path());
  if (!document_data_) {
    *error = "cannot read " + data_file_path();
    return false;
  }
  return true;
}

bool VXDocument::save(std::string* error) {
  Document* result = document();
  if (!result) {
    *error = "no result to save";
    return false;
  }
  // The && stops after a failed data write, so the record is written only once its data file is in
  // place.
  return platform::write_file_atomically(data_file_path(), result->json(), error) &&
         platform::write_file_atomically(file_path_, record_json(), error);
}

std::string VXBenchmarkDocument::record_json() const {
  JsonPtr record = base_record(title(), created_at());
  json_object_set_new(record.get(), "Score", json_stringn(score_.data(), score_.size()));
  return dump_record(record.get());
}

void VXBenchmarkDocument::read_record_extra(void* record) {
  json_t* score = json_object_get(static_cast<json_t*>(record), "Score");
  // A missing or non-string Score gives an empty string.
  score_ = json_is_string(score) ? std::string(json_string_value(score), json_string_length(score)) : std::string();
}

std::string endurance_result_path(const std::string& folder, double seconds_since_1970) {
  char name[64];
  // "%0.0f" rounds to whole seconds: 1425546420.6 gives "1425546421.cv3i".
  std::snprintf(name, sizeof(name), "%0.0f.cv3i", seconds_since_1970);
  return folder + "/" + name;
}

}  // namespace app
