/*
 * Holds the built-in device table and its lookup. A constant array of rows is copied once into the
 * static map keyed by identifier. find_model triggers that fill lazily, then returns a copy of the
 * matching record or a default one. Also supplies the model-table name lookup, which falls back to
 * the identifier when it has the identifier shape and otherwise to a fixed name.
 */
#include "sysinfo/ios_model.h"

#include "sysinfo/mac_model.h"

std::map<std::string, iOSModel> iOSModel::s_models;

namespace {

// Only plain pointers and an integer, so the whole table can be constexpr and needs no
// construction at start-up.
struct DeviceRow {
  const char* id;
  const char* name;
  const char* processor;
  uint32_t mhz;
};

// Rows sharing name, processor and clock follow each other in insertion order.
constexpr DeviceRow kDevices[] = {
    {"iPhone1,1", "iPhone", "Samsung ARM 1176JZ(F)-S", 412},
    {"iPhone1,2", "iPhone 3G", "Samsung ARM 1176JZ(F)-S", 412},
    {"iPhone2,1", "iPhone 3GS", "Samsung ARM Cortex-A8", 600},
    {"iPhone3,1", "iPhone 4", "Apple A4", 800},
    {"iPhone3,2", "iPhone 4", "Apple A4", 800},
    {"iPhone3,3", "iPhone 4 (CDMA)", "Apple A4", 800},
    {"iPhone4,1", "iPhone 4S", "Apple A5", 800},
    {"iPod1,1", "iPod touch", "Samsung ARM 1176JZ(F)-S", 412},
    {"iPod2,1", "iPod touch (2nd Generation)", "Samsung ARM 1176JZ(F)-S", 533},
    {"iPod3,1", "iPod touch (3rd Generation)", "Samsung ARM Cortex-A8", 600},
    {"iPod4,1", "iPod touch (4th Generation)", "Apple A4", 800},
    {"iPad1,1", "iPad", "Apple A4", 1000},
    {"iPad2,1", "iPad 2", "Apple A5", 1000},
    {"iPad2,3", "iPad 2", "Apple A5", 1000},
    {"iPad2,2", "iPad 2", "Apple A5", 1000},
    {"iPad2,4", "iPad 2 (Early 2012)", "Apple A5 (32nm)", 1000},
    {"iPad3,1", "iPad (3rd Generation)", "Apple A5X", 1000},
    {"iPad3,3", "iPad (3rd Generation)", "Apple A5X", 1000},
    {"iPad3,2", "iPad (3rd Generation)", "Apple A5X", 1000},
    {"iPhone5,2", "iPhone 5", "Apple A6", 1300},
    {"iPhone5,1", "iPhone 5", "Apple A6", 1300},
    {"iPod5,1", "iPod touch (5th Generation)", "Apple A5", 800},
    {"iPad3,4", "iPad (4th Generation)", "Apple A6X", 1400},
    {"iPad3,6", "iPad (4th Generation)", "Apple A6X", 1400},
    {"iPad3,5", "iPad (4th Generation)", "Apple A6X", 1400},
    {"iPad2,5", "iPad mini", "Apple A5", 1000},
    {"iPad2,6", "iPad mini", "Apple A5", 1000},
    {"iPad2,7", "iPad mini", "Apple A5", 1000},
    {"iPhone6,1", "iPhone 5s", "Apple A7", 1300},
    {"iPhone6,2", "iPhone 5s", "Apple A7", 1300},
    {"iPhone5,3", "iPhone 5c", "Apple A6", 1300},
    {"iPhone5,4", "iPhone 5c", "Apple A6", 1300},
    {"iPad4,1", "iPad Air", "Apple A7", 1400},
    {"iPad4,2", "iPad Air", "Apple A7", 1400},
    {"iPad4,4", "iPad mini (Retina)", "Apple A7", 1300},
    {"iPad4,5", "iPad mini (Retina)", "Apple A7", 1300},
    {"iPhone7,1", "iPhone 6 Plus", "Apple A8", 1400},
    {"iPhone7,2", "iPhone 6", "Apple A8", 1400},
    {"iPad5,3", "iPad Air 2", "Apple A8X", 1500},
    {"iPad5,4", "iPad Air 2", "Apple A8X", 1500},
    {"iPad4,7", "iPad Mini 3", "Apple A7", 1300},
    {"iPad4,8", "iPad Mini 3", "Apple A7", 1300},
    {"iPad4,9", "iPad Mini 3", "Apple A7", 1300},
    {"iPod7,1", "iPod touch (6th Generation)", "Apple A8", 1100},
    {"iPhone8,1", "iPhone 6s", "Apple A9", 1849},
    {"iPhone8,2", "iPhone 6s Plus", "Apple A9", 1849},
    {"iPad6,7", "iPad Pro", "Apple A9X", 2238},
    {"iPad6,8", "iPad Pro", "Apple A9X", 2238},
    {"iPad5,2", "iPad mini 4", "Apple A8", 1295},
    {"iPad5,1", "iPad mini 4", "Apple A8", 1295},
};

// Tests ASCII ranges directly, so the result does not depend on the locale as the <cctype>
// classifiers do.
bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Letters, digits, a comma, digits: the shape of every Mac identifier.
bool looks_like_model_id(const std::string& id) {
  // State 0 wants a first letter, 1 takes letters until a digit, 2 takes digits until the comma, 3
  // needs a digit after the comma and 4 takes further digits; the default branch serves both 3 and
  // 4.
  int state = 0;
  for (char c : id) {
    switch (state) {
      case 0:
        if (!is_ascii_letter(c))
          return false;
        state = 1;
        break;
      case 1:
        if (is_ascii_digit(c)) {
          state = 2;
        } else if (!is_ascii_letter(c)) {
          return false;
        }
        break;
      case 2:
        if (c == ',') {
          state = 3;
        } else if (!is_ascii_digit(c)) {
          return false;
        }
        break;
      default:
        if (!is_ascii_digit(c))
          return false;
        state = 4;
        break;
    }
  }
  // Only state 4 accepts: "Ab12,3" ends there, an empty string stays in 0, "Ab12" stops in 2 and
  // "Ab12," stops in 3.
  return state == 4;
}

}  // namespace

void iOSModel::initialize_model_information() {
  // A plain bool with no locking, which is why the first call must not overlap another.
  static bool initialized = false;
  if (initialized)
    return;
  for (const DeviceRow& row : kDevices) {
    // operator[] creates the entry the first time an identifier appears; if an identifier
    // repeated, the later row would overwrite the earlier one.
    iOSModel& model = s_models[row.id];
    model.id = row.id;
    model.name = row.name;
    model.processor = row.processor;
    model.mhz = row.mhz;
  }
  initialized = true;
}

iOSModel iOSModel::find_model(const std::string& id) {
  // Guarantees the map is filled before it is searched.
  initialize_model_information();
  // An unknown identifier gets a default record without being added, so
  // look-ups after the fill never write the table.
  auto it = s_models.find(id);
  // Returned by value, so the caller's copy does not depend on the map; an absent identifier
  // yields an empty name and 0 MHz, which callers test in order to fall back.
  return it == s_models.end() ? iOSModel() : it->second;
}

std::string MacModel::lookup_name(const std::string& model_id, const std::string& cpu_brand) {
  // A table hit wins whatever the identifier looks like.
  if (const MacModel* model = lookup(model_id, cpu_brand))
    return model->name;
  // An unknown "Ab12,3" comes back unchanged, while an empty identifier or "x86" fails the shape
  // check and gets the fixed fallback name.
  return looks_like_model_id(model_id) ? model_id : "Hackintosh";
}
