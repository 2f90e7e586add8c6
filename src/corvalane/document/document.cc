/*
 * Implements the root shared by every kind: creating a document by kind number or from saved JSON,
 * reading and writing result files, the checksum life cycle, the metric list, and the defaults the
 * kinds override. Saved text goes through load_json, then the kind's parse_json, then
 * validate_checksum, which sets genuine_; loaded_ marks a document read from text, so json() never
 * gives it a first checksum. Edits are bracketed by begin_update and end_update, which revalidate
 * and reseal only a document that still matched. The document owns its metric nodes and its
 * browser, options and platform nodes and releases them when it is destroyed.
 */
#include "corvalane/document/document.h"

#include <jansson.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "base/check.h"
#include "base/crypto/sha1.h"
#include "base/logging.h"
#include "base/string_util.h"
#include "platform/md5.h"
#include "platform/regular_file.h"
#include "corvalane/document/battery_document.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/section_document.h"
#include "corvalane/document/result_store.h"
#include "corvalane/document/stress_document.h"
#include "corvalane/document/thermal_document.h"
#include "corvalane/document/utf8_text.h"
#include "corvalane/document/workload_document.h"

namespace {

// Number of kinds, DocumentType 0 to 5; it bounds create_by_type and the size of the test-factory
// table.
constexpr int32_t kKindCount = 6;
// The inclusive range of metric ids that gather_sysinfo asks for.
constexpr int32_t kFirstMetric = 1;
constexpr int32_t kLastMetric = 44;

// Per-kind test overrides indexed by DocumentType; a null entry means the built-in class is used.
document_internal::DocumentFactory g_test_factories[kKindCount] = {};

// Saved strings may hold "\u0000" (a NUL inside a field is written, not cut).
constexpr size_t kLoadFlags = JSON_ALLOW_NUL;

// Returns a new reference that the caller must json_decref, or null after logging the parser's
// message.
json_t* load_json(const std::string& text) {
  json_error_t error;
  json_t* root = json_loads(text.c_str(), kLoadFlags, &error);
  if (root == nullptr)
    CV_LOG(kError) << "json_loads(): " << error.text;
  return root;
}

void log_unknown_type(long long type) {
  CV_LOG(kError) << "Document::create_by_type() failed with type '" << type << "'";
}

}  // namespace

// Hashes every byte of text, embedded NULs included, because data() and size() are used rather
// than a C string.
std::string sha1_hex_digest(const std::string& text) {
  unsigned char digest[crypto::kSha1DigestLength];
  crypto::sha1(reinterpret_cast<const unsigned char*>(text.data()),
               static_cast<unsigned int>(text.size()), digest);
  return hex_string(digest, crypto::kSha1DigestLength);
}

std::string md5_hex_digest(const std::string& text) {
  unsigned char digest[platform::kMd5DigestLength];
  platform::md5(text, digest);
  return hex_string(digest, static_cast<int>(platform::kMd5DigestLength));
}

namespace document_internal {

// A negative type also fails the check, because it is compared as unsigned.
void set_document_factory_for_testing(DocumentType type, DocumentFactory factory) {
  CV_CHECK(static_cast<uint32_t>(type) < kKindCount);
  g_test_factories[type] = factory;
}

}  // namespace document_internal

Document::Document(DocumentType type) : type(type) {}

// Only the current children are released here; a replaced browser or platform was already released
// by its setter.
Document::~Document() {
  release_node_array(metrics);
  if (browser_ != nullptr)
    browser_->release();
  if (options != nullptr)
    options->release();
  if (platform != nullptr)
    platform->release();
}

Document* Document::create_by_type(DocumentType type) {
  // Compared unsigned, so negative numbers are refused too.
  if (static_cast<uint32_t>(type) >= kKindCount)
    return nullptr;
  // A registered test factory takes precedence over the built-in class for that kind.
  if (g_test_factories[type] != nullptr)
    return g_test_factories[type]();
  switch (type) {
    case kBenchmarkDocument:
      return new BenchmarkDocument;
    case kStressDocument:
      return new StressDocument;
    case kWorkloadDocument:
      return new WorkloadDocument;
    case kSectionDocument:
      return new SectionDocument;
    case kBatteryDocument:
      return new BatteryDocument;
    case kThermalDocument:
      return new ThermalDocument;
  }
  return nullptr;
}

