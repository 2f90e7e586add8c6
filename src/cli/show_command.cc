/*
 * Parses the show options, loads a result file and writes it in one rendering, marking any result
 * that fails its checksum or has none to check. kFormatFlags and --chart fill ShowCommandOptions
 * through set_format. show_result then creates the Document and uses kind_has to confirm that its
 * kind offers the format. It renders the document, escapes control characters for the forms read
 * in a terminal, and picks the exit status. The shell-quoting helpers build the "Show it with"
 * line that saved_pair_lines prints after a save.
 */
#include "cli/show_command.h"

#include <stdexcept>
#include <string_view>

#include "base/ref_ptr.h"
#include "base/string_table.h"
#include "base/string_util.h"
#include "cli/endurance_report.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/document.h"

const char kShowUsage[] =
    "usage: corvalane show FILE.cv3 [--text|--summary|--html|--phone|--email|--csv|\n"
    "                                --xml|--chart single|multi]\n"
    "\n"
    "Shows a saved result.\n"
    "  --text            the text report (default)\n"
    "  --summary         the score summary (processor results)\n"
    "  --html            the result page (HTML)\n"
    "  --phone           the result page laid out for a phone (HTML)\n"
    "  --email           the e-mail summary (HTML; processor and battery results)\n"
    "  --csv             the reports as comma-separated values (thermal results)\n"
    "  --xml             the result as XML\n"
    "  --chart single|multi  the single- or multi-core comparison chart (HTML;\n"
    "                    processor results)\n"
    "\n"
    "Battery, thermal and stress results have one page, the same for --html and\n"
    "--phone.\n"
    "A result whose checksum does not match is shown marked as not genuine and\n"
    "the exit code is 1. A thermal result carries no checksum of its contents:\n"
    "it is shown marked as one that cannot be checked.\n";

namespace {

struct FormatFlag {
  std::string_view flag;
  ShowFormat format;
};

// --chart is not in this table because it takes a value; parse_show_options handles it separately.
constexpr FormatFlag kFormatFlags[] = {
    {"--text", ShowFormat::kText},   {"--summary", ShowFormat::kSummary},
    {"--html", ShowFormat::kHtml},   {"--phone", ShowFormat::kPhone},
    {"--email", ShowFormat::kEmail}, {"--xml", ShowFormat::kXml},
    {"--csv", ShowFormat::kCsv},
};

// Two different formats are an error; the same one twice is harmless.
bool set_format(ShowFormat format,
                std::string_view arg,
                bool* format_set,
                ShowCommandOptions* options,
                std::string* error) {
  // format_set, not the default kText, tells whether a format was given. So a lone --html passes,
  // while --text followed by --html fails.
  if (*format_set && options->format != format) {
    *error = "more than one format given (" + std::string(arg) + ")";
    return false;
  }
  *format_set = true;
  options->format = format;
  return true;
}

// The text forms get the mark of a result that is not genuine on top; the
// pages carry it themselves; XML and CSV are data for other programs and
// keep their bytes (the message stream and the exit status say it).
bool is_text_form(ShowFormat format) {
  return format == ShowFormat::kText || format == ShowFormat::kSummary;
}

// Whether the kind of `type` has the form.
bool kind_has(DocumentType type, ShowFormat format) {
  // Text and XML exist for every kind; the other forms depend on the kind, for example CSV only
  // for thermal results and the charts only for benchmark documents.
  switch (format) {
    case ShowFormat::kText:
    case ShowFormat::kXml:
      return true;
    case ShowFormat::kSummary:
      return type == kBenchmarkDocument || type == kSectionDocument;
    case ShowFormat::kHtml:
    case ShowFormat::kPhone:
      return type == kBenchmarkDocument || type == kBatteryDocument || type == kThermalDocument ||
             type == kStressDocument;
    case ShowFormat::kEmail:
      return type == kBenchmarkDocument || type == kBatteryDocument;
    case ShowFormat::kCsv:
      return type == kThermalDocument;
    case ShowFormat::kChartSingle:
    case ShowFormat::kChartMulti:
      return type == kBenchmarkDocument;
  }
  // Reached only for a value outside the enumerators, which is then treated as unavailable.
  return false;
}

// The text form: the document's own report, or, for the endurance kinds,
// which have none, their totals and reports.
std::string text_of(Document* document) {
  // The static_casts rely on the type tag matching the document's class.
  switch (document->type) {
    case kBatteryDocument:
      return battery_text(*static_cast<BatteryDocument*>(document));
    case kThermalDocument:
      return thermal_text(*static_cast<ThermalDocument*>(document));
    case kStressDocument:
      return stress_text(*static_cast<StressDocument*>(document));
    default:
      return document->text(false, false);
  }
}

// The rendering, or throws std::runtime_error for one the kind lacks.
std::string render(Document* document, ShowFormat format) {
  // Checking first also guarantees that the chart casts below see only a benchmark document.
  if (!kind_has(document->type, format)) {
    throw std::runtime_error("this format is not available for " + document->suggest_description() +
                             " results");
  }
  switch (format) {
    case ShowFormat::kText:
      return text_of(document);
    case ShowFormat::kSummary:
      return document->text_summary();
    case ShowFormat::kXml:
      return document->xml();
    case ShowFormat::kHtml:
      return document->html(kHTMLDesktop);
    case ShowFormat::kPhone:
      return document->html(kHTMLPhone);
    case ShowFormat::kEmail:
      return document->email_summary();
    case ShowFormat::kCsv:
      return document->csv();
    case ShowFormat::kChartSingle:
      return static_cast<BenchmarkDocument*>(document)->html_chart(kHTMLChartSingleCore);
    case ShowFormat::kChartMulti:
      return static_cast<BenchmarkDocument*>(document)->html_chart(kHTMLChartMultiCore);
  }
  return std::string();
}

}  // namespace

