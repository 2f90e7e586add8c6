/*
 * Builds the battery run's result document and its per-report nodes. The element tables name the
 * fields that are saved and read. checksum() digests the run totals together with the platform,
 * metric and report checksums behind a fixed salt. mustache_hash_map() extends the base maps with
 * formatted times and charges for the page and e-mail templates. The document owns its reports and
 * releases them when it is destroyed.
 */
#include "corvalane/document/battery_document.h"

#include <memory>

#include "base/string_table.h"
#include "base/string_util.h"
#include "base/timer.h"
#include "corvalane/document/html_escape.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

namespace {

// The first text of the battery digest. Changing it invalidates every saved
// battery result.
constexpr char kBatteryChecksumSalt[] = "a3f9c27e10b84d6f5e29c7a1d03b8e4f62a9d517";

// "85%", or the table's "unknown" for the -1 of a machine that reports no
// battery, as the text form says it.
std::string charge_text(int32_t level) {
  // Any negative level counts as no battery, not only -1, while 0 still prints "0%".
  if (level < 0)
    return StringTable::instance()->get_string("document.value.unknown");
  return std::to_string(level) + "%";
}

}  // namespace

// Saved names of the report's fields, in save order; the empty entry closes the table, since
// elements() hands out only a pointer with no length.
const NodeElement BatteryResultNode::s_elements[] = {
    node_element<&BatteryResultNode::battery_level>("battery_level"),
    node_element<&BatteryResultNode::battery_state>("battery_state"),
    node_element<&BatteryResultNode::timestamp>("timestamp"),
    node_element<&BatteryResultNode::iterations>("iterations"),
    node_element<&BatteryResultNode::duty_cycle>("duty_cycle"),
    node_element<&BatteryResultNode::runtime_mean>("runtime_mean"),
    node_element<&BatteryResultNode::runtime_stddev>("runtime_stddev"),
    {},
};

const NodeElement* BatteryResultNode::elements() const {
  return s_elements;
}

std::string BatteryResultNode::checksum() const {
  // Digits run together without separators, e.g. level 85, state 2, timestamp 120, iterations 40
  // and duty cycle 50 give "8521204050".
  return std::to_string(battery_level) + std::to_string(battery_state) + std::to_string(timestamp) +
         std::to_string(iterations) + std::to_string(duty_cycle);
}

mustache::HashMap* BatteryResultNode::mustache_hash_map() const {
  // Starts from the base map of the table's fields and adds display strings; the callers below
  // free the returned map once rendered.
  mustache::HashMap* map = Node::mustache_hash_map();
  map->set("timestamp_string", new mustache::Value<std::string>(Timer::elapsed_string(timestamp)));
  map->set("battery_level_string", new mustache::Value<std::string>(charge_text(battery_level)));
  return map;
}

const NodeElement BatteryDocument::s_elements[] = {
    shared_element("version"),
    shared_element("build"),
    shared_element("commit"),
    shared_element("checksum"),
    node_element<&BatteryDocument::initial_battery_level>("initial_battery_level"),
    node_element<&BatteryDocument::final_battery_level>("final_battery_level"),
    node_element<&BatteryDocument::iterations>("iterations"),
    node_element<&BatteryDocument::iterations_second>("iterations_second"),
    node_element<&BatteryDocument::battery_runtime>("runtime"),
    node_element<&BatteryDocument::run_score>("score"),
    shared_element("browser"),
    shared_element("platform"),
    shared_element("metrics"),
    node_element<&BatteryDocument::results>("results"),
    shared_element("type"),
    {},
};

BatteryDocument::BatteryDocument() : Document(kBatteryDocument) {}

BatteryDocument::~BatteryDocument() {
  // The document owns its reports, so none may be used after it is destroyed.
  release_node_array(results);
}

const NodeElement* BatteryDocument::elements() const {
  return s_elements;
}

std::string BatteryDocument::checksum() const {
  // The salt leads the text, so changing it or any covered field, such as the score, changes the
  // digest and a stored checksum no longer matches.
  std::string text = kBatteryChecksumSalt;
  text += std::to_string(battery_runtime) + std::to_string(run_score) +
          std::to_string(initial_battery_level) + std::to_string(final_battery_level);
  if (platform != nullptr)
    text += platform->checksum();
  for (const SystemNode* metric : metrics)
    text += metric->checksum();
  for (const BatteryResultNode* result : results)
    text += result->checksum();
  return sha1_hex_digest(text);
}

mustache::HashMap* BatteryDocument::mustache_hash_map() const {
  mustache::HashMap* map = Document::mustache_hash_map();
  map->set("runtime_string",
           new mustache::Value<std::string>(Timer::elapsed_string(battery_runtime)));
  map->set("ips_string",
           new mustache::Value<std::string>(string_format("%.1f", iterations_second)));
  map->set("initial_battery_string",
           new mustache::Value<std::string>(charge_text(initial_battery_level)));
  map->set("final_battery_string",
           new mustache::Value<std::string>(charge_text(final_battery_level)));
  // For initial level 90 and reports at 90, 90, 89, 89, 88, the list keeps the first 89 and the
  // 88; each report is compared with the last level shown, not with the report before it.
  auto* shown = new mustache::Array;
  int32_t last = initial_battery_level;
  for (const BatteryResultNode* result : results) {
    if (result->battery_level == last)
      continue;
    shown->append(result->mustache_hash_map());
    last = result->battery_level;
  }
  map->set("results", shown);
  return map;
}

std::string BatteryDocument::html(HTMLType) const {
  // The unique_ptr frees the map after rendering, also when rendering throws.
  std::unique_ptr<mustache::HashMap> map(mustache_hash_map());
  return document_internal::render_page(*this, "html/battery-phone.html.mustache", map.get());
}

std::string BatteryDocument::email_summary() const {
  std::unique_ptr<mustache::HashMap> map(mustache_hash_map());
  return document_internal::render_page(*this, "html/battery-email.html.mustache", map.get());
}
