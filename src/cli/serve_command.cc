#include "cli/serve_command.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "base/file_path.h"
#include "base/process_posix.h"
#include "app/app_delegate.h"
#include "app/application.h"
#include "app/dropbox_service.h"
#include "platform/loopback_host.h"
#include "platform/named_thread.h"
#include "platform/preferences.h"
#include "app/app_server_delegate.h"
#include "app/web/server.h"
#include "platform/event_loop.h"

const char kServeUsage[] =
    "usage: corvalane serve [--port N] [--listen ADDR] [--open]\n"
    "\n"
    "Runs the application as a page in your browser and prints its address.\n"
    "  --port N       port to listen on (default 8380, or a free one when it is\n"
    "                 taken; 0 picks any free port)\n"
    "  --listen ADDR  one of this machine's addresses to listen on (default\n"
    "                 127.0.0.1; not a wildcard such as 0.0.0.0)\n"
    "  --open         open the page with xdg-open\n"
    "\n"
    "The address carries a token that lets a browser in until the server stops;\n"
    "keep it to yourself. Ctrl-C stops.\n";

namespace {

constexpr auto kInterruptPoll = std::chrono::milliseconds(100);

// An address as the system reads it when it binds: IPv4 in every form
// inet_aton takes ("127.1", "0", "0x7f.1"), IPv6 with or without brackets,
// an IPv4-mapped IPv6 address as its IPv4 one. The canonical text, with
// *every_interface set for the wildcard of either family (it would take
// connections for every address of the machine, none of which the page then
// accepts); std::nullopt for a host name, which is kept as given.
std::optional<std::string> parsed_address(std::string_view value, bool* every_interface) {
  *every_interface = false;
  if (value.size() >= 2 && value.front() == '[' && value.back() == ']')
    value = value.substr(1, value.size() - 2);
  const std::string text(value);
  in_addr v4{};
  if (text.find(':') != std::string::npos) {
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
      return std::nullopt;
    if (IN6_IS_ADDR_UNSPECIFIED(&v6)) {
      *every_interface = true;
      return std::string("::");
    }
    if (!IN6_IS_ADDR_V4MAPPED(&v6)) {
      char out[INET6_ADDRSTRLEN];
      return std::string(inet_ntop(AF_INET6, &v6, out, sizeof out));
    }
    std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
  } else {
    // inet_aton stops at a blank and takes what came before it; only the
    // characters of its forms are passed on.
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEFxX.") != std::string::npos ||
        inet_aton(text.c_str(), &v4) == 0) {
      return std::nullopt;
    }
  }
  if (v4.s_addr == htonl(INADDR_ANY))
    *every_interface = true;
  char out[INET_ADDRSTRLEN];
  return std::string(inet_ntop(AF_INET, &v4, out, sizeof out));
}

// Starts xdg-open on the page. Its outcome comes later: *failed becomes the
// exit status when it fails (127 when it could not be run at all). The
// waiting thread is left to itself, since a browser may keep xdg-open alive
// for as long as it runs.
void open_in_browser(const std::string& url, std::shared_ptr<std::atomic<int>> failed) {
  CommandLine command(FilePath("xdg-open"));
  command.append_switch(url);
  auto process = std::make_shared<Process>();
  if (!process->launch(command, nullptr, nullptr)) {
    failed->store(127);
    return;
  }
  platform::start_thread("browser launch", [process, failed] {
    process->wait();
    if (process->exit_code() != 0)
      failed->store(process->exit_code());
  }).detach();
}

}  // namespace

bool parse_serve_options(int argc,
                         const char* const* argv,
                         ServeCommandOptions* options,
                         std::string* error) {
  cli_internal::OptionReader reader(argc, argv);
  while (reader.next(&options->help)) {
    if (reader.is("--port")) {
      if (!cli_internal::read_number_option(&reader, 0, 65535, &options->port, error))
        return false;
    } else if (reader.is("--listen")) {
      std::string_view value;
      if (!reader.value(&value, error))
        return false;
      bool every_interface = false;
      const std::optional<std::string> address = parsed_address(value, &every_interface);
      if (every_interface) {
        *error =
            "--listen takes one of this machine's addresses (such as 127.0.0.1 or the "
            "address of one network card), not the wildcard '" +
            std::string(value) + "'";
        return false;
      }
      // The printed address and the loopback rule see the address as it is
      // bound: "127.1" is 127.0.0.1, which browsers would show anyway.
      options->listen_address = address ? *address : std::string(value);
    } else if (reader.is("--open") && !reader.has_inline_value()) {
      options->open = true;
    } else {
      *error = reader.unexpected();
      return false;
    }
  }
  return true;
}

