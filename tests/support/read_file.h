#ifndef SUPPORT_READ_FILE_H_
#define SUPPORT_READ_FILE_H_

#include <fstream>
#include <iterator>
#include <string>

namespace test {

// A file's bytes; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test

#endif  // SUPPORT_READ_FILE_H_
