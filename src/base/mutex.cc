/*
 * Wraps one POSIX mutex; an init, lock or unlock failure stops the program through CV_CHECK.
 */
#include "base/mutex.h"

#include "base/check.h"

Mutex::Mutex() {
  CV_CHECK(pthread_mutex_init(&mutex_, nullptr) == 0);
}

Mutex::~Mutex() {
  pthread_mutex_destroy(&mutex_);
}

void Mutex::lock() {
  CV_CHECK(pthread_mutex_lock(&mutex_) == 0);
}

void Mutex::unlock() {
  CV_CHECK(pthread_mutex_unlock(&mutex_) == 0);
}
