#include "sysinfo/mac_model.h"

#include <memory>
#include <vector>

std::map<std::pair<std::string, std::string>, MacModel*> MacModel::models;

namespace {

// Owns every record the fill creates, including those that a later row
// pushed out of the map, so they stay valid for the life of the process.
std::vector<std::unique_ptr<MacModel>>& records() {
  static std::vector<std::unique_ptr<MacModel>> all;
  return all;
}

// Blanks, tabs and newlines off both ends; inner runs stay.
// TODO(sysinfo): use trim() from base/string_util.h once it is on main.
std::string trim_brand(const std::string& s) {
  const char* const kBlanks = " \t\n";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

void MacModel::initialize_models() {
  static bool initialized = false;
  if (initialized) return;
  for (size_t row = 0; row < mac_model_internal::kRowCount; ++row) {
    const mac_model_internal::Row& source = mac_model_internal::kRows[row];
    auto model = std::make_unique<MacModel>();
    model->ordinal = static_cast<uint32_t>(row + 1);
    model->id = source.id;
    model->name = source.name;
    MacModel* record = model.get();
    records().push_back(std::move(model));
    for (const char* brand : source.brands) {
      if (brand) models[{source.id, brand}] = record;
    }
  }
  initialized = true;
}

const MacModel* MacModel::lookup(const std::string& model_id, const std::string& cpu_brand) {
  initialize_models();
  auto it = models.find({model_id, trim_brand(cpu_brand)});
  return it == models.end() ? nullptr : it->second;
}
