#ifndef SUPPORT_FAKE_SYSCTL_H_
#define SUPPORT_FAKE_SYSCTL_H_

// Named kernel values given by the test, each with the exact bytes (and so
// the width) the kernel would report. Unlisted names fail.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/sysctl.h"

class FakeSysctl : public platform::Sysctl {
 public:
  template <typename T>
  FakeSysctl& set(const std::string& name, T value) {
    std::vector<unsigned char> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    values_[name] = bytes;
    return *this;
  }
  FakeSysctl& set_text(const std::string& name, const std::string& text) {
    values_[name] = std::vector<unsigned char>(text.begin(), text.end());
    values_[name].push_back(0);
    return *this;
  }

  int get(std::string_view name, void* value, size_t* size) const override {
    auto it = values_.find(std::string(name));
    if (it == values_.end() || *size < it->second.size())
      return -1;
    std::memcpy(value, it->second.data(), it->second.size());
    *size = it->second.size();
    return 0;
  }

 private:
  std::map<std::string, std::vector<unsigned char>> values_;
};

#endif  // SUPPORT_FAKE_SYSCTL_H_
