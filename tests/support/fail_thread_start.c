// Preloaded (LD_PRELOAD) into a real corvalane process by the command tests:
// the process's Nth pthread_create fails with EAGAIN, as when it is out of
// room for thread stacks. N comes from FAIL_THREAD_START_CALL (counted from
// 1); without it every start goes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>

typedef int (*StartFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static atomic_int calls;

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument) {
  static _Atomic(StartFunction) next;
  StartFunction start = atomic_load(&next);
  if (start == NULL) {
    start = (StartFunction)dlsym(RTLD_NEXT, "pthread_create");
    atomic_store(&next, start);
  }
  const char* failing = getenv("FAIL_THREAD_START_CALL");
  const int call = atomic_fetch_add(&calls, 1) + 1;
  if (failing != NULL && atoi(failing) == call) return EAGAIN;
  return start(thread, attributes, body, argument);
}
