#include "platform/process_info.h"

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace platform {

int64_t current_process_id() {
  return static_cast<int64_t>(::getpid());
}

bool process_is_running(int64_t pid) {
  // kill() treats 0 and negative ids as process groups.
  if (pid < 1 || pid > std::numeric_limits<pid_t>::max())
    return false;
  // Signal 0 only checks; EPERM means it exists but is not ours to signal.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int64_t current_thread_id() {
  return static_cast<int64_t>(::syscall(SYS_gettid));
}

namespace {

// Calls read(set, size, processors) with the calling thread's affinity mask
// and returns its result, or fallback when the mask cannot be read. The mask
// may be wider than cpu_set_t on machines with more than 1024 processors:
// it grows while the kernel says it is too small.
template <typename Result, typename Read>
Result with_affinity_mask(Result fallback, Read read) {
  for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr)
      return fallback;
    const size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    if (::sched_getaffinity(0, size, set) == 0) {
      Result result = read(set, size, processors);
      CPU_FREE(set);
      return result;
    }
    const int error = errno;
    CPU_FREE(set);
    if (error != EINVAL)
      return fallback;
  }
  return fallback;
}

}  // namespace

int64_t allowed_processor_count() {
  return with_affinity_mask<int64_t>(-1, [](const cpu_set_t* set, size_t size, int) {
    return static_cast<int64_t>(CPU_COUNT_S(size, set));
  });
}

std::vector<int> allowed_processors() {
  return with_affinity_mask<std::vector<int>>(
      {}, [](const cpu_set_t* set, size_t size, int processors) {
        std::vector<int> numbers;
        for (int cpu = 0; cpu < processors; ++cpu) {
          if (CPU_ISSET_S(cpu, size, set))
            numbers.push_back(cpu);
        }
        return numbers;
      });
}

int pin_calling_thread(uint64_t index) {
  const std::vector<int> processors = allowed_processors();
  if (processors.empty())
    return -1;
  const int cpu = processors[index % processors.size()];
  cpu_set_t* set = CPU_ALLOC(cpu + 1);
  if (set == nullptr)
    return -1;
  const size_t size = CPU_ALLOC_SIZE(cpu + 1);
  CPU_ZERO_S(size, set);
  CPU_SET_S(cpu, size, set);
  const int status = ::sched_setaffinity(0, size, set);
  CPU_FREE(set);
  return status == 0 ? cpu : -1;
}

}  // namespace platform
