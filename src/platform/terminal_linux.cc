/*
 * Answers terminal.h's questions about standard output using isatty, the TIOCGWINSZ ioctl and the
 * TERM variable.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/terminal.h"

namespace platform {

bool stdout_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

int stdout_terminal_columns() {
  winsize size{};
  // The ioctl fails when standard output is a pipe or a file, so those get 80.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return 80;
  return size.ws_col;
}

bool stdout_understands_escape_codes() {
  const char* term = std::getenv("TERM");
  return stdout_is_terminal() && term != nullptr && *term != '\0' &&
         std::string_view(term) != "dumb";
}

}  // namespace platform
