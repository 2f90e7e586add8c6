/*
 * Sets and reads a URLRequest's headers by walking the list in order, matching names without
 * regard to case through strcasecmp.
 */
#include "cloud/url_request.h"

#include <strings.h>

namespace cloud {

void URLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field) {
  for (auto& [name, old] : headers) {
    if (strcasecmp(name.c_str(), field.c_str()) == 0) {
      // Replacing in place keeps the header's position and the first spelling of its name; only
      // the value changes.
      old = value;
      return;
    }
  }
  headers.emplace_back(field, value);
}

std::string URLRequest::valueForHTTPHeaderField(const std::string& field) const {
  for (const auto& [name, value] : headers) {
    if (strcasecmp(name.c_str(), field.c_str()) == 0)
      return value;
  }
  return std::string();
}

}  // namespace cloud
