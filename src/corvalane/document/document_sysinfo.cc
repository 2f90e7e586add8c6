// The renderings of a document's system-information metrics that every kind
// shares: the template block, the text block, and the suggested names.

#include <ctime>
#include <string>

#include "base/string_table.h"
#include "corvalane/document/document.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

namespace {

using M = SystemMetricType;

// Column width for text_line's label: a label of 22 or more characters pushes the value to the
// right instead of being cut.
constexpr size_t kLabelWidth = 22;

// Localised text for a string-table key, with no arguments.
std::string label(const char* key) {
  return StringTable::instance()->get_string(key);
}

mustache::Value<std::string>* text_value(const std::string& text) {
  return new mustache::Value<std::string>(text);
}

// "1 Processor", "2 Processors"; an unknown count is "unknown Processors".
std::string processors_text(uint64_t processors) {
  if (processors == 0)
    return sysinfo_unknown() + " " + label("sysinfo_processors");
  return std::to_string(processors) + " " +
         label(processors < 2 ? "sysinfo_processor" : "sysinfo_processors");
}

// "  " + the label padded on the right to 22 characters (never cut) + value.
std::string text_line(const std::string& name, const std::string& value) {
  // Example: a 2-character label gets 20 spaces, so after the two-space indent the value starts at
  // column 24.
  std::string line = "  " + name;
  if (name.size() < kLabelWidth)
    line.append(kLabelWidth - name.size(), ' ');
  return line + value + "\n";
}

}  // namespace

std::string Document::processor_count() const {
  // This is the HTML form used for the template row; text_metrics builds its own plain-text
  // counts, with a looser rule for threads.
  std::string text =
      shown_metric(M::processor) + " @ " + shown_metric(M::processorfrequency) + "<br />";
  const uint64_t processors = metric_number(M::processors);
  // Without a cores metric the thread count is used as the core count, so threads > cores is false
  // and no thread clause appears.
  const uint64_t cores =
      metric_node(M::cores) != nullptr ? metric_number(M::cores) : metric_number(M::threads);
  const uint64_t threads = metric_number(M::threads);
  text += processors_text(processors);
  // A count is shown only when it adds detail. Example: 1 processor, 4 cores and 8 threads gives
  // the processor text, then ", 4" with the cores label, then ", 8" with the threads label; 4
  // processors with 4 cores shows no core clause.
  if (cores > processors)
    text += ", " + std::to_string(cores) + " " + label("sysinfo_cores");
  if (threads > cores)
    text += ", " + std::to_string(threads) + " " + label("sysinfo_threads");
  return text;
}

std::string Document::cache_count(SystemMetricType size, SystemMetricType count) const {
  std::string text = shown_metric(size);
  // An unknown size returns the unknown text alone, with no count.
  if (text == sysinfo_unknown())
    return text;
  // Stored bit for bit from the signed metric: a negative count is not 2 or
  // more.
  const auto number = static_cast<int64_t>(metric_number(count));
  // The count node must exist, so a missing count and a count of 1 both show the size alone; a
  // count of 4 appends " x 4".
  if (metric_node(count) != nullptr && number >= 2)
    text += " x " + std::to_string(number);
  return text;
}

mustache::HashMap* Document::mustache_hash_map() const {
  mustache::HashMap* map = Node::mustache_hash_map();
  // The platform entry is the localised version line, built from the version text and the shown
  // platform.
  map->set("platform", text_value(StringTable::instance()->get_string(
                           "document.version", version, shown_metric(M::platform), "", "")));
  map->set("platform_mobile", text_value(shown_metric(M::platform)));
  const std::string model = shown_metric(M::model);
  map->set("model", text_value(model));
  // A title reads "Benchmark Results", not " - Benchmark Results" or
  // "unknown - Benchmark Results", when the machine did not tell its model.
  if (model != sysinfo_unknown())
    map->set("model_known", text_value(model));
  map->set("os", text_value(shown_metric(M::os)));

  auto* rows = new mustache::Array;
  // row always adds an entry, while plain_row adds one only when the node exists; the processor
  // and memory rows therefore appear even when a document has no metrics.
  const auto row = [&](const char* key, const std::string& value) {
    auto* entry = new mustache::HashMap;
    entry->set("name", text_value(label(key)));
    entry->set("value", text_value(value));
    rows->append(entry);
  };
  const auto has = [&](SystemMetricType id) { return metric_node(id) != nullptr; };
  const auto plain_row = [&](const char* key, SystemMetricType id) {
    if (has(id))
      row(key, shown_metric(id));
  };

  plain_row("sysinfo_os", M::os);
  plain_row("sysinfo_build", M::build);
  plain_row("sysinfo_model", M::model);
  plain_row("sysinfo_modelid", M::modelid);
  plain_row("sysinfo_motherboard", M::motherboard);
  row("sysinfo_processor", processor_count());
  plain_row("sysinfo_processorid", M::processorid);
  plain_row("sysinfo_processorpackage", M::processorpackage);
  plain_row("sysinfo_processorcodename", M::processorcodename);
  // The four cache rows go together, on the L1 instruction cache alone.
  if (has(M::processorl1i)) {
    row("sysinfo_processorl1i", cache_count(M::processorl1i, M::processorl1icount));
    row("sysinfo_processorl1d", cache_count(M::processorl1d, M::processorl1dcount));
    row("sysinfo_processorl2", cache_count(M::processorl2, M::processorl2count));
    row("sysinfo_processorl3", cache_count(M::processorl3, M::processorl3count));
  }
  // In this list the governor comes before L4; in the text block it comes after L4.
  plain_row("sysinfo_governor", M::governor);
  if (has(M::processorl4))
    row("sysinfo_processorl4", cache_count(M::processorl4, M::processorl4count));
  // Memory always gets a row; with neither metric present it reads as the unknown text twice,
  // joined by a space.
  row("sysinfo_memory", shown_metric(M::memory) + " " + shown_metric(M::memorytype));
  plain_row("sysinfo_northbridge", M::northbridge);
  plain_row("sysinfo_southbridge", M::southbridge);
  plain_row("sysinfo_bios", M::bios);

  map->set("sysinfo", rows);
  return map;
}

