#ifndef CORVALANE_WORKLOAD_NBODY_WORKLOAD_H_
#define CORVALANE_WORKLOAD_NBODY_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/nbody_simulator.h"
#include "corvalane/workload/workload.h"

// "N-Body" (2010): every thread simulates its own copy of the bodies with its
// own Barnes-Hut simulator in the box [0, 50)^3. All copies start from the
// same regular grid before every iteration; no random numbers are used.
class NBodyWorkload : public Workload {
 public:
  // 1000 bodies, 5 steps for size class 0 and 40 for 1; null for any other.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Throws std::bad_alloc when memory runs out.
  NBodyWorkload(const WorkloadParameters* params,
                const WorkloadOptions* options,
                int bodies,
                int steps);
  ~NBodyWorkload() override;

  WorkloadUnit units() const override { return kWorkloadUnitPairsPerSecond; }
  // Puts every thread's bodies back on the start grid.
  void reset() override;
  void worker(int tid) override;
  // trunc(n ln n) x steps x threads: 6907 x steps per thread for 1000 bodies.
  uint64_t compute_work() const override;

  // Body b of n sits on the grid of k^3 points, k = ceil(cbrt(n)), spacing
  // 50 / (k + 1), filled x outermost, z innermost; mass 1000 at rest.
  void reset_bodies();

  int body_count() const { return body_count_; }
  int steps() const { return steps_; }
  const Body* bodies(int tid) const { return bodies_[tid].data(); }
  const BarnesHutNBodySimulator& simulator(int tid) const { return simulators_[tid]; }

 private:
  int body_count_;
  int steps_;
  // One array and one simulator per thread; thread tid touches only its own.
  std::vector<AlignedArray<Body>> bodies_;
  std::vector<BarnesHutNBodySimulator> simulators_;
};

#endif  // CORVALANE_WORKLOAD_NBODY_WORKLOAD_H_
