#ifndef CORVALANE_DOCUMENT_DOCUMENT_H_
#define CORVALANE_DOCUMENT_DOCUMENT_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/build_info.h"
#include "base/file_path.h"
#include "corvalane/document/browser_node.h"
#include "corvalane/document/node.h"
#include "corvalane/document/options_node.h"
#include "corvalane/document/platform_node.h"
#include "corvalane/document/system_node.h"
#include "corvalane/workload/workload_types.h"
#include "sysinfo/sysinfo.h"

// The kind of a document, saved as its member "type".
enum DocumentType : int32_t {
  kBenchmarkDocument = 0,
  kStressDocument = 1,
  kWorkloadDocument = 2,
  kSectionDocument = 3,
  kBatteryDocument = 4,
  kThermalDocument = 5,
};

// The page layout asked of Document::html.
enum HTMLType : int32_t {
  kHTMLDesktop = 0,
  kHTMLPhone = 1,
  kHTMLTablet = 2,
};

// The 40 lower-case hexadecimal characters of the SHA-1 digest of `text`.
std::string sha1_hex_digest(const std::string& text);
// The 32 lower-case hexadecimal characters of the MD5 digest of `text`.
std::string md5_hex_digest(const std::string& text);

// The root of every result: what all kinds share (the build that made it,
// the checksum and the genuine flag derived from it, the result-browser
// record, the run options, the build platform, the device's system
// information and the run time), creation by kind and from saved JSON, files,
// and the rendering and score operations the kinds override.
//
// Checksums: each kind's checksum() is a salted digest over chosen fields.
// A new document is genuine with an empty stored checksum; json() stores one
// first when there is none; loading validates the stored one. A document read
// from text never gets a checksum from json(): one that was not genuine when
// read is written with its stored checksum (an empty one stays empty) and
// stays not genuine. Whoever edits
// a document brackets the edit with begin_update() and end_update(): a
// document that matched its checksum gets a fresh one, one that did not keeps
// its old checksum and stays not genuine.
//
// A document and its nodes are used by one thread at a time. Documents are
// reference-counted; release() them.
class Document : public Node {
 public:
  // A new, empty document of the kind (count 1, owned by the caller); null
  // for a number that names no kind.
  static Document* create_by_type(DocumentType type);

  // A document from saved JSON text (count 1), or null with an ERROR record
  // when the text is not JSON or its "type" names no kind. A wrong checksum
  // only marks the document not genuine.
  static Document* create(const std::string& text);

  // Generates the checksum first when none is stored, for a document that
  // was not read from text.
  std::string json() override;
  // An XML declaration line, then the node's XML.
  std::string xml() const override;
  // The kind's fields plus the system-information block: "platform",
  // "platform_mobile", "model", "os" and the rows under "sysinfo", and
  // "model_known" only when the model is known (the page titles name it
  // then).
  mustache::HashMap* mustache_hash_map() const override;
  std::string node_name() const override;

  // Appends one metric node per metric the system-information service
  // reports, ids 1 to 44 in order.
  virtual void gather_sysinfo();
  // Re-measures the metrics, keeping the platform (1) and compiler (2) nodes
  // of the build that made the document.
  virtual void update_sysinfo();
  virtual bool genuine() const;
  // Whether the checksum covers the contents, so that genuine() can tell an
  // edited result. A kind whose checksum is a constant (thermal) cannot be
  // checked: it is shown as such, never as genuine or not genuine.
  virtual bool checksum_covers_contents() const;
  // genuine = (checksum() equals the stored checksum).
  virtual void validate_checksum();
  // Stores checksum(); logs "Assert failed: genuine(). " first when the
  // document is not genuine.
  virtual void generate_checksum();
  virtual void begin_update();
  virtual void end_update();
  // The result-browser record, or null.
  virtual BrowserNode* browser() const;
  // Takes over the caller's reference and releases the previous record.
  virtual void set_browser(BrowserNode* browser);

