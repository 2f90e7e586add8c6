#include "corvalane/workload/nbody_workload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

Body body_at(float x, float y, float z, float mass = 1000.0f) {
  Body body{};
  body.mass = mass;
  const float position[3] = {x, y, z};
  const float weighted[3] = {x * mass, y * mass, z * mass};
  body.set_mass_centre(position);
  body.set_m_times_mc(weighted);
  return body;
}

// A simulator with the workload's constants over bodies it borrows.
void init_simulator(BarnesHutNBodySimulator* simulator, std::vector<Body>* bodies) {
  simulator->init(bodies->data(), bodies->size(), 5500, 0.0f, 50.0f, 0.1f, 0.5f, 500.0f);
}

// The workload's start grid of n bodies, from thread 0 of a fresh workload.
std::vector<Body> start_grid(int n) {
  WorkloadParameters params{kWorkloadNBody, false};
  WorkloadOptions options;
  NBodyWorkload workload(&params, &options, n, 1);
  return std::vector<Body>(workload.bodies(0), workload.bodies(0) + n);
}

double norm(const double* v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Field by field, floats bit for bit (memcmp would also compare padding).
void expect_same_body(const Body& a, const Body& b, const std::string& label) {
  EXPECT_EQ(a.mass, b.mass) << label;
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(a.mass_centre[axis], b.mass_centre[axis]) << label << " axis " << axis;
    EXPECT_EQ(a.m_times_mc[axis], b.m_times_mc[axis]) << label << " axis " << axis;
    EXPECT_EQ(a.velocity[axis], b.velocity[axis]) << label << " axis " << axis;
    EXPECT_EQ(a.force[axis], b.force[axis]) << label << " axis " << axis;
  }
  EXPECT_EQ(a.absorbed, b.absorbed) << label;
}

// With theta 0.5 the tree's error is about 1% of a typical force. The eight
// bodies at the centre of the grid feel pulls that almost cancel, so there
// the error reaches 6.4% of their own small net force; the bound is therefore
// 2% of the largest force, per body, and 2% over the whole field.
TEST(NBodyTest, FirstStepForcesMatchDirectSum) {
  std::vector<Body> bodies = start_grid(1000);
  const std::vector<Body> start = bodies;
  BarnesHutNBodySimulator simulator;
  init_simulator(&simulator, &bodies);
  simulator.run_simulation(1);

  std::vector<double> errors;
  double largest = 0;
  double error_squares = 0;
  double force_squares = 0;
  for (size_t i = 0; i < start.size(); ++i) {
    // Every pair in double, from the start positions.
    double direct[3] = {0, 0, 0};
    for (size_t j = 0; j < start.size(); ++j) {
      if (j == i)
        continue;
      double delta[3];
      for (int axis = 0; axis < 3; ++axis) {
        delta[axis] = static_cast<double>(start[j].mass_centre[axis]) - start[i].mass_centre[axis];
      }
      const double r = norm(delta);
      const double f = 6.67384e-11 * 1000.0 * 1000.0 / (r * r);
      for (int axis = 0; axis < 3; ++axis)
        direct[axis] += f * delta[axis] / r;
    }
    double error[3];
    for (int axis = 0; axis < 3; ++axis)
      error[axis] = bodies[i].force[axis] - direct[axis];
    errors.push_back(norm(error));
    largest = std::max(largest, norm(direct));
    error_squares += norm(error) * norm(error);
    force_squares += norm(direct) * norm(direct);
  }
  for (size_t i = 0; i < errors.size(); ++i)
    ASSERT_LT(errors[i], 0.02 * largest) << "body " << i;
  EXPECT_LT(std::sqrt(error_squares / force_squares), 0.02);
}

