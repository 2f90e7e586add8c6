/*
 * Reads the model identifier, bus clock and memory size through named kernel values. The model
 * name comes from the model table keyed by identifier and processor brand. OS, memory type and GPU
 * list stay empty.
 */
#include "sysinfo/darwin_system.h"

#include "sysinfo/mac_model.h"
#include "sysinfo/sysctl_query.h"

DarwinSystem::DarwinSystem() = default;
DarwinSystem::~DarwinSystem() = default;

// Both calls are virtual, so a subclass's model_id and cpu_brand are what feed the table lookup.
std::string DarwinSystem::model() const {
  return MacModel::lookup_name(model_id(), cpu_brand());
}
std::string DarwinSystem::model_id() const {
  return call_sysctl_string("hw.model");
}
std::string DarwinSystem::motherboard() const {
  return model_id();
}
std::string DarwinSystem::os() const {
  return std::string();
}
uint64_t DarwinSystem::bus_frequency() const {
  return call_sysctl("hw.busfrequency");
}
uint64_t DarwinSystem::memory_size() const {
  return call_sysctl("hw.memsize");
}
std::string DarwinSystem::memory_type() const {
  return std::string();
}
std::vector<std::string> DarwinSystem::gpu_models() const {
  return {};
}
