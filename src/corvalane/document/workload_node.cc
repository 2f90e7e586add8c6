/*
 * Implements one workload's node: its field table, its checksum text, the rule that tells a
 * single-core from a multi-core pass, and the two renderings built on that rule.
 * result_is_multicore feeds ran_pass, the mustache labels and the text lines, so any change to it
 * changes all three together. bar_count turns a score into 0 to 40 bar characters against the
 * full-bar score that the caller passes.
 */
#include "corvalane/document/workload_node.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "base/check.h"
#include "base/string_table.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

namespace {

constexpr int kBarLength = 40;

// Bars for a score against the score of a full bar: truncated toward zero and
// kept within 0..40, so a score above the scale, a negative score (no
// baseline) or a not-a-number quotient cannot draw outside the bar.
int bar_count(int32_t score, float scale) {
  // Score 500 against scale 1000 gives 0.5 × 40 = 20 bars. Against scale 0 the quotient is
  // infinite and gives 40, and 0 / 0 is NaN and gives 0.
  const double n = static_cast<double>(static_cast<float>(score) / scale) * 40.0;
  // Written as !(n > 0) rather than n <= 0 so that NaN, which fails every comparison, also ends up
  // at 0.
  if (!(n > 0.0))
    return 0;
  if (n >= kBarLength)
    return kBarLength;
  // Truncation toward zero: 19.9 gives 19 bars.
  return static_cast<int>(n);
}

}  // namespace

const NodeElement WorkloadNode::s_elements[] = {
    node_element<&WorkloadNode::name>("name"),
    node_element<&WorkloadNode::id>("id"),
    node_element<&WorkloadNode::units>("units"),
    node_element<&WorkloadNode::score>("score"),
    node_element<&WorkloadNode::multicore_score>("multicore_score"),
    node_element<&WorkloadNode::multicore_rate>("multicore_rate"),
    node_element<&WorkloadNode::results>("results"),
    {},
};

WorkloadNode::~WorkloadNode() {
  release_node_array(results);
}

const NodeElement* WorkloadNode::elements() const {
  return s_elements;
}

std::string WorkloadNode::checksum() const {
  // Id 3, name "AES", score 500, multicore_score 0 and no results give "3AES5000".
  std::string text =
      std::to_string(id) + name + std::to_string(score) + std::to_string(multicore_score);
  for (const WorkloadResultNode* result : results)
    text += result->checksum();
  return text;
}

bool WorkloadNode::result_is_multicore(size_t index) const {
  CV_CHECK(index < results.size());
  // With two results the position alone decides: index 0 is single-core and index 1 multi-core,
  // whatever their thread counts.
  if (results.size() == 2)
    return index == 1;
  if (results.size() == 1) {
    // A pass that did not run leaves its score 0, so exactly one non-zero score names the pass:
    // score 0 with multicore_score 800 means multi-core.
    const bool single_scored = score != 0;
    const bool multi_scored = multicore_score != 0;
    if (single_scored != multi_scored)
      return multi_scored;
  }
  return results[index]->threads >= 2;
}

bool WorkloadNode::ran_pass(bool multicore) const {
  for (size_t i = 0; i < results.size(); ++i) {
    if (result_is_multicore(i) == multicore)
      return true;
  }
  return false;
}

mustache::HashMap* WorkloadNode::mustache_hash_map() const {
  mustache::HashMap* map = Node::mustache_hash_map();
  auto* maps = static_cast<mustache::Array*>(map->get("results"));
  // When "results" is missing or is not an array, the base map comes back without any labels
  // added.
  if (maps == nullptr || maps->type() != mustache::kArrayObject)
    return map;
  const StringTable* strings = StringTable::instance();
  // Bounded by both sizes, so each map i is paired with results[i] and result_is_multicore's index
  // check holds.
  for (size_t i = 0; i < maps->size() && i < results.size(); ++i) {
    auto* result = static_cast<mustache::HashMap*>(maps->get(i));
    if (result == nullptr || result->type() != mustache::kHashMapObject)
      continue;
    const std::string description =
        strings->get_string(result_is_multicore(i) ? "result_multicore" : "result_singlecore");
    result->set("description", new mustache::Value<std::string>(description));
    result->set("mobile_description", new mustache::Value<std::string>(description));
  }
  return map;
}

std::string WorkloadNode::text(float scale) const {
  std::ostringstream out;
  // The classic locale keeps the score free of digit grouping, whatever the global locale is.
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed | std::ios::right);
  out << "  " << name << "\n";
  const StringTable* strings = StringTable::instance();
  for (size_t i = 0; i < results.size(); ++i) {
    const WorkloadResultNode* result = results[i];
    const bool multicore = result_is_multicore(i);
    const char* label = multicore ? "result_multicore" : "result_singlecore";
    out << "    " << strings->get_string(label);
    out << (multicore ? "        " : "       ");
    out << std::setw(7) << result->score << " ";
    // A negative score gives no bars, and a score above the scale is capped at 40.
    out << std::string(bar_count(result->score, scale), '|') << "\n";
  }
  return out.str();
}
