#ifndef BASE_REFCOUNTABLE_H_
#define BASE_REFCOUNTABLE_H_

#include <cstdint>

// Intrusive reference count for objects shared between the core and the
// application (document nodes, drivers, delegates). An object starts with one
// reference, held by its creator; retain() adds one and release() drops one,
// deleting the object when the count falls below 1.
//
// The count is a plain integer, not atomic: an object is retained and released
// by one thread at a time (the thread that currently uses it).
//
// Release references rather than deleting. Deleting an object whose count is
// not zero is not prevented, only reported with a WARNING record.
class Refcountable {
 public:
  Refcountable() = default;
  Refcountable(const Refcountable&) = delete;
  Refcountable& operator=(const Refcountable&) = delete;

  void retain() { m_refcount += 1; }
  // REQUIRES: the object is alive; a caller whose pointer may be null tests it.
  void release();

 protected:
  virtual ~Refcountable();

 private:
  int32_t m_refcount = 1;
};

#endif  // BASE_REFCOUNTABLE_H_
