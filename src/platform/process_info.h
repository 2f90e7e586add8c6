#ifndef PLATFORM_PROCESS_INFO_H_
#define PLATFORM_PROCESS_INFO_H_

#include <cstdint>

namespace platform {

int64_t current_process_id();

// The kernel's id of the calling thread, as shown in log headers.
int64_t current_thread_id();

// The processors this process may run on (its affinity mask, as nproc counts
// them); -1 when the mask cannot be read. Not the machine's processor count:
// a process started under taskset sees only its share.
int64_t allowed_processor_count();

}  // namespace platform

#endif  // PLATFORM_PROCESS_INFO_H_
