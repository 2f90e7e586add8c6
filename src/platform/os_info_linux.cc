/*
 * Reports uname's machine field, or an empty string when uname fails.
 */
#include "platform/os_info.h"

#include <sys/utsname.h>

namespace platform {

std::string machine_architecture() {
  utsname names;
  if (uname(&names) != 0)
    return "";
  return names.machine;
}

}  // namespace platform
