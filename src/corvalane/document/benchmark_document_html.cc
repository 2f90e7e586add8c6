// The benchmark document's HTML renderings: the result page for each layout,
// the e-mail page and the comparison charts.

#include <algorithm>
#include <memory>
#include <vector>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/string_table.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/device.h"
#include "corvalane/document/html_escape.h"
#include "corvalane/document/score_math.h"
#include "mustache/array.h"
#include "sysinfo/sysinfo.h"

namespace {

constexpr char kDeviceListAsset[] = "compare/ios.json";

// The comparison device list, read on the first chart and kept for the rest
// of the program in the order the last chart sorted it. Charts are built
// from one thread at a time; nothing here locks.
std::vector<Device>& comparison_devices() {
  static std::vector<Device> devices;
  static bool loaded = false;
  if (!loaded) {
    // A list that fails to parse is not kept half-read: the next chart tries
    // again and fails the same way.
    std::vector<Device> read;
    (void)Device::parse_json(AssetManager::find_file(kDeviceListAsset)->string(), &read);
    devices = std::move(read);
    loaded = true;
  }
  return devices;
}

// value x 100 / maximum in 32-bit arithmetic, truncated; 0 when the maximum
// is 0.
int32_t chart_width(int32_t value, int32_t maximum) {
  return maximum == 0 ? 0 : document_internal::percent_of(value, maximum);
}

mustache::HashMap* chart_row(const std::string& model,
                             const std::string& processor,
                             const std::string& frequency,
                             int32_t value,
                             int32_t maximum) {
  auto* row = new mustache::HashMap;
  row->set("model", new mustache::Value<std::string>(model));
  row->set("processor", new mustache::Value<std::string>(processor));
  row->set("frequency", new mustache::Value<std::string>(frequency));
  row->set("score", new mustache::Value<int>(value));
  row->set("score_width", new mustache::Value<int>(chart_width(value, maximum)));
  return row;
}

// "-" for the scores of a pass that did not run, in the page's own fields and
// in every section's.
void mark_passes_not_run(const BenchmarkDocument& document, mustache::HashMap* map) {
  for (const bool multicore : {false, true}) {
    if (document.ran_pass(multicore))
      continue;
    const char* key = multicore ? "multicore_score" : "score";
    map->set(key, new mustache::Value<std::string>("-"));
    auto* sections = static_cast<mustache::Array*>(map->get("sections"));
    if (sections == nullptr || sections->type() != mustache::kArrayObject)
      continue;
    for (size_t i = 0; i < sections->size(); ++i) {
      auto* section = static_cast<mustache::HashMap*>(sections->get(i));
      if (section != nullptr && section->type() == mustache::kHashMapObject)
        section->set(key, new mustache::Value<std::string>("-"));
    }
  }
}

}  // namespace

std::string BenchmarkDocument::email_summary() const {
  std::unique_ptr<mustache::HashMap> map(mustache_hash_map());
  mark_passes_not_run(*this, map.get());
  return document_internal::render_page(*this, "html/benchmark-email.html.mustache", map.get());
}

std::string BenchmarkDocument::html(HTMLType type) const {
  // The widths are not covered by the checksum, so the page may refresh them.
  const_cast<BenchmarkDocument*>(this)->recalculate_graphs();
  std::unique_ptr<mustache::HashMap> map(mustache_hash_map());
  mark_passes_not_run(*this, map.get());
  const bool phone = type == kHTMLPhone;
  const char* form_factor = type == kHTMLDesktop ? "desktop" : phone ? "phone" : "tablet";
  map->set("form_factor", new mustache::Value<std::string>(form_factor));
  map->set("border_style",
           new mustache::Value<std::string>(type == kHTMLDesktop ? "border" : "borderless"));
  return document_internal::render_page(
      *this, phone ? "html/benchmark-phone.html.mustache" : "html/benchmark.html.mustache",
      map.get());
}

std::string BenchmarkDocument::html_chart(HTMLChartType type) const {
  const_cast<BenchmarkDocument*>(this)->recalculate_graphs();
  std::unique_ptr<mustache::HashMap> map(mustache_hash_map());
  map->set("form_factor", new mustache::Value<std::string>("phone"));
  map->set("border_style", new mustache::Value<std::string>("borderless"));
  map->set("title", new mustache::Value<std::string>(type == kHTMLChartSingleCore
                                                         ? "Single-Core Comparison"
                                                         : "Multi-Core Comparison"));
  chart_mustache_map(type, map.get());
  return document_internal::render_page(*this, "html/chart.html.mustache", map.get());
}

void BenchmarkDocument::chart_mustache_map(HTMLChartType type, mustache::HashMap* map) const {
  std::vector<Device>& devices = comparison_devices();
  const bool single = type == kHTMLChartSingleCore;
  const auto less = single ? &Device::compare_score : &Device::compare_multicore_score;
  const auto value_of = [single](const Device& device) {
    return single ? device.score : device.multicore_score;
  };
  // A pass that did not run has no score to compare: this device is left
  // out, with a line saying why.
  const bool ran = ran_pass(!single);
  const int32_t own = ran ? (single ? score_ : multicore_score_) : 0;

  // The first of equal greatest values, then descending order.
  const auto top_device = std::max_element(devices.begin(), devices.end(), less);
  const int32_t top = top_device == devices.end() ? own : value_of(*top_device);
  std::sort(devices.rbegin(), devices.rend(), less);
  const int32_t maximum = std::max(top, own);

  if (ran) {
    map->set("this_device",
             chart_row("Your Device", shown_metric(SystemMetricType::processor),
                       shown_metric(SystemMetricType::processorfrequency), own, maximum));
  } else {
    auto* note = new mustache::HashMap;
    note->set("text", new mustache::Value<std::string>(StringTable::instance()->get_string(
                          single ? "chart.not_run.single" : "chart.not_run.multi")));
    map->set("pass_not_run", note);
  }
  auto* rows = new mustache::Array;
  for (const Device& device : devices) {
    const std::string frequency = sysinfo_format(static_cast<long long>(device.frequency) * 1000000,
                                                 SystemMetricUnitType::hertz);
    rows->append(chart_row(device.name, device.processor, frequency, value_of(device), maximum));
  }
  map->set("devices", rows);
}
