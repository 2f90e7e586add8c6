#include "sysinfo/mac_model.h"

#include <memory>
#include <vector>

#include "base/string_util.h"

std::map<std::pair<std::string, std::string>, MacModel*> MacModel::models;

namespace {

// Owns every record the fill creates, including those that a later row
// pushed out of the map, so they stay valid for the life of the process.
std::vector<std::unique_ptr<MacModel>>& records() {
  static std::vector<std::unique_ptr<MacModel>> all;
  return all;
}

}  // namespace

void MacModel::initialize_models() {
  static bool initialized = false;
  if (initialized)
    return;
  for (size_t row = 0; row < mac_model_internal::kRowCount; ++row) {
    const mac_model_internal::Row& source = mac_model_internal::kRows[row];
    auto model = std::make_unique<MacModel>();
    model->ordinal = static_cast<uint32_t>(row + 1);
    model->id = source.id;
    model->name = source.name;
    MacModel* record = model.get();
    records().push_back(std::move(model));
    for (const char* brand : source.brands) {
      if (brand)
        models[{source.id, brand}] = record;
    }
  }
  initialized = true;
}

const MacModel* MacModel::lookup(const std::string& model_id, const std::string& cpu_brand) {
  initialize_models();
  auto it = models.find({model_id, trim(cpu_brand)});
  return it == models.end() ? nullptr : it->second;
}
