/*
 * Tests the streaming workload (copy, scale, add and triad over float arrays a, b and c), its
 * standalone kernels and the fixed-size StreamTask. StreamWorkload keeps a set of arrays per
 * thread; the tests call initialize(tid) before worker(tid), after which a holds 1, b holds 2 and
 * c holds the kernel's result. Work is counted in bytes: threads * length * 8 repetitions * bytes
 * per element, where bytes per element depends on how many arrays the kernel touches.
 */
#include "corvalane/workload/stream_workload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/cpu_dispatch.h"
#include "corvalane/workload/metadata.h"
#include "corvalane/workload/stream_kernels.h"
#include "corvalane/workload/stream_task.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// One row per kernel. expected_c is the value every element of c must hold, and bytes_per_element
// is 8 for kernels that touch two float arrays and 12 for those that touch three.
struct KernelCase {
  WorkloadType type;
  float expected_c;
  uint64_t bytes_per_element;
};

// a = 1, b = 2, scalar 3.
const KernelCase kKernels[] = {
    {kWorkloadStreamCopy, 1.0f, 8},
    {kWorkloadStreamScale, 3.0f, 8},
    {kWorkloadStreamAdd, 3.0f, 12},
    {kWorkloadStreamTriad, 5.0f, 12},
};

TEST(StreamWorkloadTest, OneWorkerCallFillsC) {
  // 1003 elements: whole steps of eight and a scalar tail.
  for (const KernelCase& k : kKernels) {
    SCOPED_TRACE(k.type);
    WorkloadParameters params{k.type, false};
    WorkloadOptions options;
    StreamWorkload workload(&params, &options, 1003);
    // repetitions() is 8, which is where the factor of 8 in every work formula below comes from.
    EXPECT_EQ(workload.repetitions(), 8u);
    EXPECT_EQ(workload.units(), kWorkloadUnitBytesPerSecond);
    workload.initialize(0);
    workload.worker(0);
    for (uint64_t i = 0; i < 1003; ++i) {
      ASSERT_EQ(workload.c(0)[i], k.expected_c) << "i " << i;
      ASSERT_EQ(workload.a(0)[i], 1.0f) << "i " << i;
      ASSERT_EQ(workload.b(0)[i], 2.0f) << "i " << i;
    }
  }
}

TEST(StreamWorkloadTest, RunsOnTwoThreadsThroughTheTable) {
  WorkloadParameters params{kWorkloadStreamTriad, true};
  WorkloadOptions options;
  options.threads = 2;
  options.iterations = 2;
  StreamWorkload workload(&params, &options, 4096);
  ASSERT_EQ(workload.thread_count(), 2);
  workload.run();
  EXPECT_EQ(workload.result().times.size(), 2u);
  // result().work equals compute_work(): 2 threads * 4096 elements * 8 repetitions * 12 bytes for
  // triad. The iteration count does not enter it.
  EXPECT_EQ(workload.result().work, 2u * 4096 * 8 * 12);
  for (int tid = 0; tid < 2; ++tid) {
    for (uint64_t i = 0; i < 4096; ++i)
      ASSERT_EQ(workload.c(tid)[i], 5.0f) << tid << " " << i;
  }
}

TEST(StreamWorkloadTest, WorkFormula) {
  // Two threads, size class 0 on a 2 GiB machine.
  const uint64_t length = StreamWorkload::array_length(2048 * kMiB, 0);
  // On a 2 GiB machine, size class 0 gives 5242880 floats, which is 20 MiB per array.
  ASSERT_EQ(length, 5242880u);
  for (const KernelCase& k : kKernels) {
    WorkloadParameters params{k.type, true};
    WorkloadOptions options;
    options.threads = 2;
    StreamWorkload workload(&params, &options, length);
    ASSERT_EQ(workload.thread_count(), 2);
    EXPECT_EQ(workload.compute_work(), 2 * length * 8 * k.bytes_per_element) << k.type;
  }
  WorkloadParameters triad{kWorkloadStreamTriad, true};
  WorkloadOptions options;
  options.threads = 2;
  // 2 * 5242880 * 8 * 12 = 1006632960.
  EXPECT_EQ(StreamWorkload(&triad, &options, length).compute_work(), 1006632960u);
}

TEST(StreamWorkloadTest, UnknownTypeLogsAndCountsFourBytes) {
  WorkloadParameters params{kWorkloadMandelbrot, false};
  WorkloadOptions options;
  StreamWorkload workload(&params, &options, 16);
  testing::internal::CaptureStderr();
  // A type outside the four stream kernels writes an assertion message to stderr but still counts
  // 4 bytes per element: 16 * 8 * 4.
  EXPECT_EQ(workload.compute_work(), 16u * 8 * 4);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Assert failed: false. "),
            std::string::npos);
}

