/*
 * Provides intrusive reference counting. An object starts at a count of 1, retain() adds one, and
 * release() removes one and deletes the object once the count falls below 1.
 */
#ifndef CORVALANE_DOCUMENT_REFCOUNTABLE_STUB_H_
#define CORVALANE_DOCUMENT_REFCOUNTABLE_STUB_H_

// TEMPORARY: stands in for base/refcountable.h until it lands on main.

#include <cstdint>

#include "base/logging.h"

class Refcountable {
 public:
  Refcountable() = default;
  Refcountable(const Refcountable&) = delete;
  Refcountable& operator=(const Refcountable&) = delete;

  void retain() { ++m_refcount; }
  void release() {
    // After a balanced release the count is 0, so the destructor stays silent. Destruction at any
    // other count logs the warning.
    if (--m_refcount < 1) delete this;
  }
  int32_t refcount() const { return m_refcount; }

 protected:
  virtual ~Refcountable() {
    if (m_refcount != 0) CV_LOG(kWarning) << "Deleting an object with a non-zero reference count.";
  }

 private:
  int32_t m_refcount = 1;
};

#endif  // CORVALANE_DOCUMENT_REFCOUNTABLE_STUB_H_
