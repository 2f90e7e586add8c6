#ifndef SYSINFO_PROCESSOR_H_
#define SYSINFO_PROCESSOR_H_

#include <cstdint>
#include <string>

// The processor as the kernel describes it, gathered once in the constructor
// and never refreshed. The system object embeds one and answers every
// processor question from it. A failed query leaves a fallback (1 for the
// counts, 0 for sizes and the clock), never an error.
//
// Built on one thread, then only read: safe to read from any thread.
class Processor {
 public:
  Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  ~Processor();

  void gather_information();
  void gather_processor_count();

  // Caches of each level per package. The sharing counts are never known
  // here, so each is 1 when thread_count >= package_count > 0, else 0.
  uint32_t l1i_cache_count() const;
  uint32_t l1d_cache_count() const;
  uint32_t l2_cache_count() const;
  uint32_t l3_cache_count() const;
  uint32_t l4_cache_count() const;

  uint32_t vendor;  // 0 AMD, 2 Intel, 4 Centaur, 5 other
  std::string id;   // the processor family: "ARM" on ARM machines
  std::string brand;
  std::string name;
  uint64_t frequency;       // nominal clock, Hz; 0 when unknown
  uint32_t thread_count;    // logical processors
  uint32_t core_count;      // physical cores
  uint32_t package_count;   // processor packages
  uint32_t l1i_cache_size;  // bytes
  uint32_t l1d_cache_size;
  uint32_t l2_cache_size;
  uint32_t l3_cache_size;
  uint32_t l4_cache_size;
  // Logical processors sharing one cache of the level; 0 = not known.
  uint32_t l1i_cache_sharing;
  uint32_t l1d_cache_sharing;
  uint32_t l2_cache_sharing;
  uint32_t l3_cache_sharing;
  uint32_t l4_cache_sharing;
};

#endif  // SYSINFO_PROCESSOR_H_
