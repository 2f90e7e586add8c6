/*
 * Declares a metric type with no named values, a metric record with an integer and a string, and a
 * process-wide string table. The lookups report no metric at all: sysinfo_value always returns
 * false without touching the record, names are empty, and every string-table lookup returns empty
 * text whatever its key.
 */
#ifndef CORVALANE_DOCUMENT_DEPENDENCY_STUBS_H_
#define CORVALANE_DOCUMENT_DEPENDENCY_STUBS_H_

// TEMPORARY: stands in for sysinfo/sysinfo.h and base/string_table.h
// until they land on main.

#include <cstdint>
#include <string>

enum class SystemMetricType : int32_t {};

struct SystemMetric {
  int64_t integer = 0;
  std::string string;
};

inline bool sysinfo_value(SystemMetricType, SystemMetric&) { return false; }
inline std::string sysinfo_name(SystemMetricType) { return ""; }

class StringTable {
 public:
  static StringTable* instance() {
    static StringTable table;
    return &table;
  }
  std::string get_string(const std::string&, const std::string& = std::string(),
                         const std::string& = std::string(), const std::string& = std::string(),
                         const std::string& = std::string()) const {
    return "";
  }
};


#endif  // CORVALANE_DOCUMENT_DEPENDENCY_STUBS_H_
