/*
 * Defines the thermal-run document and its per-sample result nodes, with the CSV export and the
 * template values for its result page. The CSV writes one row per sample and sizes its frequency
 * columns from the first result. The template map adds elapsed-time strings for the run and for
 * each sample. html() renders through one template for every layout.
 */
#include "corvalane/document/thermal_document.h"

#include <locale>
#include <memory>
#include <sstream>

#include "base/string_table.h"
#include "base/timer.h"
#include "corvalane/document/html_escape.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

// core_type is saved and loaded but is not a CSV column.
const NodeElement ThermalResultNode::s_elements[] = {
    node_element<&ThermalResultNode::timestamp>("timestamp"),
    node_element<&ThermalResultNode::core>("core"),
    node_element<&ThermalResultNode::core_type>("core_type"),
    node_element<&ThermalResultNode::frequency>("frequency"),
    node_element<&ThermalResultNode::frequencies>("frequencies"),
    node_element<&ThermalResultNode::runtime_target>("runtime_target"),
    node_element<&ThermalResultNode::runtime_mean>("runtime_mean"),
    node_element<&ThermalResultNode::runtime_stddev>("runtime_stddev"),
    {},
};

const NodeElement* ThermalResultNode::elements() const {
  return s_elements;
}

mustache::HashMap* ThermalResultNode::mustache_hash_map() const {
  mustache::HashMap* map = Node::mustache_hash_map();
  map->set("timestamp_string", new mustache::Value<std::string>(Timer::elapsed_string(timestamp)));
  return map;
}

// The file key "runtime" is read into thermal_runtime instead of a shared field.
const NodeElement ThermalDocument::s_elements[] = {
    shared_element("version"),
    shared_element("build"),
    shared_element("commit"),
    shared_element("checksum"),
    node_element<&ThermalDocument::thermal_runtime>("runtime"),
    shared_element("metrics"),
    node_element<&ThermalDocument::results>("results"),
    shared_element("type"),
    {},
};

ThermalDocument::ThermalDocument() : Document(kThermalDocument) {}

ThermalDocument::~ThermalDocument() {
  release_node_array(results);
}

const NodeElement* ThermalDocument::elements() const {
  return s_elements;
}

std::string ThermalDocument::checksum() const {
  return md5_hex_digest("");
}

std::string ThermalDocument::csv() const {
  const StringTable* strings = StringTable::instance();
  auto heading = [strings](const char* key) { return strings->get_string(key, "", "", "", ""); };
  std::ostringstream out;
  // The separator is a comma: a decimal comma or digit grouping of the
  // program's locale would break the columns.
  out.imbue(std::locale::classic());
  out << heading("csv_thermal_header_timestamp") << "," << heading("csv_thermal_header_core") << ","
      << heading("csv_thermal_header_frequency") << ",";
  // With results there is one "<index> i" heading per frequency of the first result: two
  // frequencies give "<index> 0,<index> 1,". Each row writes all of its own frequencies, so the
  // columns line up when every result has as many as the first.
  if (!results.empty()) {
    const std::string index = heading("csv_thermal_header_frequency_index");
    for (size_t i = 0; i < results.front()->frequencies.size(); ++i)
      out << index << " " << i << ",";
  }
  out << heading("csv_thermal_header_runtime_target") << ","
      << heading("csv_thermal_header_runtime_mean") << ","
      << heading("csv_thermal_header_runtime_stddev") << "\n";
  // Numbers go through the classic locale set above, so 1.5 stays "1.5" instead of taking a
  // decimal comma.
  for (const ThermalResultNode* result : results) {
    out << result->timestamp << "," << result->core << "," << result->frequency << ",";
    for (uint64_t frequency : result->frequencies)
      out << frequency << ",";
    out << result->runtime_target << "," << result->runtime_mean << "," << result->runtime_stddev
        << "\n";
  }
  return out.str();
}

mustache::HashMap* ThermalDocument::mustache_hash_map() const {
  mustache::HashMap* map = Document::mustache_hash_map();
  map->set("runtime_string",
           new mustache::Value<std::string>(Timer::elapsed_string(thermal_runtime)));
  return map;
}

std::string ThermalDocument::html(HTMLType) const {
  // The map is owned here and freed after rendering.
  std::unique_ptr<mustache::HashMap> map(mustache_hash_map());
  map->set("html_style", new mustache::Value<std::string>("flat"));
  return document_internal::render_page(*this, "html/thermal-phone.html.mustache", map.get());
}
