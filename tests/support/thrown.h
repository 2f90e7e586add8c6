#ifndef SUPPORT_THROWN_H_
#define SUPPORT_THROWN_H_

#include <functional>
#include <stdexcept>
#include <string>

namespace test {

// The exact message of the runtime_error that `f` throws, or "(no throw)".
inline std::string thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no throw)";
}

}  // namespace test

#endif  // SUPPORT_THROWN_H_
