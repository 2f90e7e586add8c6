/*
 * Defines the stress-run document, its per-iteration result nodes and the integer statistics its
 * result page shows. The run score, metrics and results of a parsed document feed an MD5 checksum
 * under a fixed salt. mustache_hash_map() gathers the iteration scores and adds the median, mean,
 * extremes, count and sample deviation, with the mean, median and deviation in 32-bit wrapping
 * arithmetic. html() renders that map through one template for every layout.
 */
#include "corvalane/document/stress_document.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "corvalane/document/html_escape.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

namespace {

// The first text of the stress digest. Changing it invalidates every saved
// stress result.
constexpr char kStressChecksumSalt[] =
    "d2e8a40f7b3c9156e0a4d8b27f3c1e95a6b0d4f82c7e3a19b5d0f6e2a48c7b13e9f0a5d2c6b8e4f17a3d9c0b5e2f8a"
    "61";

// The 32-bit wrapping sum, sign-extended and divided as unsigned 64-bit
// numbers: the truncated mean for the non-negative scores of a run.
int truncated_mean(const std::vector<int>& values) {
  if (values.empty())
    return 0;
  // Summed as uint32_t so that overflow wraps; while the sum stays within INT32_MAX the result is
  // the plain truncated mean: {3, 4} gives 7 / 2 = 3.
  uint32_t sum = 0;
  for (int value : values)
    sum += static_cast<uint32_t>(value);
  const auto extended = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(sum)));
  return static_cast<int>(extended / values.size());
}

}  // namespace

namespace document_internal {

int median(const std::vector<int>& values) {
  if (values.empty())
    return 0;
  std::vector<int> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  if (n % 2 != 0)
    return sorted[n / 2];
  // Adding as unsigned wraps instead of overflowing, and the signed division then truncates toward
  // zero: {3, 8} gives 11 / 2 = 5, and {-3, 0} gives -3 / 2 = -1.
  const auto sum = static_cast<uint32_t>(sorted[n / 2 - 1]) + static_cast<uint32_t>(sorted[n / 2]);
  return static_cast<int32_t>(sum) / 2;
}

double standard_deviation(const std::vector<int>& values) {
  const auto mean = static_cast<uint32_t>(truncated_mean(values));
  uint32_t squares = 0;
  for (int value : values) {
    // A value k below the mean wraps to 2^32 - k, whose square modulo 2^32 equals k squared, so
    // the sum of squares matches the signed one while it fits.
    const uint32_t d = static_cast<uint32_t>(value) - mean;
    squares += d * d;
  }
  // For no values this is 0 - 1 wrapped to 2^64 - 1, so the zero sum of squares gives 0 instead of
  // a division by zero.
  const auto divisor = static_cast<uint64_t>(values.size()) - 1;
  return std::sqrt(static_cast<double>(static_cast<int32_t>(squares)) /
                   static_cast<double>(divisor));
}

}  // namespace document_internal

const NodeElement StressResultNode::s_elements[] = {
    node_element<&StressResultNode::score>("score"),
    node_element<&StressResultNode::runtime>("runtime"),
    {},
};

const NodeElement* StressResultNode::elements() const {
  return s_elements;
}

std::string StressResultNode::checksum() const {
  return std::to_string(score);
}

const NodeElement StressDocument::s_elements[] = {
    shared_element("version"), shared_element("build"),
    shared_element("commit"),  shared_element("checksum"),
    shared_element("runtime"), node_element<&StressDocument::run_score>("score"),
    shared_element("metrics"), node_element<&StressDocument::results>("results"),
    shared_element("type"),    {},
};

StressDocument::StressDocument() : Document(kStressDocument) {}

StressDocument::~StressDocument() {
  release_node_array(results);
}

const NodeElement* StressDocument::elements() const {
  return s_elements;
}

std::string StressDocument::checksum() const {
  std::string text = kStressChecksumSalt;
  text += std::to_string(run_score);
  for (const SystemNode* metric : metrics)
    text += metric->checksum();
  for (const StressResultNode* result : results)
    text += result->checksum();
  return md5_hex_digest(text);
}

mustache::HashMap* StressDocument::mustache_hash_map() const {
  std::vector<int> scores;
  scores.reserve(results.size());
  for (const StressResultNode* result : results)
    scores.push_back(result->score);
  mustache::HashMap* map = Document::mustache_hash_map();
  // An empty run has no element to show; its extremes read 0.
  const auto [low, high] = std::minmax_element(scores.begin(), scores.end());
  map->set("median", new mustache::Value<int>(document_internal::median(scores)));
  map->set("mean", new mustache::Value<int>(truncated_mean(scores)));
  map->set("minimum", new mustache::Value<int>(scores.empty() ? 0 : *low));
  map->set("maximum", new mustache::Value<int>(scores.empty() ? 0 : *high));
  map->set("iterations", new mustache::Value<unsigned long>(scores.size()));
  map->set("stddev", new mustache::Value<double>(document_internal::standard_deviation(scores)));
  return map;
}

std::string StressDocument::html(HTMLType) const {
  // The map is owned here and freed after rendering.
  std::unique_ptr<mustache::HashMap> map(mustache_hash_map());
  map->set("html_style", new mustache::Value<std::string>("flat"));
  return document_internal::render_page(*this, "html/stress-phone.html.mustache", map.get());
}
