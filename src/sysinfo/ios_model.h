#ifndef SYSINFO_IOS_MODEL_H_
#define SYSINFO_IOS_MODEL_H_

#include <cstdint>
#include <map>
#include <string>

// One phone or tablet of the built-in device table, keyed by the kernel's
// hardware identifier ("iPhone7,2"). A default record (empty texts, 0 MHz)
// stands for an identifier the table does not hold.
class iOSModel {
 public:
  std::string id;
  std::string name;       // marketing name, "iPhone 6"
  std::string processor;  // processor name, "Apple A8"
  uint32_t mhz = 0;       // processor clock

  // Fills s_models on the first call; later calls return at once.
  static void initialize_model_information();

  // A copy of the record for id, or a default record. Never changes the
  // table after the first fill, so once filled it may be read from any
  // thread; the first call must not overlap another.
  static iOSModel find_model(const std::string& id);

  // The table, by identifier. Only the fill writes it.
  static std::map<std::string, iOSModel> s_models;
};

#endif  // SYSINFO_IOS_MODEL_H_
