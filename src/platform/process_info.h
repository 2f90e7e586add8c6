#ifndef PLATFORM_PROCESS_INFO_H_
#define PLATFORM_PROCESS_INFO_H_

#include <cstdint>

namespace platform {

int64_t current_process_id();

// The kernel's id of the calling thread, as shown in log headers.
int64_t current_thread_id();

}  // namespace platform

#endif  // PLATFORM_PROCESS_INFO_H_
