#ifndef APP_LOCALIZATION_H_
#define APP_LOCALIZATION_H_

#include <string>
#include <string_view>
#include <vector>

namespace app {

// The application's own texts (menu rows, buttons, labels), keyed by their
// English form: "bundle/en.json" in the asset archive maps a key to its text,
// and a key it lacks is shown unchanged. Any thread may call it; the table is
// read once.
std::string localized_string(std::string_view key);

// Fills a localised format: "%@" takes the values in order, "%1$@" .. "%9$@"
// the numbered one, "%%" is a percent sign. A value that is missing fills
// nothing.
//   format_localized("Running %1$@", {"Dijkstra"}) == "Running Dijkstra"
std::string format_localized(std::string_view format, const std::vector<std::string>& values);

// The core's string table through the interface: the text of `key` with
// $1..$4 filled by a..d (missing ones are empty); the empty text for a
// missing key.
std::string string_for_key(const std::string& key,
                           const std::string& a = std::string(),
                           const std::string& b = std::string(),
                           const std::string& c = std::string(),
                           const std::string& d = std::string());

}  // namespace app

#endif  // APP_LOCALIZATION_H_
