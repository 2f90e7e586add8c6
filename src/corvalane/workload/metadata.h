#ifndef CORVALANE_WORKLOAD_METADATA_H_
#define CORVALANE_WORKLOAD_METADATA_H_

#include <string>
#include <vector>

#include "corvalane/workload/workload.h"
#include "corvalane/workload/workload_types.h"

// Makes a new workload for the parameters and options, or returns null when
// the options ask for something it cannot build (an unknown size class). The
// caller owns the result and deletes it through the virtual destructor.
using WorkloadFactory = Workload* (*)(const WorkloadParameters*, const WorkloadOptions*);

// The static tables of sections and workloads. Built before main and never
// changed, so any thread may read them without a lock.
class Metadata {
 public:
  Metadata() = delete;

  // Every workload id of the table, in table order, whether built or not.
  static std::vector<WorkloadType> workload_types();
  // Whether the table has the id (its workload may still not be built).
  static bool has_workload(WorkloadType type);
  // "Unknown Benchmark" for an id the table lacks; has_workload() tells the
  // two apart.
  static std::string workload_name(WorkloadType type);
  // Null for an id the table lacks, and for a workload not built yet.
  static WorkloadFactory workload_factory(WorkloadType type);
  // The section a workload is scored in; 0 (no section) for Bicubic and for
  // an id the table lacks.
  static SectionType workload_section(WorkloadType type);
  // The rate that scores 2500, in the workload's unit; 0.0 for a workload in
  // no section and for an id the table lacks.
  static double workload_baseline(WorkloadType type);
  // "Unknown Section" for an id the table lacks.
  static std::string section_name(SectionType type);
  // Score weight; -1.0 for an id the table lacks.
  static double section_weight(SectionType type);
  // Localised name and description. REQUIRES: type is 1, 2 or 3 (the program
  // stops otherwise).
  static std::string l10n_section_name(SectionType type);
  static std::string section_description(SectionType type);
};

#endif  // CORVALANE_WORKLOAD_METADATA_H_
