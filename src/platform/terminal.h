#ifndef PLATFORM_TERMINAL_H_
#define PLATFORM_TERMINAL_H_

namespace platform {

// Whether the process's standard output is a terminal (rather than a file or
// a pipe).
bool stdout_is_terminal();

// The width of the terminal on standard output in columns; 80 when it cannot
// be told (no terminal, or the terminal reports 0).
int stdout_terminal_columns();

// Whether standard output is a terminal that understands escape codes: it is
// one, and TERM is set and not "dumb". Reads the environment at each call.
bool stdout_understands_escape_codes();

}  // namespace platform

#endif  // PLATFORM_TERMINAL_H_
