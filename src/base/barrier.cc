#include "base/barrier.h"

Barrier::Barrier(int threshold) : threshold_(threshold) {
  pthread_mutex_init(&mutex_, nullptr);
  pthread_cond_init(&released_, nullptr);
}

Barrier::~Barrier() {
  pthread_cond_destroy(&released_);
  pthread_mutex_destroy(&mutex_);
}

void Barrier::wait() {
  pthread_mutex_lock(&mutex_);
  count_ += 1;
  if (count_ <= threshold_) {
    const uint64_t arrived_in = release_;
    while (release_ == arrived_in) pthread_cond_wait(&released_, &mutex_);
    pthread_mutex_unlock(&mutex_);
    return;
  }
  // The releasing arrival, or a late one before reset: count_ stays above the
  // threshold so later arrivals pass too.
  release_ += 1;
  pthread_mutex_unlock(&mutex_);
  pthread_cond_broadcast(&released_);
}

void Barrier::reset() {
  pthread_mutex_lock(&mutex_);
  count_ = 0;
  pthread_mutex_unlock(&mutex_);
}
