/*
 * Defines a processor-benchmark section node: its saved fields, the geometric-mean section scores
 * derived from its workloads, its checksum text and its template values. calculate_scores() must
 * run after the workloads are filled, so that score, multicore_score, multicore_rate and
 * graph_width match them. checksum() then joins those fields with each workload's checksum.
 * mustache_hash_map() adds localised titles only for section ids the table knows.
 */
#include "corvalane/document/section_node.h"

#include <cmath>

#include "base/string_table.h"
#include "corvalane/document/score_math.h"
#include "corvalane/workload/scoring.h"
#include "corvalane/workload/metadata.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

namespace {

// pow(product, 1 / n), the product taken in order from 1.0.
double geometric_mean(const std::vector<double>& values) {
  // With no values the exponent is infinite and pow(1.0, inf) gives 1; calculate_scores() calls
  // this only when there are workloads.
  double product = 1.0;
  for (double value : values)
    product *= value;
  return std::pow(product, 1.0 / static_cast<double>(values.size()));
}

// The section table knows only 1, 2 and 3 and stops the program for any other
// id; a section read from a file may carry any id.
bool is_known_section(SectionType id) {
  return id == kSectionInteger || id == kSectionFloatingPoint || id == kSectionMemory;
}

}  // namespace

const NodeElement SectionNode::s_elements[] = {
    node_element<&SectionNode::name>("name"),
    node_element<&SectionNode::id>("id"),
    node_element<&SectionNode::score>("score"),
    node_element<&SectionNode::multicore_score>("multicore_score"),
    node_element<&SectionNode::multicore_rate>("multicore_rate"),
    node_element<&SectionNode::graph_width>("graph_width"),
    node_element<&SectionNode::workloads>("workloads"),
    {},
};

SectionNode::~SectionNode() {
  release_node_array(workloads);
}

const NodeElement* SectionNode::elements() const {
  return s_elements;
}

void SectionNode::calculate_scores() {
  // Skipping the empty case keeps the stored scores, which a mean of nothing would turn into 1.
  if (!workloads.empty()) {
    std::vector<double> scores, multicore_scores, rates;
    for (const WorkloadNode* workload : workloads) {
      scores.push_back(static_cast<double>(workload->score));
      multicore_scores.push_back(static_cast<double>(workload->multicore_score));
      rates.push_back(workload->multicore_rate);
    }
    score = truncate_score(geometric_mean(scores));
    multicore_score = truncate_score(geometric_mean(multicore_scores));
    // A negative product has no real root; like the scores, it counts as 0.
    const double rate = geometric_mean(rates);
    multicore_rate = std::isnan(rate) ? 0.0 : rate;
  }
  // Score 5250 gives 52 and score 10099 gives 100, so the cap above that point continues the same
  // steps without a jump.
  graph_width = score > 10099 ? 100 : score / 100;
}

std::string SectionNode::checksum() const {
  std::string text = std::to_string(static_cast<int32_t>(id)) + name + std::to_string(score) +
                     std::to_string(multicore_score);
  for (const WorkloadNode* workload : workloads)
    text += workload->checksum();
  return text;
}

mustache::HashMap* SectionNode::mustache_hash_map() const {
  mustache::HashMap* map = Node::mustache_hash_map();
  const StringTable* strings = StringTable::instance();
  std::string section_name;
  std::string description;
  // Unknown ids skip the Metadata lookups, which leaves the section name and description empty;
  // the titles are still formatted, with an empty argument.
  if (is_known_section(id)) {
    section_name = Metadata::l10n_section_name(id);
    description = Metadata::section_description(id);
  }
  const std::string section_title =
      strings->get_string("document.title.performance", section_name, "", "", "");
  const std::string score_title =
      strings->get_string("document.section.score", section_name, "", "", "");
  map->set("section_title", new mustache::Value<std::string>(section_title));
  map->set("score_title", new mustache::Value<std::string>(score_title));
  map->set("description", new mustache::Value<std::string>(description));
  return map;
}