TEST(NBodyTest, CoincidentBodiesMerge) {
  // Bodies 1 and 2 coincide: they share an octant down to the smallest side,
  // and the first in array order absorbs the second.
  std::vector<Body> bodies = {body_at(30, 30, 30), body_at(10, 10, 10), body_at(10, 10, 10)};
  BarnesHutNBodySimulator simulator;
  init_simulator(&simulator, &bodies);
  simulator.run_simulation(1);

  EXPECT_FALSE(bodies[1].absorbed);
  EXPECT_TRUE(bodies[2].absorbed);
  EXPECT_EQ(bodies[1].mass, 2000.0f);
  EXPECT_EQ(bodies[1].m_times_mc[0], 20000.0f);
  // Body 0 feels one mass of 2000 at (10, 10, 10).
  const double r = std::sqrt(3.0) * 20.0;
  const double expected = 6.67384e-11 * 2000.0 * 1000.0 / (r * r) / std::sqrt(3.0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(bodies[0].force[axis], -expected, expected * 1e-5) << axis;
  }

  // The absorbed body stays put and takes no part in later steps.
  const Body absorbed = bodies[2];
  const float merged_force = bodies[1].force[0];
  simulator.run_simulation(1);
  expect_same_body(bodies[2], absorbed, "absorbed body");
  EXPECT_NEAR(bodies[1].force[0], merged_force, std::fabs(merged_force) * 1e-3);
}

TEST(NBodyTest, MotionWrapsAroundTheBox) {
  // One body feels no force; its velocity alone moves it by 500 v per step.
  // 1/512 x 500 = 0.9765625, so every value here is exact.
  struct Case {
    float x;
    float v;
    float expected;
  };
  const Case cases[] = {
      {25.0f, 0.0f, 25.0f},              // alone and at rest: stays
      {0.5f, -1.0f / 512, 49.5234375f},  // below 0: re-enters at 50 + p
      {49.5f, 1.0f / 512, 0.4765625f},   // past 50: p - 50
      {49.0234375f, 1.0f / 512, 0.0f},   // exactly 50 counts as past
      {0.9765625f, -1.0f / 512, 0.0f},   // exactly 0 stays
  };
  for (const Case& c : cases) {
    std::vector<Body> bodies = {body_at(c.x, 20.0f, 30.0f)};
    bodies[0].velocity[0] = c.v;
    BarnesHutNBodySimulator simulator;
    init_simulator(&simulator, &bodies);
    simulator.run_simulation(1);
    EXPECT_EQ(bodies[0].mass_centre[0], c.expected) << "x " << c.x << " v " << c.v;
    EXPECT_EQ(bodies[0].mass_centre[1], 20.0f);
    EXPECT_EQ(bodies[0].mass_centre[2], 30.0f);
    EXPECT_EQ(bodies[0].force[0], 0.0f);
  }
}

TEST(NBodyTest, StartGridFillsInIndexOrder) {
  // Nine bodies: k = 3, spacing 50 / 4, so only the first x plane is used.
  const std::vector<Body> bodies = start_grid(9);
  for (int b = 0; b < 9; ++b) {
    const float expected[3] = {12.5f, 12.5f * static_cast<float>(1 + b / 3),
                               12.5f * static_cast<float>(1 + b % 3)};
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(bodies[b].mass_centre[axis], expected[axis]) << b << " " << axis;
      EXPECT_EQ(bodies[b].m_times_mc[axis], expected[axis] * 1000.0f) << b << " " << axis;
    }
    EXPECT_EQ(bodies[b].mass, 1000.0f);
    EXPECT_FALSE(bodies[b].absorbed);
  }
  // 1000 bodies: k = 10, spacing 50 / 11; the last sits at 10 x spacing.
  const std::vector<Body> grid = start_grid(1000);
  EXPECT_EQ(grid[999].mass_centre[0], 10.0f * (50.0f / 11.0f));
  EXPECT_EQ(grid[1].mass_centre[2], 2.0f * (50.0f / 11.0f));
}

TEST(NBodyTest, StartGridTreeFitsThePool) {
  std::vector<Body> bodies = start_grid(1000);
  BarnesHutNBodySimulator simulator;
  init_simulator(&simulator, &bodies);
  simulator.build_octree();
  EXPECT_GT(simulator.pool()->num_instances(), 1000u);
  EXPECT_LT(simulator.pool()->num_instances(), 5500u);
  EXPECT_EQ(simulator.root()->mass, 1000.0f * 1000.0f);
}