Document* Document::create(const std::string& text) {
  json_t* root = load_json(text);
  if (root == nullptr)
    return nullptr;
  json_t* type_member = json_object_get(root, "type");
  // A missing or non-integer "type" counts as 0, so such text is read as a benchmark document.
  const long long type = json_is_integer(type_member) ? json_integer_value(type_member) : 0;
  // A number beyond 32 bits is refused as it stands, not truncated into a kind.
  Document* document = nullptr;
  // For example, type 7 or -1 skips create_by_type and leaves document null, so the number is
  // logged as it was read.
  if (type >= 0 && type < kKindCount)
    document = create_by_type(static_cast<DocumentType>(type));
  if (document == nullptr) {
    log_unknown_type(type);
    json_decref(root);
    return nullptr;
  }
  // The root is freed only after parse_json has read from it; loaded_ is set last, so a later
  // json() keeps the stored checksum instead of making one.
  document->parse_json(root);
  json_decref(root);
  document->validate_checksum();
  document->loaded_ = true;
  return document;
}

// Unlike create(), this ignores "type": the caller has already chosen the class that fills itself
// here.
bool Document::parse_document(const std::string& text) {
  json_t* root = load_json(text);
  if (root == nullptr)
    return false;
  parse_json(root);
  json_decref(root);
  validate_checksum();
  loaded_ = true;
  return true;
}

bool Document::load_document(const FilePath& path) {
  std::string text, problem;
  // Any read failure returns false, and the problem text is dropped.
  if (!platform::read_regular_file(path.value(), kMaxResultFileBytes, &text, &problem))
    return false;
  return parse_document(text);
}

bool Document::save_document(const FilePath& path) {
  // trunc discards the old contents; binary keeps the trailing newline as a single byte on every
  // platform.
  std::ofstream out(path.value(), std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  out << json() << "\n";
  out.close();
  // Checking after close also catches a failure of the final flush, not only of the writes.
  return !out.fail();
}

std::string Document::json() {
  // Only a document this program built gets its first checksum here: one read
  // from a file keeps what it had, so removing the checksum of a changed
  // result never makes it genuine again.
  if (checksum_.empty() && !loaded_)
    generate_checksum();
  return Node::json();
}

std::string Document::xml() const {
  return "<?xml version=\"1.0\"?>\n" + Node::xml();
}

std::string Document::node_name() const {
  return "corvalane";
}

bool Document::genuine() const {
  return genuine_;
}

bool Document::checksum_covers_contents() const {
  return true;
}

void Document::validate_checksum() {
  genuine_ = checksum() == checksum_;
}

void Document::generate_checksum() {
  CV_SOFT_CHECK(genuine());
  // Text that the JSON library would refuse is replaced now, so the digest
  // covers exactly what is saved.
  document_internal::replace_invalid_utf8(this);
  checksum_ = checksum();
}

void Document::begin_update() {
  // Recomputes genuine_ from the fields as they stand before the edit, so end_update knows whether
  // the document matched then.
  validate_checksum();
}

void Document::end_update() {
  // A document that was not genuine keeps its old checksum, so the edit cannot make it genuine.
  if (genuine())
    generate_checksum();
}

BrowserNode* Document::browser() const {
  return browser_;
}

void Document::set_browser(BrowserNode* browser) {
  replace_child(browser_, browser);
}

void Document::set_platform(PlatformNode* node) {
  replace_child(platform, node);
}

std::string Document::find_metric(SystemMetricType id) const {
  return metric_text(id);
}

std::string Document::shown_metric(SystemMetricType id) const {
  // sysinfo_shown_value takes its values from this lambda, which reads the stored nodes rather
  // than the machine; returning false for a missing node makes that metric show as unknown.
  return sysinfo_shown_value(id, [this](SystemMetricType type, SystemMetric& metric) {
    const SystemNode* node = metric_node(type);
    if (node == nullptr)
      return false;
    // The number was stored from the signed metric bit for bit.
    metric.integer = static_cast<int64_t>(node->ivalue);
    metric.string = node->value;
    return true;
  });
}

const SystemNode* Document::metric_node(SystemMetricType id) const {
  // Linear search in list order, so when ids repeat the first node wins.
  for (const SystemNode* node : metrics) {
    if (node->id == static_cast<int32_t>(id))
      return node;
  }
  return nullptr;
}

std::string Document::metric_text(SystemMetricType id) const {
  const SystemNode* node = metric_node(id);
  return node != nullptr ? node->value : std::string();
}

uint64_t Document::metric_number(SystemMetricType id) const {
  const SystemNode* node = metric_node(id);
  // A missing node reads as 0, the same as a stored zero; callers that must tell them apart check
  // metric_node first.
  return node != nullptr ? node->ivalue : 0;
}

void Document::gather_sysinfo() {
  // Ids for which sysinfo_value reports nothing are skipped, so the list can have gaps but stays
  // in ascending id order.
  for (int32_t id = kFirstMetric; id <= kLastMetric; ++id) {
    const auto metric_type = static_cast<SystemMetricType>(id);
    SystemMetric metric;
    if (!sysinfo_value(metric_type, metric))
      continue;
    auto* node = new SystemNode;
    node->id = id;
    // Machine texts (DMI, cpuinfo) may be any bytes; they enter the document
    // as valid UTF-8 so the JSON library can save them.
    node->name = document_internal::make_valid_utf8(sysinfo_name(metric_type));
    node->value = document_internal::make_valid_utf8(metric.string);
    // Stored bit for bit: a negative integer becomes a large unsigned value, which readers cast
    // back to int64_t.
    node->ivalue = static_cast<uint64_t>(metric.integer);
    metrics.push_back(node);
  }
}

void Document::update_sysinfo() {
  // begin_update comes first, so end_update reseals only a document that matched before its
  // metrics changed.
  begin_update();
  std::vector<SystemNode*> kept;
  // The platform and compiler nodes describe the build that made the document, so they are set
  // aside; every other node is released.
  for (SystemNode* node : metrics) {
    if (node->id == static_cast<int32_t>(SystemMetricType::platform) ||
        node->id == static_cast<int32_t>(SystemMetricType::compiler)) {
      kept.push_back(node);
    } else {
      node->release();
    }
  }
  // The pointers are cleared so that gather_sysinfo appends to an empty list, not after nodes that
  // were just released.
  metrics.clear();
  gather_sysinfo();
  // Each newly gathered node whose id matches a kept one is replaced by the kept node in the same
  // position. Example: kept holds ids 1 and 2 and the scan yields 1 and 3; the new node 1 is
  // released in favour of the old one, and old node 2 finds no slot.
  for (SystemNode*& fresh : metrics) {
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if ((*it)->id != fresh->id)
        continue;
      fresh->release();
      fresh = *it;
      // The loop must break after erase because the iterator is no longer valid, and each kept
      // node fills at most one slot.
      kept.erase(it);
      break;
    }
  }
  // Set-aside nodes that found no place are not leaked.
  release_node_array(kept);
  end_update();
}

