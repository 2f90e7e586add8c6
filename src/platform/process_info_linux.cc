#include "platform/process_info.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int64_t current_process_id() {
  return static_cast<int64_t>(::getpid());
}

int64_t current_thread_id() {
  return static_cast<int64_t>(::syscall(SYS_gettid));
}

int64_t allowed_processor_count() {
  // The mask may be wider than cpu_set_t on machines with more than 1024
  // processors: grow it while the kernel says it is too small.
  for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr)
      return -1;
    const size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    if (::sched_getaffinity(0, size, set) == 0) {
      const int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return count;
    }
    const int error = errno;
    CPU_FREE(set);
    if (error != EINVAL)
      return -1;
  }
  return -1;
}

}  // namespace platform
