/*
 * Builds each system-information line by asking the metric source for one or two metrics and
 * joining them with fixed separators. The default source reads the shown value of the system
 * metrics. Nothing is kept here, so every call asks the source again.
 */
#include "app/corvalane_service.h"

namespace app {

VXCorvalaneService::VXCorvalaneService()
    : source_([](SystemMetricType type) { return sysinfo_shown_value(type, sysinfo_value); }) {}

VXCorvalaneService::VXCorvalaneService(MetricSource source) : source_(std::move(source)) {}

std::string VXCorvalaneService::processor() const {
  return source_(SystemMetricType::processor) + " @ " +
         source_(SystemMetricType::processorfrequency);
}

std::string VXCorvalaneService::model() const {
  return source_(SystemMetricType::model);
}

std::string VXCorvalaneService::model_id() const {
  return source_(SystemMetricType::modelid);
}

std::string VXCorvalaneService::memory() const {
  return source_(SystemMetricType::memory) + " " + source_(SystemMetricType::memorytype);
}

std::string VXCorvalaneService::operating_system() const {
  return source_(SystemMetricType::os);
}

}  // namespace app
