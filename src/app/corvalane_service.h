#ifndef APP_CORVALANE_SERVICE_H_
#define APP_CORVALANE_SERVICE_H_

#include <functional>
#include <string>

#include "sysinfo/sysinfo.h"

namespace app {

// The machine's system information as the main screen shows it, joined from
// the cached metrics as every form shows them (sysinfo_shown_value):
// "Intel Core i7 @ 3.40 GHz", "16.0 GB unknown" (this platform does not tell
// the memory type). Every answer is computed when asked. Main loop only.
//
// The list of external processor architectures is not offered: no screen
// asks for it and this platform has no backend programs to probe.
class VXCorvalaneService {
 public:
  // The shown text of one metric; tests give their own.
  using MetricSource = std::function<std::string(SystemMetricType)>;

  VXCorvalaneService();
  explicit VXCorvalaneService(MetricSource source);

  std::string processor() const;
  std::string model() const;
  std::string model_id() const;
  std::string memory() const;
  std::string operating_system() const;

 private:
  MetricSource source_;
};

}  // namespace app

#endif  // APP_CORVALANE_SERVICE_H_