TEST(StreamWorkloadTest, ArrayLengthByMemorySize) {
  struct Case {
    uint64_t memory;
    uint32_t size_class;
    uint64_t length;
  };
  // Class 0 takes 2097152 floats below 400 MiB of memory and 5242880 from 400 MiB up. Class 1
  // takes 10485760 below 1000 MiB and 20971520 from there. Zero memory falls into the smaller
  // length, and any other class gives 0.
  const Case cases[] = {
      {0, 0, 2097152},
      {400 * kMiB - 1, 0, 2097152},
      {400 * kMiB, 0, 5242880},
      {16384 * kMiB, 0, 5242880},
      {1000 * kMiB - 1, 1, 10485760},
      {1000 * kMiB, 1, 20971520},
      {16384 * kMiB, 1, 20971520},
      {16384 * kMiB, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamWorkload::array_length(c.memory, c.size_class), c.length)
        << "memory " << c.memory << " size class " << c.size_class;
  }
}

TEST(StreamWorkloadTest, TableRowsShareTheFactory) {
  const WorkloadFactory factory = Metadata::workload_factory(kWorkloadStreamCopy);
  ASSERT_NE(factory, nullptr);
  for (const KernelCase& k : kKernels)
    EXPECT_EQ(Metadata::workload_factory(k.type), factory);
  // Any size class builds a workload; an unknown one has empty arrays.
  WorkloadParameters params{kWorkloadStreamAdd, false};
  WorkloadOptions options;
  options.size_class = 2;
  Workload* workload = factory(&params, &options);
  ASSERT_NE(workload, nullptr);
  // The factory still builds a workload for class 2, and its length of 0 leaves every array empty.
  EXPECT_EQ(static_cast<StreamWorkload*>(workload)->length(), 0u);
  delete workload;
}

TEST(StreamKernelsTest, KernelsOnRandomInputsAndEmptyArrays) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
  // 45 = 5 * 8 + 5, so each kernel runs whole steps and then a scalar tail.
  const size_t n = 45;
  std::vector<float> a(n), b(n), c(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = dist(rng);
    b[i] = dist(rng);
  }
  stream_copy(a.data(), c.data(), n);
  EXPECT_EQ(c, a);
  stream_scale(a.data(), c.data(), 1.5f, n);
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(c[i], 1.5f * a[i]) << i;
  stream_add(a.data(), b.data(), c.data(), n);
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(c[i], a[i] + b[i]) << i;
  stream_triad(a.data(), b.data(), c.data(), 1.5f, n);
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(c[i], std::fma(1.5f, a[i], b[i])) << i;

  // A zero length with null pointers must touch no memory.
  stream_copy(nullptr, nullptr, 0);
  stream_scale(nullptr, nullptr, 3.0f, 0);
  stream_add(nullptr, nullptr, nullptr, 0);
  stream_triad(nullptr, nullptr, nullptr, 3.0f, 0);
}

TEST(StreamKernelsTest, TriadCopiesAgree) {
#if CV_HAVE_FMA_VARIANT
  if (!cpu::has_fma())
    GTEST_SKIP() << "processor has no FMA";
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  const size_t n = 4099;
  std::vector<float> a(n), b(n), base(n), fused(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = dist(rng);
    b[i] = dist(rng);
  }
  // The two triad copies are compared with memcmp, so the baseline and FMA versions must round
  // every one of the 4099 elements identically.
  workload_internal::stream_triad_baseline(a.data(), b.data(), base.data(), 3.0f, n);
  workload_internal::stream_triad_fma(a.data(), b.data(), fused.data(), 3.0f, n);
  EXPECT_EQ(std::memcmp(base.data(), fused.data(), n * sizeof(float)), 0);
#else
  GTEST_SKIP() << "no separate FMA copy on this architecture";
#endif
}

TEST(StreamTaskTest, RunLeavesFiveEverywhereAndRepeats) {
  // 1572864 = 1.5 * 1048576 elements, a multiple of 16 as the constructor requires.
  StreamTask task(1572864);
  for (int round = 0; round < 2; ++round) {
    // Running twice over the same arrays must leave c at 5 again, so run() recomputes c rather
    // than adding to it.
    task.run();
    for (size_t i = 0; i < task.size(); ++i)
      ASSERT_EQ(task.c()[i], 5.0f) << round << " " << i;
  }
}

TEST(StreamTaskDeathTest, LengthNotAMultipleOf16Stops) {
  // 20 is not a multiple of 16, so construction ends the process with a message containing the
  // failed condition.
  EXPECT_DEATH(StreamTask task(20), "N % 16 == 0");
}

}  // namespace
