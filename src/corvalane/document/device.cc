/*
 * Reads the comparison device list from JSON text, copying six fields of each element of the array
 * "devices" into a Device appended to the caller's vector.
 */
#include "corvalane/document/device.h"

#include "base/json.h"

bool Device::parse_json(const std::string& text, std::vector<Device>* devices) {
  // A missing or non-array "devices" throws here, before any row is appended.
  const json::Array rows = json::Object::parse(text).value("devices").get<json::Array>();
  for (size_t i = 0; i < rows.size(); ++i) {
    const json::Object row = rows.value(i).get<json::Object>();
    Device device;
    device.name = row.value("name").get<std::string>();
    device.processor = row.value("processor").get<std::string>();
    device.frequency = row.value("frequency").get<int>();
    device.cores = row.value("cores").get<int>();
    device.score = row.value("score").get<int>();
    device.multicore_score = row.value("multicore_score").get<int>();
    devices->push_back(device);
  }
  return true;
}
