#ifndef PLATFORM_PROCESS_INFO_H_
#define PLATFORM_PROCESS_INFO_H_

#include <cstdint>
#include <vector>

namespace platform {

int64_t current_process_id();

// Whether a process with the id runs now (another user's included). An id
// may be reused, so true does not prove it is the process meant; false
// proves that process is gone. False for ids below 1.
bool process_is_running(int64_t pid);

// The kernel's id of the calling thread, as shown in log headers.
int64_t current_thread_id();

// The processors this process may run on (its affinity mask, as nproc counts
// them); -1 when the mask cannot be read. Not the machine's processor count:
// a process started under taskset sees only its share.
int64_t allowed_processor_count();

// The numbers of the processors the calling thread may run on, ascending;
// empty when its mask cannot be read.
std::vector<int> allowed_processors();

// Confines the calling thread to one processor of those it may run on now:
// the (index mod their count)-th in ascending order, so consecutive indexes
// get different processors while there are enough. Returns that processor,
// or -1 (the thread's placement unchanged) when the mask cannot be read or
// set.
int pin_calling_thread(uint64_t index);

}  // namespace platform

#endif  // PLATFORM_PROCESS_INFO_H_
