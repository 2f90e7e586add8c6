#ifndef CLI_UPLOAD_COMMAND_H_
#define CLI_UPLOAD_COMMAND_H_

#include <string>

#include "cli/command_support.h"
#include "corvalane/browser_settings.h"

// corvalane upload FILE.cv3
//
// Uploads a saved processor benchmark or battery result to the result
// browser, prints the result's URL and the URL where it can be claimed, and
// saves the file again with the result's URL recorded in it (replaced
// atomically: the file holds the old or the new document, never a mix). When
// the upload fails the file is left as it was and the message says what
// happened: no network, connection refused, a TLS failure, a timeout, or the
// HTTP status with the server's own message. Exit code 0 uploaded and saved,
// 1 failed (or uploaded but not saved), 2 bad options.

struct UploadCommandOptions {
  std::string path;
  bool help = false;
};

extern const char kUploadUsage[];

// Reads argv[1..] (argv[0] is the command's name): exactly one file. False
// with a one-line *error naming the offending argument.
[[nodiscard]] bool parse_upload_options(int argc,
                                        const char* const* argv,
                                        UploadCommandOptions* options,
                                        std::string* error);

// Uploads the file to the result browser of `settings`; output to `out`,
// messages to `err`; returns the exit code.
int upload_result(const UploadCommandOptions& options,
                  const BrowserSettings& settings,
                  std::ostream& out,
                  std::ostream& err);

int run_upload_command(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_UPLOAD_COMMAND_H_
