#ifndef BASE_BUILD_INFO_H_
#define BASE_BUILD_INFO_H_

#include <cstdint>

// What the build that made this program knew about itself. The version is the
// project version of the top CMakeLists.txt, the one truth for --version and
// for the documents' version field; build number and commit come from git
// when the program was built inside a git tree. Fixed at build time; any
// thread.
namespace build_info {

// "0.1.0".
const char* version();
// The number of commits up to the one built from; 0 when the build did not
// know it.
int32_t build_number();
// The first 10 hexadecimal digits of the commit built from; "" when the build
// did not know it.
const char* commit();

}  // namespace build_info

#endif  // BASE_BUILD_INFO_H_
