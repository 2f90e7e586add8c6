#ifndef PLATFORM_OS_INFO_H_
#define PLATFORM_OS_INFO_H_

#include <string>

namespace platform {

// The machine's hardware name as `uname -m` prints it: "x86_64", "aarch64".
// "" when the kernel does not say. Any thread.
std::string machine_architecture();

}  // namespace platform

#endif  // PLATFORM_OS_INFO_H_
