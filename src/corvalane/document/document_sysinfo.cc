// The renderings of a document's system-information metrics that every kind
// shares: the template block, the text block, and the suggested names.

#include <ctime>
#include <string>

#include "corvalane/document/document.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

namespace {

// Metric numbers (SystemMetricType).
enum : int32_t {
  kPlatform = 1,
  kCompiler = 2,
  kOs = 3,
  kModelId = 4,
  kModel = 5,
  kMotherboard = 6,
  kProcessorId = 7,
  kProcessor = 9,
  kProcessorCodename = 10,
  kProcessorPackage = 11,
  kThreads = 12,
  kCores = 13,
  kProcessors = 14,
  kProcessorFrequency = 15,
  kL1i = 17,
  kL1iCount = 18,
  kL1d = 19,
  kL1dCount = 20,
  kL2 = 21,
  kL2Count = 22,
  kL3 = 23,
  kL3Count = 24,
  kMemory = 27,
  kMemoryType = 28,
  kBios = 29,
  kNorthbridge = 30,
  kSouthbridge = 31,
  kBuild = 36,
  kL4 = 39,
  kL4Count = 40,
  kGovernor = 43,
};

constexpr size_t kLabelWidth = 22;

std::string label(const char* key) { return StringTable::instance()->get_string(key, "", "", "", ""); }

SystemMetricType metric(int32_t id) { return static_cast<SystemMetricType>(id); }

mustache::Value<std::string>* text_value(const std::string& text) { return new mustache::Value<std::string>(text); }

// "  " + the label padded on the right to 22 characters (never cut) + value.
std::string text_line(const std::string& name, const std::string& value) {
  std::string line = "  " + name;
  if (name.size() < kLabelWidth) line.append(kLabelWidth - name.size(), ' ');
  return line + value + "\n";
}

}  // namespace

std::string Document::processor_count() const {
  std::string text = metric_text(kProcessor) + " @ " + metric_text(kProcessorFrequency) + "<br />";
  const uint64_t processors = metric_number(kProcessors);
  const uint64_t cores = metric_node(kCores) != nullptr ? metric_number(kCores) : metric_number(kThreads);
  const uint64_t threads = metric_number(kThreads);
  text += std::to_string(processors) + " " + label(processors < 2 ? "sysinfo_processor" : "sysinfo_processors");
  if (cores > processors) text += ", " + std::to_string(cores) + " " + label("sysinfo_cores");
  if (threads > cores) text += ", " + std::to_string(threads) + " " + label("sysinfo_threads");
  return text;
}

std::string Document::cache_count(SystemMetricType size, SystemMetricType count) const {
  const SystemNode* size_node = metric_node(static_cast<int32_t>(size));
  if (size_node == nullptr) return "";
  std::string text = size_node->value;
  const SystemNode* count_node = metric_node(static_cast<int32_t>(count));
  if (count_node != nullptr && count_node->ivalue >= 2) text += " x " + std::to_string(count_node->ivalue);
  return text;
}

mustache::HashMap* Document::mustache_hash_map() const {
  mustache::HashMap* map = Node::mustache_hash_map();
  map->set("platform", text_value(StringTable::instance()->get_string("document.version", version,
                                                                     metric_text(kPlatform), "", "")));
  map->set("platform_mobile", text_value(metric_text(kPlatform)));
  map->set("model", text_value(metric_text(kModel)));
  map->set("os", text_value(metric_text(kOs)));

  auto* rows = new mustache::Array;
  const auto row = [&](const char* key, const std::string& value) {
    auto* entry = new mustache::HashMap;
    entry->set("name", text_value(label(key)));
    entry->set("value", text_value(value));
    rows->append(entry);
  };
  const auto has = [&](int32_t id) { return metric_node(id) != nullptr; };
  const auto plain_row = [&](const char* key, int32_t id) {
    if (has(id)) row(key, metric_text(id));
  };

  plain_row("sysinfo_os", kOs);
  plain_row("sysinfo_build", kBuild);
  plain_row("sysinfo_model", kModel);
  plain_row("sysinfo_modelid", kModelId);
  plain_row("sysinfo_motherboard", kMotherboard);
  row("sysinfo_processor", processor_count());
  plain_row("sysinfo_processorid", kProcessorId);
  plain_row("sysinfo_processorpackage", kProcessorPackage);
  plain_row("sysinfo_processorcodename", kProcessorCodename);
  // The four cache rows go together, on the L1 instruction cache alone.
  if (has(kL1i)) {
    row("sysinfo_processorl1i", cache_count(metric(kL1i), metric(kL1iCount)));
    row("sysinfo_processorl1d", cache_count(metric(kL1d), metric(kL1dCount)));
    row("sysinfo_processorl2", cache_count(metric(kL2), metric(kL2Count)));
    row("sysinfo_processorl3", cache_count(metric(kL3), metric(kL3Count)));
  }
  plain_row("sysinfo_governor", kGovernor);
  if (has(kL4)) row("sysinfo_processorl4", cache_count(metric(kL4), metric(kL4Count)));
  row("sysinfo_memory", metric_text(kMemory) + " " + metric_text(kMemoryType));
  plain_row("sysinfo_northbridge", kNorthbridge);
  plain_row("sysinfo_southbridge", kSouthbridge);
  plain_row("sysinfo_bios", kBios);

  map->set("sysinfo", rows);
  return map;
}

