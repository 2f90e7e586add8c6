#ifndef CORVALANE_DOCUMENT_DEVICE_H_
#define CORVALANE_DOCUMENT_DEVICE_H_

#include <cstdint>
#include <string>
#include <vector>

// One row of the comparison device list that the comparison charts rank the
// own device against: a known processor with its scores on this benchmark's
// scale. A plain value type.
struct Device {
  // Appends one row per element of the member "devices" of `text`, in file
  // order, and returns true; the vector is not cleared first. Throws the JSON
  // wrappers' std::runtime_error for text that is not JSON, a missing or
  // mistyped member or key (the message names a missing key); rows appended
  // before the failing element stay.
  static bool parse_json(const std::string& text, std::vector<Device>* devices);

  // "Less than" on the single-core score, and on the multi-core score: the
  // orderings the two charts sort by.
  static bool compare_score(const Device& a, const Device& b) { return a.score < b.score; }
  static bool compare_multicore_score(const Device& a, const Device& b) {
    return a.multicore_score < b.multicore_score;
  }

  std::string name;
  std::string processor;
  int32_t frequency = 0;  // MHz
  int32_t cores = 0;
  int32_t score = 0;
  int32_t multicore_score = 0;
};

#endif  // CORVALANE_DOCUMENT_DEVICE_H_