int run_serve_command(int argc, const char* const* argv, CommandIo& io) {
  ServeCommandOptions options;
  platform::Seams seams;
  if (const std::optional<int> ended = start_command(
          io,
          {.name = "serve",
           .parse =
               [&](std::string* error) { return parse_serve_options(argc, argv, &options, error); },
           .help = &options.help,
           .usage = kServeUsage,
           .prepare = []() -> std::optional<int> {
             // The export's settings decide where results go: a damaged
             // defaults file is left as it is, and uploads are refused
             // until it is mended.
             platform::leave_damaged_standard_file();
             return std::nullopt;
           },
           .seams = &seams})) {
    return *ended;
  }
  std::string error;
  report_defaults_problem(io, "serve");
  if (!platform::is_loopback_host(options.listen_address)) {
    *io.err << "corvalane serve: warning: listening on " << options.listen_address
            << " lets other machines reach the application; anyone who learns its address"
               " with the token can run benchmarks and read and rename results\n";
  }

  ScopedInterruptHandler interrupt;
  platform::EventLoopThread main_loop;
  // The application lives and dies on its loop, as every screen does.
  std::unique_ptr<app::Application> owner;
  // Thrown on the loop's thread, a failure (a thread that cannot start)
  // would end the process; it is carried here and told as any other.
  std::exception_ptr launch_failure;
  main_loop.loop().post_and_wait([&] {
    try {
      owner = std::make_unique<app::Application>(main_loop.loop(), seams);
      app::CorvalaneAppDelegate::did_finish_launching(*owner);
    } catch (...) {
      launch_failure = std::current_exception();
      owner.reset();
    }
  });
  if (launch_failure)
    std::rethrow_exception(launch_failure);
  app::Application& application = *owner;
  auto shut_down = [&] {
    // Closing the screens cancels a run and waits for it to stop; a result
    // being saved finishes first, since saving runs on this same loop.
    main_loop.loop().post_and_wait([&] { owner.reset(); });
  };

  web::Server::Options server_options;
  server_options.listen_address = options.listen_address;
  server_options.port = options.port;
  app::AppServerDelegate delegate(application, app::VXDropboxService::sharedDropboxService());
  web::Server server(delegate, server_options);
  if (!server.start(&error)) {
    shut_down();
    if (options.port > 0) {
      error +=
          " (it may be in use or need privileges: choose another with --port, or --port 0 for any "
          "free one)";
    }
    return report_failure(io, "serve", error);
  }
  // The one place the token is shown; a page nobody can find the address of
  // is of no use, so an output that cannot take it ends the command.
  *io.out << "Corvalane is running at " << server.url() << "\nPress Ctrl-C to stop.\n";
  io.out->flush();
  if (!*io.out) {
    server.stop();
    shut_down();
    return 1;  // main() reports the write error
  }
  auto open_failed = std::make_shared<std::atomic<int>>(0);
  if (options.open)
    open_in_browser(server.url(), open_failed);

  bool open_reported = false;
  while (!interrupt.cancelled()) {
    std::this_thread::sleep_for(kInterruptPoll);
    if (const int status = open_failed->load(); status != 0 && !open_reported) {
      open_reported = true;
      *io.err << "corvalane serve: no browser could be started (xdg-open "
              << (status == 127 ? std::string("could not be run")
                                : "ended with status " + std::to_string(status))
              << "); open the address above yourself\n";
      io.err->flush();
    }
  }

  *io.out << "Stopping.\n";
  io.out->flush();
  server.stop();
  shut_down();
  return 0;
}