bool parse_show_options(int argc,
                        const char* const* argv,
                        ShowCommandOptions* options,
                        std::string* error) {
  bool format_set = false;
  cli_internal::OptionReader reader(argc, argv);
  while (reader.next(&options->help)) {
    const std::string arg(reader.argument());
    bool matched = false;
    // The loop does not break, but the flags are distinct, so at most one entry matches an
    // argument.
    for (const FormatFlag& flag : kFormatFlags) {
      if (arg != flag.flag)
        continue;
      if (!set_format(flag.format, arg, &format_set, options, error))
        return false;
      matched = true;
    }
    if (matched)
      continue;
    if (reader.is("--chart")) {
      std::string_view value;
      // reader.value reports a missing value; the suffix tells which values are wanted.
      if (!reader.value(&value, error)) {
        *error += ": single or multi";
        return false;
      }
      if (value != "single" && value != "multi") {
        *error = "--chart takes single or multi, not '" + std::string(value) + "'";
        return false;
      }
      const ShowFormat format =
          value == "single" ? ShowFormat::kChartSingle : ShowFormat::kChartMulti;
      if (!set_format(format, arg, &format_set, options, error))
        return false;
      continue;
    }
    if (!reader.is_positional()) {
      *error = reader.unexpected();
      return false;
    }
    // The same path given twice is accepted; only a second, different path is an error.
    if (!options->path.empty() && options->path != arg) {
      *error = "more than one file given ('" + arg + "')";
      return false;
    }
    options->path = arg;
  }
  // Help alone needs no file, so "show --help" passes with an empty path.
  if (options->path.empty() && !options->help) {
    *error = "no result file given";
    return false;
  }
  return true;
}

int show_result(const ShowCommandOptions& options, std::ostream& out, std::ostream& err) {
  const std::string& path = options.path;
  std::string text;
  if (!cli_internal::read_result_text("show", path, err, &text))
    return 1;
  // adopt_ref takes the reference that Document::create returns; a null document means the text
  // did not load as a result.
  const RefPtr<Document> holder = adopt_ref(Document::create(text));
  Document* document = holder.get();
  if (document == nullptr) {
    err << "corvalane show: '" << path << "' is not a result file\n";
    return 1;
  }
  const bool genuine = document->genuine();
  std::string rendering;
  try {
    // A format the kind lacks returns 1 here with only the format message, before any mark is
    // considered.
    rendering = render(document, options.format);
  } catch (const std::runtime_error& e) {
    err << "corvalane show: cannot show '" << path << "': " << e.what() << "\n";
    return 1;
  }
  // The forms read in a terminal show stored texts' control characters as
  // "\xHH" rather than obey them; the pages and XML keep every byte.
  if (is_text_form(options.format) || options.format == ShowFormat::kCsv)
    rendering = visible_text(rendering);
  // A result whose checksum covers nothing is neither genuine nor not: the
  // forms say it cannot be checked, and showing it succeeds.
  const bool checkable = document->checksum_covers_contents();
  const std::string mark = StringTable::instance()->get_string(
      checkable ? "document.not_genuine" : "document.not_checkable");
  // For example, a thermal result (not checkable) is marked "not checkable" and exits 0. A
  // benchmark with a bad checksum gets "not genuine" and exits 1. A genuine, checkable result gets
  // no mark. The mark goes on top of standard output only for text and summary, but always to the
  // message stream.
  const bool marked = !checkable || !genuine;
  if (marked && is_text_form(options.format))
    out << mark << "\n\n";
  out << rendering;
  if (marked)
    err << "corvalane show: " << mark << "\n";
  return checkable && !genuine ? 1 : 0;
}

namespace {

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    // A single quote cannot appear inside single quotes, so it closes the quote, adds an escaped
    // quote and reopens: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A program name is left bare when the shell reads it as it stands.
std::string shell_word(const std::string& text) {
  // An empty name is quoted as '' so it still forms a word; any character outside this set forces
  // quoting.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789/._-+") == std::string::npos;
  return plain ? text : shell_quoted(text);
}

}  // namespace

std::string show_command_line(const std::string& path) {
  // The program name may be left bare, but the path is always quoted, so spaces and quotes in it
  // pass through the shell intact.
  return shell_word(program_name()) + " show " + shell_quoted(path);
}

std::string saved_pair_lines(const SavedResultPaths& paths) {
  // The whole block goes through visible_text, so a control character in a path is shown escaped
  // rather than sent to the terminal.
  return visible_text("Saved " + paths.data_path + "\n      " + paths.record_path +
                      "\nShow it with: " + show_command_line(paths.data_path) + "\n");
}

int run_show_command(int argc, const char* const* argv, CommandIo& io) {
  ShowCommandOptions options;
  // start_command returns a status when the command ends before showing anything, as for help or
  // bad options; otherwise it returns nothing and the result is shown.
  if (const std::optional<int> ended = start_command(
          io,
          {.name = "show",
           .parse =
               [&](std::string* error) { return parse_show_options(argc, argv, &options, error); },
           .help = &options.help,
           .usage = kShowUsage})) {
    return *ended;
  }
  return show_result(options, *io.out, *io.err);
}