std::string Document::text_metrics() const {
  std::string text;
  const auto has = [&](SystemMetricType id) { return metric_node(id) != nullptr; };
  const auto line = [&](const char* key, const std::string& value) {
    text += text_line(label(key), value);
  };
  const auto plain_line = [&](const char* key, SystemMetricType id) {
    if (has(id))
      line(key, shown_metric(id));
  };
  // Unlike the template rows, the text block writes the line even without
  // the size metric.
  const auto cache_line = [&](const char* key, SystemMetricType size, SystemMetricType count) {
    line(key, cache_count(size, count));
  };

  plain_line("sysinfo_os", M::os);
  plain_line("sysinfo_model", M::model);
  plain_line("sysinfo_modelid", M::modelid);
  plain_line("sysinfo_motherboard", M::motherboard);
  // The processor line is always written, with the unknown text on either side of " @ " when the
  // metrics are missing.
  line("sysinfo_processor",
       shown_metric(M::processor) + " @ " + shown_metric(M::processorfrequency));

  const uint64_t processors = metric_number(M::processors);
  // Uses the same fallback to threads as processor_count.
  const uint64_t cores = has(M::cores) ? metric_number(M::cores) : metric_number(M::threads);
  const uint64_t threads = metric_number(M::threads);
  std::string counts = processors_text(processors);
  if (cores > processors)
    counts += ", " + std::to_string(cores) + " " + label("sysinfo_cores");
  // The text block shows the threads also when they exceed only the
  // processors.
  if (threads > cores || threads > processors) {
    // Example: 1 processor, 4 cores and 4 threads; the template row stops after the cores, but
    // this line also lists the 4 threads, since 4 > 1.
    counts += ", " + std::to_string(threads) + " " + label("sysinfo_threads");
  }
  // An empty label pads to the full width, so the counts line up under the processor value above.
  text += text_line("", counts);

  plain_line("sysinfo_processorid", M::processorid);
  plain_line("sysinfo_processorpackage", M::processorpackage);
  plain_line("sysinfo_processorcodename", M::processorcodename);
  // The L1 to L3 lines are written whether or not the cache metrics exist; a missing one reads as
  // the unknown text.
  cache_line("sysinfo_processorl1i", M::processorl1i, M::processorl1icount);
  cache_line("sysinfo_processorl1d", M::processorl1d, M::processorl1dcount);
  cache_line("sysinfo_processorl2", M::processorl2, M::processorl2count);
  cache_line("sysinfo_processorl3", M::processorl3, M::processorl3count);
  if (has(M::processorl4))
    cache_line("sysinfo_processorl4", M::processorl4, M::processorl4count);
  plain_line("sysinfo_governor", M::governor);
  line("sysinfo_memory", shown_metric(M::memory) + " " + shown_metric(M::memorytype));
  plain_line("sysinfo_northbridge", M::northbridge);
  plain_line("sysinfo_southbridge", M::southbridge);
  plain_line("sysinfo_bios", M::bios);
  // The compiler appears only in the text block; the template rows leave it out.
  plain_line("sysinfo_compiler", M::compiler);
  return text;
}

std::string Document::suggest_description() const {
  // Indexed by DocumentType, so the keys must stay in the enum's order, 0 to 5.
  static const char* const kKeys[] = {
      "document_description_benchmark", "document_description_stress",
      "document_description_workload",  "document_description_section",
      "document_description_battery",   "document_description_thermal",
  };
  // The cast to unsigned sends a negative type to the unknown description as well.
  const auto index = static_cast<uint32_t>(type);
  return label(index < std::size(kKeys) ? kKeys[index] : "document_description_unknown");
}

std::string Document::suggest_filename() const {
  // Reads the clock once; suggest_filename_at takes a fixed time, so a known time gives a known
  // name.
  return suggest_filename_at(std::time(nullptr));
}

std::string Document::suggest_filename_at(std::time_t when) const {
  std::tm local{};
  // localtime_r fills the caller's struct instead of a shared static buffer.
  localtime_r(&when, &local);
  char stamp[64];
  // strftime returns 0 when the text does not fit, and the stamp is then made empty rather than
  // left undefined.
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
    stamp[0] = '\0';
  // Uses the raw model text, not shown_metric, so a document without a model gets a name that
  // starts with a space.
  return metric_text(M::model) + " " + suggest_description() + " - " + stamp + ".cv3";
}
