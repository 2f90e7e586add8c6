/*
 * Numbers three benchmark sections and maps each one to a display name and a weight. A value
 * outside the enumeration gets "Unknown Section" and a weight of -1.0.
 */
#ifndef CORVALANE_DOCUMENT_PENDING_DEPS_STUB_H_
#define CORVALANE_DOCUMENT_PENDING_DEPS_STUB_H_

// TEMPORARY: stands in for base/string_table.h, corvalane/workload/
// workload_types.h and corvalane/workload/metadata.h until they land on main.

#include <cstdint>
#include <string>

#include "corvalane/document/dependency_stubs.h"

enum SectionType : uint32_t {
  kSectionInteger = 1,
  kSectionFloatingPoint = 2,
  kSectionMemory = 3,
};

class Metadata {
 public:
  static std::string section_name(SectionType type) {
    switch (type) {
      case kSectionInteger:
        return "Integer";
      case kSectionFloatingPoint:
        return "Floating Point";
      case kSectionMemory:
        return "Memory";
    }
    return "Unknown Section";
  }
  // Integer and Floating Point each weigh 0.4 and Memory 0.2. Each weight is a float widened to
  // double, so 0.4f gives about 0.40000000596 rather than the double 0.4.
  static double section_weight(SectionType type) {
    switch (type) {
      case kSectionInteger:
      case kSectionFloatingPoint:
        return static_cast<double>(0.4f);
      case kSectionMemory:
        return static_cast<double>(0.2f);
    }
    return -1.0;
  }
  static std::string l10n_section_name(SectionType) { return ""; }
  static std::string section_description(SectionType) { return ""; }
};

#endif  // CORVALANE_DOCUMENT_PENDING_DEPS_STUB_H_
