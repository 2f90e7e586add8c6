#include "cli/command_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <streambuf>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "base/asset_manager.h"
#include "base/json.h"
#include "corvalane/document/document.h"
#include "corvalane/document/result_store.h"
#include "corvalane/workload/crypto_forms.h"
#include "base/logging.h"
#include "base/string_table.h"
#include "base/string_util.h"
#include "platform/preferences.h"
#include "platform/regular_file.h"
#include "platform/terminal.h"
#include "sysinfo/sysinfo.h"

namespace {

constexpr char kStringTableFile[] = "l10n/en.json";

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void on_interrupt(int) {
  g_interrupted.store(true);
  // A second Ctrl-C ends the process at once.
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

namespace {

std::string& program_name_storage() {
  static std::string name = "corvalane";
  return name;
}

}  // namespace

const std::string& program_name() {
  return program_name_storage();
}

void set_program_name(std::string name) {
  if (!name.empty())
    program_name_storage() = std::move(name);
}

namespace {

// The process's message stream: everything a command says there passes
// through visible_text, so a file name or a stored text naming control
// characters cannot drive the terminal, wherever the stream goes. Unbuffered:
// each piece goes on at once, as std::cerr's would. A UTF-8 lead byte that
// may begin a C1 character waits for the next byte.
class VisibleTextBuffer : public std::streambuf {
 public:
  explicit VisibleTextBuffer(std::streambuf* target) : target_(target) {}
  ~VisibleTextBuffer() override {
    if (!pending_.empty())
      target_->sputn(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    std::string text = pending_;
    text.append(data, static_cast<size_t>(count));
    pending_.clear();
    if (!text.empty() && static_cast<unsigned char>(text.back()) == 0xc2) {
      pending_ = text.substr(text.size() - 1);
      text.pop_back();
    }
    const std::string shown = visible_text(text);
    if (target_->sputn(shown.data(), static_cast<std::streamsize>(shown.size())) !=
        static_cast<std::streamsize>(shown.size())) {
      return 0;
    }
    return count;
  }

  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
  std::string pending_;
};

}  // namespace

CommandIo process_io() {
  static VisibleTextBuffer visible_err(std::cerr.rdbuf());
  static std::ostream err(&visible_err);
  CommandIo io{&std::cout, &err};
  io.terminal = platform::stdout_understands_escape_codes();
  io.columns = platform::stdout_terminal_columns();
  return io;
}

int report_failure(CommandIo& io, std::string_view command, const std::string& message) {
  *io.err << "corvalane " << command << ": " << message << "\n";
  io.err->flush();
  return 1;
}

int report_usage_error(CommandIo& io, std::string_view command, const std::string& message) {
  *io.err << "corvalane " << command << ": " << message << "\nTry 'corvalane " << command
          << " --help'.\n";
  io.err->flush();
  return 2;
}

int finish_output(CommandIo& io, int status) {
  io.out->flush();
  if (*io.out)
    return status;
  *io.err << "corvalane: write error on the standard output\n";
  io.err->flush();
  return status == 0 ? 1 : status;
}

int finish_held_signals(CommandIo& io, platform::DeferredSignals* held, int status) {
  if (const int signal_number = held->take_pending(); signal_number != 0) {
    io.out->flush();
    io.err->flush();
    platform::die_by_signal(signal_number);
  }
  return status;
}

bool command_startup(CommandIo& io, std::string_view command, platform::Seams* seams) {
  const platform::Seams read = platform::read_seams();
  // Only what a seam sets is changed: a process set up otherwise (a test
  // running commands in-process) keeps its own archive and forms.
  if (!read.assets.empty())
    AssetManager::set_archive_path(read.assets);
  if (read.portable_crypto)
    force_portable_crypto(true);
  if (seams != nullptr)
    *seams = read;
  // A command says what went wrong in its own words; log records, with their
  // source positions, stay off its output.
  logging::SetMinLogLevel(logging::kFatal + 1);
  try {
    // The first use loads the whole archive; a broken one throws here, once,
    // with the paths it was looked for.
    AssetManager::instance();
    StringTable::instance();
  } catch (const std::bad_alloc&) {
    report_failure(io, command, "out of memory while loading the asset archive corvalane.vxar");
    return false;
  } catch (const std::exception& e) {
    const std::string text = AssetManager::load_error_text();
    std::string message = e.what();
    if (message != text)
      message = text + " (" + message + ")";
    report_failure(io, command, message);
    return false;
  }
  // The library takes an archive without files as valid; every command needs
  // the string table, so one without it is as damaged as a broken one.
  if (!AssetManager::file_exists(kStringTableFile)) {
    report_failure(io, command,
                   AssetManager::load_error_text() + " (the archive has no string table, " +
                       kStringTableFile + ")");
    return false;
  }
  // Filled before any other thread runs.
  initialize_system_instance(system_instance());
  return true;
}

std::optional<int> read_command_line(CommandIo& io, const CommandStart& start) {
  std::string error;
  if (!start.parse(&error))
    return report_usage_error(io, start.name, error);
  if (*start.help) {
    *io.out << start.usage << start.usage_more;
    return 0;
  }
  return std::nullopt;
}

std::optional<int> start_command(CommandIo& io, const CommandStart& start) {
  if (const std::optional<int> ended = read_command_line(io, start))
    return ended;
  if (start.prepare) {
    if (const std::optional<int> ended = start.prepare())
      return ended;
  }
  if (!command_startup(io, start.name, start.seams))
    return 1;
  return std::nullopt;
}

void report_defaults_problem(CommandIo& io, std::string_view command) {
  const std::string problem = platform::standard_preferences_problem();
  if (problem.empty())
    return;
  *io.err << "corvalane " << command << ": warning: " << problem
          << "; the settings start from their defaults\n";
}

namespace cli_internal {

bool read_result_text(std::string_view command,
                      const std::string& path,
                      std::ostream& err,
                      std::string* text) {
  std::string problem;
  if (!platform::read_regular_file(path, kMaxResultFileBytes, text, &problem)) {
    err << "corvalane " << command << ": '" << path << "' " << problem << "\n";
    return false;
  }
  if (text->find_first_not_of(" \t\r\n") == std::string::npos) {
    err << "corvalane " << command << ": '" << path << "' is empty, not a result file\n";
    return false;
  }
  json::Object root(nullptr);
  try {
    root = json::Object::parse(*text);
    root.value("version").get<std::string>();
    const int type = root.value("type").get<int>();
    if (type < kBenchmarkDocument || type > kThermalDocument) {
      problem =
          "it is a result of a kind this program does not show (type " + std::to_string(type) + ")";
    }
  } catch (const std::runtime_error&) {
    // The parser's own words name its internals; the user learns what the
    // file is not.
    problem = root.json() == nullptr ? std::string("it is not JSON")
                                     : "it is not a result (no \"version\" and \"type\" members)";
  }
  if (problem.empty())
    return true;
  err << "corvalane " << command << ": '" << path << "' is not a result file: " << problem << "\n";
  return false;
}

bool OptionReader::next(bool* help) {
  while (true) {
    if (++index_ >= argc_)
      return false;
    read_argument();
    if (help == nullptr || !(is("--help") || is("-h")))
      return true;
    *help = true;
  }
}

void OptionReader::read_argument() {
  argument_ = argv_[index_];
  name_ = argument_;
  inline_value_ = {};
  has_inline_value_ = false;
  if (const size_t equals = argument_.find('=');
      argument_.starts_with("--") && equals != std::string_view::npos) {
    name_ = argument_.substr(0, equals);
    inline_value_ = argument_.substr(equals + 1);
    has_inline_value_ = true;
  }
}

bool OptionReader::is_positional() const {
  return !argument_.starts_with("-") || argument_ == "-";
}

std::string OptionReader::unexpected() const {
  return (is_positional() ? "unexpected argument '" : "unknown option '") + std::string(argument_) +
         "'";
}

bool OptionReader::value(std::string_view* out, std::string* error) {
  if (has_inline_value_) {
    *out = inline_value_;
    return true;
  }
  if (index_ + 1 < argc_) {
    const std::string_view following(argv_[index_ + 1]);
    // "-1" is a (bad) number, not an option; "--x" or "-h" never is a value.
    const bool option = following.size() > 1 && following[0] == '-' &&
                        !(following[1] >= '0' && following[1] <= '9');
    if (!option) {
      *out = following;
      ++index_;
      return true;
    }
  }
  *error = std::string(name_) + " needs a value";
  return false;
}

bool read_output_option(OptionReader* reader, std::string* folder, std::string* error) {
  std::string_view value;
  if (!reader->value(&value, error))
    return false;
  if (value.empty()) {
    *error = "--output needs a folder";
    return false;
  }
  *folder = std::string(value);
  return true;
}

}  // namespace cli_internal

ScopedInterruptHandler::ScopedInterruptHandler() {
  g_interrupted.store(false);
  std::signal(SIGINT, on_interrupt);
}

ScopedInterruptHandler::~ScopedInterruptHandler() {
  std::signal(SIGINT, SIG_DFL);
}

std::atomic<bool>* ScopedInterruptHandler::flag() {
  return &g_interrupted;
}
