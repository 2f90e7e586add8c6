#include "base/path_service.h"

#include <optional>
#include <string>

#include "platform/paths.h"

bool path_provider(int key, FilePath* result) {
  std::optional<std::string> answer;
  switch (key) {
    case kPathBundle:
    case kPathResources:
      answer = platform::installed_data_directory();
      break;
    case kPathHome:
      answer = platform::home_directory();
      break;
    case kPathApplicationSupport:
      answer = platform::application_support_directory();
      break;
    case kPathExecutable:
      answer = platform::executable_path();
      break;
    default:
      return false;
  }
  if (!answer)
    return false;

  std::optional<std::string> resolved = platform::real_path(*answer);
  if (!resolved) {
    *result = FilePath();
    return false;
  }
  *result = FilePath(std::move(*resolved));
  return true;
}

FilePath PathService::get(int key) {
  FilePath result;
  switch (key) {
    case kPathBundle:
    case kPathResources:
      if (path_provider(key, &result))
        return result;
      return get(kPathExecutableDirectory);
    case kPathExecutableDirectory:
      // The platform has no answer of its own for this key.
      return get(kPathExecutable).directory_name();
    default:
      // A key the provider cannot resolve reads as the empty path, which is
      // what result then holds.
      if (!path_provider(key, &result))
        return FilePath();
      return result;
  }
}
