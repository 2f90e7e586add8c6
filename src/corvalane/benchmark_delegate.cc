/*
 * Gives every BenchmarkDelegate callback an empty body, so a subclass overrides only the callbacks
 * it wants and the driver can call all of them unconditionally.
 */
#include "corvalane/benchmark_delegate.h"

void BenchmarkDelegate::progress(float) {}
void BenchmarkDelegate::progress_steps(uint32_t, uint32_t) {}
void BenchmarkDelegate::stress_progress(uint32_t, uint32_t, uint32_t, uint32_t) {}
void BenchmarkDelegate::battery_start(BatteryDocument*) {}
void BenchmarkDelegate::battery_progress(BatteryDocument*) {}
void BenchmarkDelegate::thermal_start(ThermalDocument*) {}
void BenchmarkDelegate::thermal_progress(ThermalDocument*) {}
// By default the timer failure is ignored; the driver's caller still receives null for that run.
void BenchmarkDelegate::error(const std::string&, const std::string&) {}
void BenchmarkDelegate::start_benchmark(Document*) {}
void BenchmarkDelegate::finish_benchmark(Document*) {}
void BenchmarkDelegate::start_workload_section(const std::string&) {}
void BenchmarkDelegate::finish_workload_section(SectionNode*) {}
void BenchmarkDelegate::start_workload(const std::string&) {}
void BenchmarkDelegate::finish_workload(WorkloadNode*) {}
