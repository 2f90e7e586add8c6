#ifndef CLI_SHOW_COMMAND_H_
#define CLI_SHOW_COMMAND_H_

#include <ostream>
#include <string>

#include "cli/command_support.h"
#include "corvalane/document/result_files.h"

// corvalane show FILE.cv3 [--text|--summary|--html|--phone|--email|--csv|--xml|
//                          --chart single|multi]
//
// Renders a saved result of any kind to standard output, in the forms its
// kind has: every kind its text and XML; processor results every form but
// the CSV; battery results their page and e-mail page; thermal results their
// page and CSV; stress results their page. A result whose checksum does not
// match is still shown, marked as not genuine; a thermal result, whose
// checksum is a constant, is marked as one that cannot be checked. The exit
// code is 0 for a genuine or thermal result: 1 not genuine or not shown
// (unreadable, not JSON, not a result, a rendering its kind does not have, a
// missing template), 2 bad options.

// What `show` writes.
enum class ShowFormat {
  kText,         // the text report (default)
  kSummary,      // the score summary
  kHtml,         // the desktop result page
  kPhone,        // the phone result page
  kEmail,        // the e-mail page
  kCsv,          // the table of a thermal run's reports
  kXml,          // the document as XML
  kChartSingle,  // the single-core comparison chart
  kChartMulti,   // the multi-core comparison chart
};

struct ShowCommandOptions {
  std::string path;
  ShowFormat format = ShowFormat::kText;
  bool help = false;
};

extern const char kShowUsage[];

// Reads argv[1..argc-1] (argv[0] is the subcommand's name): one file and at
// most one format; "--chart single" and "--chart=single" are the same.
// Returns false with a one-line *error naming the offending argument.
[[nodiscard]] bool parse_show_options(int argc,
                                      const char* const* argv,
                                      ShowCommandOptions* options,
                                      std::string* error);

// Loads the file and writes the rendering to `out`, messages to `err`;
// returns the exit code.
int show_result(const ShowCommandOptions& options, std::ostream& out, std::ostream& err);

// The command line `show` that displays the result saved at `path`, quoted
// for a POSIX shell: "corvalane show '/a b/it'\''s.cv3'". The program is
// named as it was started (program_name()), so the line works as printed.
std::string show_command_line(const std::string& path);

// Where a saved result went and how to show it:
//   Saved <data file>
//         <record file>
//   Show it with: corvalane show '<data file>'
std::string saved_pair_lines(const SavedResultPaths& paths);

int run_show_command(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_SHOW_COMMAND_H_