TEST(NBodyWorkloadTest, EveryIterationStartsAgainOnEveryThread) {
  WorkloadParameters params{kWorkloadNBody, true};
  WorkloadOptions options;
  options.threads = 2;
  options.iterations = 2;
  std::unique_ptr<Workload> workload(NBodyWorkload::factory(&params, &options));
  ASSERT_NE(workload, nullptr);
  workload->run();
  ASSERT_EQ(workload->result().times.size(), 2u);

  // The same 5 steps from the start grid, once.
  std::vector<Body> expected = start_grid(1000);
  BarnesHutNBodySimulator simulator;
  init_simulator(&simulator, &expected);
  simulator.run_simulation(5);
  auto* nbody = static_cast<NBodyWorkload*>(workload.get());
  for (int tid = 0; tid < 2; ++tid) {
    for (int b = 0; b < 1000; ++b) {
      expect_same_body(nbody->bodies(tid)[b], expected[b],
                       "tid " + std::to_string(tid) + " body " + std::to_string(b));
    }
  }
}

// The 64-byte cache lines [first, last] that size bytes at p touch.
std::pair<uintptr_t, uintptr_t> cache_lines(const void* p, size_t size) {
  const auto address = reinterpret_cast<uintptr_t>(p);
  return {address / 64, (address + size - 1) / 64};
}

TEST(NBodyWorkloadTest, ThreadsWriteNoCacheLineInCommon) {
  // What each step writes: the simulator (its root), its pool (the counters
  // of every octant handed out) and the bodies. No line of one thread's may
  // be a line of another's, or the threads pass it back and forth.
  WorkloadParameters params{kWorkloadNBody, true};
  WorkloadOptions options;
  options.threads = 4;
  std::unique_ptr<Workload> workload(NBodyWorkload::factory(&params, &options));
  ASSERT_NE(workload, nullptr);
  auto* nbody = static_cast<NBodyWorkload*>(workload.get());
  std::vector<std::pair<std::pair<uintptr_t, uintptr_t>, int>> written;  // lines, tid
  for (int tid = 0; tid < 4; ++tid) {
    const BarnesHutNBodySimulator& simulator = nbody->simulator(tid);
    written.push_back({cache_lines(&simulator, sizeof(simulator)), tid});
    written.push_back({cache_lines(simulator.pool(), sizeof(OctantPool)), tid});
    written.push_back(
        {cache_lines(nbody->bodies(tid), sizeof(Body) * static_cast<size_t>(nbody->body_count())),
         tid});
  }
  for (const auto& [a, a_tid] : written) {
    for (const auto& [b, b_tid] : written) {
      if (a_tid == b_tid)
        continue;
      EXPECT_TRUE(a.second < b.first || b.second < a.first)
          << "tid " << a_tid << " lines " << a.first << "-" << a.second << ", tid " << b_tid
          << " lines " << b.first << "-" << b.second;
    }
  }
}

TEST(NBodyWorkloadTest, WorkIsNLogNPerStepAndThread) {
  WorkloadParameters params{kWorkloadNBody, true};
  WorkloadOptions options;
  options.threads = 2;
  std::unique_ptr<Workload> small(NBodyWorkload::factory(&params, &options));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->units(), kWorkloadUnitPairsPerSecond);
  EXPECT_EQ(small->compute_work(), 69070u);

  params.multithreaded = false;
  options.size_class = 1;
  std::unique_ptr<Workload> large(NBodyWorkload::factory(&params, &options));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->compute_work(), 6907u * 40);
  options.size_class = 2;
  EXPECT_EQ(NBodyWorkload::factory(&params, &options), nullptr);
}

TEST(NBodyDeathTest, InternalErrorsStop) {
  OctantPool pool(1);
  ASSERT_NE(pool.get_new_octant_instance(), nullptr);
  EXPECT_DEATH(pool.get_new_octant_instance(), "num_instances_ < max_num_instances_");

  Octant octant{};
  const float lower[3] = {0, 0, 0};
  const float upper[3] = {1, 2, 1};
  EXPECT_DEATH(octant.set_bounds(lower, upper), "side_length");
}

}  // namespace