std::string Document::text_metrics() const {
  std::string text;
  const auto has = [&](int32_t id) { return metric_node(id) != nullptr; };
  const auto line = [&](const char* key, const std::string& value) { text += text_line(label(key), value); };
  const auto plain_line = [&](const char* key, int32_t id) {
    if (has(id)) line(key, metric_text(id));
  };
  // Unlike cache_count(), the text block writes the line even without the
  // size metric.
  const auto cache_line = [&](const char* key, int32_t size, int32_t count) {
    std::string value = metric_text(size);
    if (has(count) && metric_number(count) >= 2) value += " x " + std::to_string(metric_number(count));
    line(key, value);
  };

  plain_line("sysinfo_os", kOs);
  plain_line("sysinfo_model", kModel);
  plain_line("sysinfo_modelid", kModelId);
  plain_line("sysinfo_motherboard", kMotherboard);
  line("sysinfo_processor", metric_text(kProcessor) + " @ " + metric_text(kProcessorFrequency));

  const uint64_t processors = metric_number(kProcessors);
  const uint64_t cores = has(kCores) ? metric_number(kCores) : metric_number(kThreads);
  const uint64_t threads = metric_number(kThreads);
  std::string counts =
      std::to_string(processors) + " " + label(processors < 2 ? "sysinfo_processor" : "sysinfo_processors");
  if (cores > processors) counts += ", " + std::to_string(cores) + " " + label("sysinfo_cores");
  // The text block shows the threads also when they exceed only the
  // processors.
  if (threads > cores || threads > processors) {
    counts += ", " + std::to_string(threads) + " " + label("sysinfo_threads");
  }
  text += text_line("", counts);

  plain_line("sysinfo_processorid", kProcessorId);
  plain_line("sysinfo_processorpackage", kProcessorPackage);
  plain_line("sysinfo_processorcodename", kProcessorCodename);
  cache_line("sysinfo_processorl1i", kL1i, kL1iCount);
  cache_line("sysinfo_processorl1d", kL1d, kL1dCount);
  cache_line("sysinfo_processorl2", kL2, kL2Count);
  cache_line("sysinfo_processorl3", kL3, kL3Count);
  if (has(kL4)) cache_line("sysinfo_processorl4", kL4, kL4Count);
  plain_line("sysinfo_governor", kGovernor);
  line("sysinfo_memory", metric_text(kMemory) + " " + metric_text(kMemoryType));
  plain_line("sysinfo_northbridge", kNorthbridge);
  plain_line("sysinfo_southbridge", kSouthbridge);
  plain_line("sysinfo_bios", kBios);
  plain_line("sysinfo_compiler", kCompiler);
  return text;
}

std::string Document::suggest_description() const {
  static const char* const kKeys[] = {
      "document_description_benchmark", "document_description_stress",  "document_description_workload",
      "document_description_section",   "document_description_battery", "document_description_thermal",
  };
  const auto index = static_cast<uint32_t>(type);
  return label(index < std::size(kKeys) ? kKeys[index] : "document_description_unknown");
}

std::string Document::suggest_filename() const { return suggest_filename_at(std::time(nullptr)); }

std::string Document::suggest_filename_at(std::time_t when) const {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[64];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0) stamp[0] = '\0';
  return metric_text(kModel) + " " + suggest_description() + " - " + stamp + ".cv3";
}
