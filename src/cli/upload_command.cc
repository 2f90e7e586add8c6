/*
 * Uploads a saved result file to the result browser and writes the file back with the URL it
 * received. run_upload_command goes through start_command for help and option errors, builds
 * BrowserSettings from the preferences with overrides taken from the seams, and hands off to
 * upload_result. upload_result reads and parses the file, refuses documents that are not genuine,
 * uploads, prints the result and claim URLs, and rewrites the file atomically from the document's
 * JSON. Progress and errors go to err and the URLs go to out, and each stream is flushed before
 * the slow network step and after the URLs.
 */
#include "cli/upload_command.h"

#include "base/ref_ptr.h"
#include "corvalane/browser.h"
#include "corvalane/document/document.h"
#include "platform/atomic_file.h"
#include "platform/preferences.h"

const char kUploadUsage[] =
    "usage: corvalane upload FILE.cv3\n"
    "\n"
    "Uploads a saved processor benchmark or battery result to the result browser,\n"
    "prints the result's URL and the URL where you can claim it, and saves the\n"
    "file again with the result's URL in it.\n"
    "  --help, -h  this text\n"
    "\n"
    "The result browser is the setting \"browser.url\" of the defaults file\n"
    "($XDG_CONFIG_HOME/corvalane/defaults.json), https://browser.corvalane.com\n"
    "unless set; the environment variable CORVALANE_BROWSER_URL overrides it.\n"
    "The certificate authorities to trust are the setting \"browser.ca_file\" (the\n"
    "system's unless set); CORVALANE_BROWSER_CA_FILE overrides it.\n";

namespace {}  // namespace

bool parse_upload_options(int argc,
                          const char* const* argv,
                          UploadCommandOptions* options,
                          std::string* error) {
  cli_internal::OptionReader reader(argc, argv);
  while (reader.next(&options->help)) {
    // The command has no flags of its own, so any non-positional argument that next() passes
    // through is an error.
    if (!reader.is_positional()) {
      *error = reader.unexpected();
      return false;
    }
    const std::string arg(reader.argument());
    // A second path fails even when it repeats the first; for example, "upload a.cv3 a.cv3" is
    // rejected.
    if (!options->path.empty()) {
      *error = "more than one file given ('" + arg + "')";
      return false;
    }
    options->path = arg;
  }
  // With --help no file is required, so "upload --help" parses successfully.
  if (options->path.empty() && !options->help) {
    *error = "no result file given";
    return false;
  }
  return true;
}

int upload_result(const UploadCommandOptions& options,
                  const BrowserSettings& settings,
                  std::ostream& out,
                  std::ostream& err) {
  const std::string& path = options.path;
  std::string text;
  // read_result_text is given the command name and err to report its own failure; only the exit
  // code is decided here.
  if (!cli_internal::read_result_text("upload", path, err, &text))
    return 1;
  // adopt_ref takes over the reference that create returns. A null document means the text did not
  // parse as a result.
  RefPtr<Document> document = adopt_ref(Document::create(text));
  if (document.get() == nullptr) {
    err << "corvalane upload: '" << path << "' is not a result file\n";
    return 1;
  }
  // A document that fails the genuine check is never sent to the browser.
  if (!document->genuine()) {
    err << "corvalane upload: " << not_genuine_text("'" + path + "'") << "\n";
    return 1;
  }

  // Said at once: the exchange may take as long as the timeouts allow.
  err << "Uploading to " << settings.scheme << "://" << settings.host << "...\n";
  // A document that already carries a browser URL is still uploaded; the notice only tells the
  // user about the earlier upload.
  if (const BrowserNode* earlier = document->browser();
      earlier != nullptr && !earlier->url.empty()) {
    err << "corvalane upload: notice: '" << path << "' was uploaded before, as " << earlier->url
        << "; it is uploaded again\n";
  }
  // Flushed before the upload so these lines appear while the network exchange is blocking.
  err.flush();
  Browser browser(settings);
  // upload receives the document itself. The JSON written below comes from that same document
  // after the upload, which is how the file gains the result's URL.
  const base::StatusOr<Browser::UploadResult> result = browser.upload(document.get());
  if (!result.ok()) {
    err << "corvalane upload: '" << path << "' was not uploaded: " << result.status().message()
        << "\n";
    return 1;
  }
  // The URLs are printed before the file is rewritten, so the user has them even when the rewrite
  // fails and the command exits 1.
  out << "Result: " << result->result_url << "\n"
      << "Claim:  " << result->claim_url << "\n";
  out.flush();

  // Saved as Document::save_document writes it, but never half-written.
  std::string error;
  if (!platform::write_file_atomically(path, document.get()->json() + "\n", &error)) {
    err << "corvalane upload: uploaded, but '" << path
        << "' could not be updated with the result's URL: " << error << "\n";
    return 1;
  }
  return 0;
}

int run_upload_command(int argc, const char* const* argv, CommandIo& io) {
  UploadCommandOptions options;
  platform::Seams seams;
  // start_command handles parsing, help and option errors and runs prepare; any value it returns
  // is the exit code. seams is handed to it and then read by Overrides::from_seams.
  if (const std::optional<int> ended = start_command(io, {.name = "upload",
                                                          .parse =
                                                              [&](std::string* error) {
                                                                return parse_upload_options(
                                                                    argc, argv, &options, error);
                                                              },
                                                          .help = &options.help,
                                                          .usage = kUploadUsage,
                                                          .prepare = []() -> std::optional<int> {
                                                            // The settings decide where the result
                                                            // goes: a damaged defaults file is left
                                                            // as it is and stops this upload and
                                                            // every later one until mended.
                                                            platform::leave_damaged_standard_file();
                                                            // prepare never ends the command itself; returning
                                                            // nullopt lets it go on.
                                                            return std::nullopt;
                                                          },
                                                          .seams = &seams})) {
    return *ended;
  }
  const base::StatusOr<BrowserSettings> settings =
      BrowserSettings::from_standard_preferences(BrowserSettings::Overrides::from_seams(seams));
  // A settings error ends the command through report_failure before the result file is read.
  if (!settings.ok())
    return report_failure(io, "upload", settings.status().message());
  return upload_result(options, *settings, *io.out, *io.err);
}