  // Renderings the kinds provide; "" here.
  virtual std::string csv() const;
  virtual std::string html(HTMLType type) const;
  virtual std::string text(bool html_wrapper, bool summary_first) const;
  virtual std::string text_summary() const;
  virtual std::string email_summary() const;

  // The localised name of the kind.
  virtual std::string suggest_description() const;
  // "<model> <description> - <local time %Y-%m-%d %H:%M:%S>.cv3", at the
  // time of the call.
  virtual std::string suggest_filename() const;

  // Fills this (freshly constructed) document from JSON text and validates
  // the checksum; false with an ERROR record when the text is not JSON.
  [[nodiscard]] virtual bool parse_document(const std::string& text);
  // Reads the whole file, then parse_document(); false when it cannot be read.
  [[nodiscard]] virtual bool load_document(const FilePath& path);
  // Writes json() and one more "\n"; false when the file cannot be written.
  [[nodiscard]] virtual bool save_document(const FilePath& path);

  // Scores of the kinds that have them; here an ERROR record and -1 (0.0).
  virtual int score() const;
  virtual int find_section_score(SectionType section) const;
  virtual int find_maximum_score() const;
  virtual int multicore_score() const;
  virtual double multicore_rate() const;

  // The value text of the first metric node with the id, "" when none.
  std::string find_metric(SystemMetricType id) const;
  // The metric as every form shows it (sysinfo_shown_value over the metric
  // nodes): "unknown" where the machine did not tell. The nodes keep their
  // values.
  std::string shown_metric(SystemMetricType id) const;
  // Takes over the caller's reference and releases the previous node.
  void set_platform(PlatformNode* platform);
  // The checksum text stored in (or loaded into) the document.
  const std::string& stored_checksum() const { return checksum_; }

  // The metrics as text lines for the text reports. Every value, here and in
  // the template map, is shown as shown_metric() gives it.
  std::string text_metrics() const;
  // "<processor> @ <frequency><br />" and the processor, core and thread
  // counts ("unknown" for 0 processors).
  std::string processor_count() const;
  // The size metric's shown text, with " x <count>" when the size is known
  // and the count is 2 or more; "unknown" without the size.
  std::string cache_count(SystemMetricType size, SystemMetricType count) const;
  // suggest_filename() for the given time.
  std::string suggest_filename_at(std::time_t when) const;

  // Public so that drivers can fill documents field by field. A new
  // document describes the build that makes it (base/build_info.h).
  DocumentType type;
  std::string version = std::string("Corvalane ") + build_info::version();
  int32_t build = build_info::build_number();
  std::string commit = build_info::commit();
  OptionsNode* options = nullptr;    // owned
  PlatformNode* platform = nullptr;  // owned
  std::vector<SystemNode*> metrics;  // owned
  double runtime = 0.0;              // seconds

 protected:
  explicit Document(DocumentType type);
  ~Document() override;

  // The record of a shared field for a kind's table: "version", "build",
  // "commit", "checksum", "runtime", "browser", "options", "platform",
  // "metrics" or "type". Any other name stops the program.
  static NodeElement shared_element(const std::string& name);

 private:
  // The first metric node with the id, or null.
  const SystemNode* metric_node(SystemMetricType id) const;
  std::string metric_text(SystemMetricType id) const;
  uint64_t metric_number(SystemMetricType id) const;

  bool genuine_ = true;
  // Read from text by create() or parse_document().
  bool loaded_ = false;
  std::string checksum_;
  BrowserNode* browser_ = nullptr;  // owned
};

namespace document_internal {

// Lets a test stand a document class of its own in for a kind's number
// (null restores the built-in class). Not for production code.
using DocumentFactory = Document* (*)();
void set_document_factory_for_testing(DocumentType type, DocumentFactory factory);

}  // namespace document_internal

#endif  // CORVALANE_DOCUMENT_DOCUMENT_H_
