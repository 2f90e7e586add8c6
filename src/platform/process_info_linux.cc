#include "platform/process_info.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

int64_t current_process_id() { return static_cast<int64_t>(::getpid()); }

int64_t current_thread_id() { return static_cast<int64_t>(::syscall(SYS_gettid)); }

}  // namespace platform
