#ifndef CORVALANE_WORKLOAD_NBODY_SIMULATOR_H_
#define CORVALANE_WORKLOAD_NBODY_SIMULATOR_H_

#include <cstddef>
#include <memory>

#include "base/aligned_array.h"

// Gravitation between bodies by the Barnes-Hut method, in single precision:
// each step builds an octree over the bodies, walks it once per body to sum
// the forces (a far octant acting as one mass), then moves the bodies in a
// periodic box. Nothing here is shared between simulators; one simulator is
// used by one thread at a time.

constexpr float kGravitationalConstant = 6.67384e-11f;

// One body. Plain data: value-initialise (Body{}) for a zeroed body.
struct Body {
  void clear_force() { force[0] = force[1] = force[2] = 0.0f; }
  void clear_velocity() { velocity[0] = velocity[1] = velocity[2] = 0.0f; }
  void set_mass_centre(const float* p);
  void set_m_times_mc(const float* p);

  float mass;
  float mass_centre[3];  // position
  // mass x position, as of the start or the last absorption; moving the body
  // leaves it as it was, so internal octants see the start positions.
  float m_times_mc[3];
  float velocity[3];
  float force[3];
  // Merged into another body: skipped by tree building, forces and motion.
  bool absorbed;
};

class OctantPool;

// One node of the octree over a cubic box: a leaf holds at most one body, an
// internal octant has all eight children. Plain data handed out zeroed by
// an OctantPool, which owns it.
struct Octant {
  // Adds b below this octant: a leaf takes it, divides, or (once no larger
  // than min_side_length) lets its body absorb b. Absorbed bodies are ignored.
  void add(Body* b);
  void add_body_to_internal_node(Body* b);
  void divide_octant_and_add_body(Body* b);
  // Takes the eight children from the pool and gives them their boxes.
  void divide_octant();
  // Sets the box; stops the program when it is not a cube.
  void set_bounds(const float* lower, const float* upper);
  // Adds the force of everything below this octant to b.force, treating an
  // octant whose side over distance is below theta as one mass.
  void add_force_to_body(Body* b, float theta) const;

  OctantPool* pool;
  Body* body;           // a leaf's body, or null
  Octant* children[8];  // all null for a leaf
  float min[3];
  float mid[3];
  float max[3];
  float side_length;
  float mass;
  float centre[3];
  float m_times_mc[3];
  float min_side_length;
};

// A fixed-capacity arena of octants, emptied in one step: a simulation step
// allocates nothing. Not for use by several threads at once. Its counters
// change with every octant handed out, so each pool has cache lines of its
// own: the pools of several threads' simulators are made one after another
// and would otherwise share lines, which the threads would then pass back and
// forth.
class alignas(64) OctantPool {
 public:
  // Throws std::bad_alloc when the storage cannot be allocated.
  explicit OctantPool(size_t max_num_instances);
  OctantPool(const OctantPool&) = delete;
  OctantPool& operator=(const OctantPool&) = delete;

  // The next octant, zeroed, with its pool set. Running out is an internal
  // error that stops the program.
  Octant* get_new_octant_instance();
  // Forgets every octant handed out.
  void reset();

  size_t num_instances() const { return num_instances_; }
  size_t max_num_instances() const { return max_num_instances_; }

 private:
  AlignedArray<Octant> storage_;
  Octant* next_;
  size_t max_num_instances_;
  size_t num_instances_ = 0;
};

// Runs steps over an array of bodies it borrows: the bodies must outlive the
// simulator (or the next init). One thread at a time. On cache lines of its
// own, for the same reason as the pool: the simulators of a run's threads lie
// side by side in one array, and each step writes the root.
class alignas(64) BarnesHutNBodySimulator {
 public:
  BarnesHutNBodySimulator() = default;
  BarnesHutNBodySimulator(const BarnesHutNBodySimulator&) = delete;
  BarnesHutNBodySimulator& operator=(const BarnesHutNBodySimulator&) = delete;
  BarnesHutNBodySimulator(BarnesHutNBodySimulator&&) = default;
  BarnesHutNBodySimulator& operator=(BarnesHutNBodySimulator&&) = default;
  ~BarnesHutNBodySimulator();

  // Stores the values and makes a new pool of pool_size octants, releasing
  // any earlier one. The box is [bound_min, bound_max) on each axis. Throws
  // std::bad_alloc when the pool cannot be allocated.
  void init(Body* bodies,
            unsigned long n,
            unsigned long pool_size,
            float bound_min,
            float bound_max,
            float min_side_length,
            float theta,
            float time_step);

  // Each step: build the tree, sum the forces on every body still present,
  // move them, empty the pool.
  void run_simulation(unsigned long steps);
  void build_octree();
  void update_positions();

  const Octant* root() const { return root_; }
  const OctantPool* pool() const { return pool_.get(); }

 private:
  std::unique_ptr<OctantPool> pool_;
  Body* bodies_ = nullptr;
  size_t n_ = 0;
  Octant* root_ = nullptr;  // null between steps
  float bound_min_ = 0.0f;
  float bound_max_ = 0.0f;
  float min_side_length_ = 0.0f;
  float theta_ = 0.0f;
  float time_step_ = 0.0f;
};

#endif  // CORVALANE_WORKLOAD_NBODY_SIMULATOR_H_
