#ifndef SYSINFO_MAC_MODEL_H_
#define SYSINFO_MAC_MODEL_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// One Mac of the built-in model table: a model identifier ("MacBookPro8,2")
// together with a processor brand string names one machine ("MacBook Pro
// (15-inch Early 2011)"). Several brand strings, and so several keys, may
// lead to one record; a later row replaces an earlier one under the same key.
//
// The table is filled by the first look-up, which must not overlap any other
// call; after that look-ups only read it and may run on any thread.
class MacModel {
 public:
  uint32_t ordinal = 0;  // position of the row, from 1
  std::string id;
  std::string name;

  // Fills models on the first call; later calls return at once.
  static void initialize_models();

  // The record stored under the identifier, exactly as given, and the brand
  // with blanks, tabs and newlines trimmed from both ends; null when there is
  // none. Never adds to the table.
  static const MacModel* lookup(const std::string& model_id, const std::string& cpu_brand);

  // The name of lookup's record; without one, the identifier itself when it
  // reads letters, digits, a comma, digits ("MacBookPro11,3"), otherwise
  // "Hackintosh".
  static std::string lookup_name(const std::string& model_id, const std::string& cpu_brand);

  // (identifier, brand) -> record. The records live until the process ends;
  // the map does not own them.
  static std::map<std::pair<std::string, std::string>, MacModel*> models;
};

namespace mac_model_internal {

// One row of the table: up to five brand strings, unused slots null.
struct Row {
  const char* id;
  const char* name;
  const char* brands[5];
};

// The rows in table order.
extern const Row kRows[];
extern const size_t kRowCount;

}  // namespace mac_model_internal

#endif  // SYSINFO_MAC_MODEL_H_
