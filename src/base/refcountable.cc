/*
 * Drops references and deletes the object once none remain; the destructor reports deletes that
 * bypassed release.
 */
#include "base/refcountable.h"

#include "base/logging.h"

void Refcountable::release() {
  m_refcount -= 1;
  if (m_refcount < 1)
    delete this;
}

Refcountable::~Refcountable() {
  if (m_refcount != 0) {
    CV_LOG(kWarning) << "Deleting an object with a non-zero reference count.";
  }
}