// The base renderings return empty text without logging; only the score getters below log.
std::string Document::csv() const {
  return "";
}
std::string Document::html(HTMLType) const {
  return "";
}
std::string Document::text(bool, bool) const {
  return "";
}
std::string Document::text_summary() const {
  return "";
}
std::string Document::email_summary() const {
  return "";
}

// The score getters log the kind's number and return -1 (or 0.0 for the rate), which callers must
// treat as "no score".
int Document::score() const {
  CV_LOG(kError) << "score() is unavailable from document type " << type;
  return -1;
}

int Document::find_section_score(SectionType) const {
  CV_LOG(kError) << "find_section_score() is unavailable from document type " << type;
  return -1;
}

int Document::find_maximum_score() const {
  CV_LOG(kError) << "find_maximum_score() is unavailable from document type " << type;
  return -1;
}

int Document::multicore_score() const {
  CV_LOG(kError) << "multicore_score() is unavailable from document type " << type;
  return -1;
}

double Document::multicore_rate() const {
  CV_LOG(kError) << "multicore_rate() is unavailable from document type " << type;
  return 0.0;
}

// Maps a field name to the node_element record for one Document member, so a kind's element table
// can list shared fields by name.
NodeElement Document::shared_element(const std::string& name) {
  if (name == "version")
    return node_element<&Document::version>(name);
  if (name == "build")
    return node_element<&Document::build>(name);
  if (name == "commit")
    return node_element<&Document::commit>(name);
  if (name == "checksum")
    return node_element<&Document::checksum_>(name);
  if (name == "runtime")
    return node_element<&Document::runtime>(name);
  if (name == "browser")
    return node_element<&Document::browser_>(name);
  if (name == "options")
    return node_element<&Document::options>(name);
  if (name == "platform")
    return node_element<&Document::platform>(name);
  if (name == "metrics")
    return node_element<&Document::metrics>(name);
  if (name == "type")
    return node_element<&Document::type>(name);
  // Any name not matched above fails the check.
  CV_CHECK(false && "no shared document field of that name");
  return {};
}
