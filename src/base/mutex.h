#ifndef BASE_MUTEX_H_
#define BASE_MUTEX_H_

#include <pthread.h>

// A plain, non-recursive lock over a POSIX mutex. Any thread may use it;
// only the holder unlocks it.
class Mutex {
 public:
  Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  // REQUIRES: the mutex is not held.
  virtual ~Mutex();

  void lock();
  void unlock();

 private:
  pthread_mutex_t mutex_;
};

// Holds a Mutex for the lifetime of the scope.
class MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() { mutex_.unlock(); }

 private:
  Mutex& mutex_;
};

#endif  // BASE_MUTEX_H_
