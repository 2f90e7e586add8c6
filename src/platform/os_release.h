#ifndef PLATFORM_OS_RELEASE_H_
#define PLATFORM_OS_RELEASE_H_

#include <string>
#include <string_view>

#include "platform/system_source.h"

namespace platform {

// The value of PRETTY_NAME in os-release text, with its shell quoting
// removed ("Debian GNU/Linux 12 (bookworm)"); empty when absent.
std::string parse_os_release_pretty_name(std::string_view text);

// What the operating system is: "<PRETTY_NAME> (kernel <release>)", or
// "Linux <release>" without an os-release file (etc/os-release, then
// usr/lib/os-release) or without a PRETTY_NAME in it. The release is uname's.
std::string os_description(const SystemSource& source);

}  // namespace platform

#endif  // PLATFORM_OS_RELEASE_H_
