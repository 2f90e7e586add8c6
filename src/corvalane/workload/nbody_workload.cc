/*
 * Builds the N-Body workload. The factory picks body and step counts by size class, and the
 * constructor gives every thread a zeroed body array and a simulator that borrows it. reset_bodies
 * lays every array on the same grid, and worker runs one thread's simulator for steps_ steps. The
 * simulators hold pointers into bodies_, so the arrays must stay where they are for the workload's
 * lifetime; reset only rewrites their contents.
 */
#include "corvalane/workload/nbody_workload.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kBoundMin = 0.0f;
constexpr float kBoundMax = 50.0f;
constexpr float kMinSideLength = 0.1f;
constexpr float kTheta = 0.5f;
constexpr float kTimeStep = 500.0f;
constexpr float kBodyMass = 1000.0f;
// The start grid of 1000 bodies needs about 2,950 octants.
constexpr unsigned long kPoolSize = 5500;

}  // namespace

Workload* NBodyWorkload::factory(const WorkloadParameters* params, const WorkloadOptions* options) {
  switch (options->size_class) {
    case 0:
      return new NBodyWorkload(params, options, 1000, 5);
    case 1:
      return new NBodyWorkload(params, options, 1000, 40);
  }
  return nullptr;
}

NBodyWorkload::NBodyWorkload(const WorkloadParameters* params,
                             const WorkloadOptions* options,
                             int bodies,
                             int steps)
    : Workload(params, options, &Workload::processor_governor), body_count_(bodies), steps_(steps) {
  // A negative body count gives empty arrays; reset_bodies then places nothing and compute_work
  // reports 0.
  const auto n = static_cast<size_t>(std::max(bodies, 0));
  bodies_.reserve(thread_count());
  simulators_.resize(thread_count());
  for (int tid = 0; tid < thread_count(); ++tid) {
    bodies_.emplace_back(n);
    std::fill(bodies_.back().begin(), bodies_.back().end(), Body{});
  }
  reset_bodies();
  for (int tid = 0; tid < thread_count(); ++tid) {
    // init comes only after reset_bodies has filled every array. Each simulator gets the same pool
    // size, box [0, 50), cut-off, theta and time step.
    simulators_[tid].init(bodies_[tid].data(), n, kPoolSize, kBoundMin, kBoundMax, kMinSideLength,
                          kTheta, kTimeStep);
  }
}

NBodyWorkload::~NBodyWorkload() = default;

void NBodyWorkload::reset() {
  reset_bodies();
}

void NBodyWorkload::worker(int tid) {
  simulators_[tid].run_simulation(static_cast<unsigned long>(steps_));
}

uint64_t NBodyWorkload::compute_work() const {
  // n ln n is not a number below one body.
  if (body_count_ < 1)
    return 0;
  const double n = static_cast<double>(body_count_);
  const auto pairs = static_cast<uint64_t>(n * std::log(n));
  return pairs * static_cast<uint64_t>(steps_) * static_cast<uint64_t>(thread_count());
}

void NBodyWorkload::reset_bodies() {
  const int n = body_count_;
  // For 1000 bodies k is 10, so the spacing is 50 / 11, about 4.55, and the points run from about
  // 4.55 to 45.45 on each axis, inside the box.
  const auto k = static_cast<int>(std::ceil(std::pow(static_cast<double>(n), 0.3333333333333333)));
  if (n < 1 || k < 1)
    return;
  const float s = 50.0f / static_cast<float>(k + 1);
  for (AlignedArray<Body>& bodies : bodies_) {
    int b = 0;
    // The b < n tests stop partway through the grid. With 10 bodies k is 3, and only the first 10
    // of its 27 points are filled.
    for (int i = 1; i <= k && b < n; ++i) {
      for (int j = 1; j <= k && b < n; ++j) {
        for (int l = 1; l <= k && b < n; ++l, ++b) {
          Body& body = bodies[b];
          body.mass = kBodyMass;
          const float position[3] = {static_cast<float>(i) * s, static_cast<float>(j) * s,
                                     static_cast<float>(l) * s};
          const float weighted[3] = {position[0] * kBodyMass, position[1] * kBodyMass,
                                     position[2] * kBodyMass};
          body.set_mass_centre(position);
          body.set_m_times_mc(weighted);
          body.clear_force();
          body.clear_velocity();
          body.absorbed = false;
        }
      }
    }
  }
}
