#ifndef BASE_REF_PTR_H_
#define BASE_REF_PTR_H_

#include <cstddef>
#include <utility>

// Holds one reference to a Refcountable object and releases it when it goes.
//
// Objects are born holding one reference, owned by their creator; adopt_ref
// takes over that reference without adding one:
//
//   RefPtr<BenchmarkDocument> doc = adopt_ref(new BenchmarkDocument);
//
// Constructing from a raw pointer instead adds a reference (retain), as when
// sharing an object someone else already holds.
template <typename T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}  // NOLINT: implicit, like a pointer
  explicit RefPtr(T* p) : ptr_(p) {
    if (ptr_ != nullptr)
      ptr_->retain();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.ptr_) {}
  RefPtr(RefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <typename U>
  RefPtr(RefPtr<U>&& other) noexcept : ptr_(other.leak_ref()) {}  // NOLINT

  ~RefPtr() { reset(); }

  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  friend bool operator==(const RefPtr& a, std::nullptr_t) { return a.ptr_ == nullptr; }
  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.ptr_ == b.ptr_; }

  void reset() {
    if (T* p = std::exchange(ptr_, nullptr))
      p->release();
  }

  // Gives up the reference without releasing it; the caller now owns it.
  [[nodiscard]] T* leak_ref() { return std::exchange(ptr_, nullptr); }

  template <typename U>
  friend RefPtr<U> adopt_ref(U* p);

 private:
  struct AdoptTag {};
  RefPtr(T* p, AdoptTag) : ptr_(p) {}

  T* ptr_ = nullptr;
};

// Wraps an object's existing reference (usually the one it was born with).
template <typename T>
RefPtr<T> adopt_ref(T* p) {
  return RefPtr<T>(p, typename RefPtr<T>::AdoptTag{});
}

#endif  // BASE_REF_PTR_H_
