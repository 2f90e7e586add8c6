/*
 * Runs the HTTP server for the application's web page, using cpp-httplib. It serves the page, its
 * static files and per-screen resources, streams state snapshots to the browser as server-sent
 * events, and passes POSTed actions to the application. A pre-routing handler checks every request
 * first: the Host header, then the Origin for POST, then the token. The token is either traded
 * from the start-up URL for a cookie or checked against that cookie. Handlers that touch the
 * application run their work on its loop through post_and_wait, and the HTTP thread blocks until
 * it finishes. start() configures the server, binds it, installs the publisher and starts the
 * listening thread; stop() undoes these steps in reverse order.
 */
#include "interface/web/server.h"

#include "interface/dropbox_service.h"
#include "interface/web/login_proxy.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "interface/application.h"
#include "interface/json_value.h"
#include "interface/web/security.h"

namespace web {

namespace web_internal {

class HttpServer : public httplib::Server {};

namespace {

// Seconds an event stream waits before it sends a comment to keep the
// connection open.
constexpr double kKeepAliveSeconds = 15.0;

}  // namespace

constexpr size_t kServerThreads = 16;

namespace {

// One suffix-to-type pair; content_type_for checks the table's entries in order and takes the
// first match.
struct ContentType {
  const char* extension;
  const char* type;
};

constexpr ContentType kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
};

// Gives the type of the first entry whose extension ends `path`: "app/main.js" gives
// text/javascript, and a name with an unlisted suffix or no suffix gives application/octet-stream.
const char* content_type_for(const std::string& path) {
  for (const ContentType& entry : kContentTypes) {
    const std::string extension = entry.extension;
    // The size test comes first so that the compare's start offset cannot wrap around when the
    // path is shorter than the extension.
    if (path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
      return entry.type;
    }
  }
  return "application/octet-stream";
}

// A file of the page from the archive's "web" folder; std::nullopt for a
// name outside it or missing.
std::optional<std::string> web_file(const std::string& relative) {
  // Rejects an empty name, an absolute one and any name holding ".." anywhere, even inside a file
  // name such as "a..b", before it is joined to "web/".
  if (relative.empty() || relative.find("..") != std::string::npos || relative.front() == '/') {
    return std::nullopt;
  }
  // Errors thrown by the asset lookup become nullopt, so callers answer with 404 or 500 instead of
  // letting the exception leave the handler.
  try {
    const std::string name = "web/" + relative;
    if (!AssetManager::file_exists(name)) return std::nullopt;
    return AssetManager::find_file(name)->string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Called from the pre-routing handler, so every response carries these headers, refusals and
// redirects included.
void set_common_headers(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("X-Frame-Options", "DENY");
  // Result pages come with their own inline styles and live in sandboxed
  // srcdoc frames, which share this policy.
  response.set_header("Content-Security-Policy",
                      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                      "img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'; "
                      "form-action 'none'");
}

// A short page rather than a bare word: the usual cause is an address other
// than the printed one (another host name, a lost token), and the page says
// what to do. It holds nothing of the application.
void refuse(httplib::Response& response) {
  response.status = 403;
  response.set_content(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Forbidden</title></head>\n"
      "<body>\n<h1>Forbidden</h1>\n<p>Open the address that <code>corvalane serve</code> printed "
      "when it started, exactly as printed (the same host name, with its token), in this "
      "browser.</p>\n</body>\n</html>\n",
      "text/html; charset=utf-8");
}

}  // namespace

}  // namespace web_internal

using web_internal::HttpServer;

// The token is made once per Server and never changes; url(), the start-up exchange and the cookie
// check all compare against it.
Server::Server(app::Application& application, Options options)
    : application_(application),
      options_(std::move(options)),
      token_(make_token()),
      http_(std::make_unique<HttpServer>()) {}

// When start() never launched the thread, stop() closes the hub and returns early, so destroying
// an unstarted server joins nothing.
Server::~Server() { stop(); }

std::string Server::url() const {
  std::string host = options_.listen_address;
  if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

bool Server::start(std::string* error) {
  // SO_REUSEADDR alone: a port another server holds must stay taken, so the
  // default port moves to a free one instead of sharing it.
  http_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Event streams hold a thread each while a page is open; leave room for a
  // few tabs beside the requests.
  http_->new_task_queue = [] { return new httplib::ThreadPool(web_internal::kServerThreads); };
  http_->set_payload_max_length(1 << 20);
  http_->set_keep_alive_timeout(5);
  // The routes go in before the listening thread starts, so the very first request already meets
  // the pre-routing checks.
  install_routes();

  const std::string& address = options_.listen_address;
  // A negative port tries kDefaultPort and moves to any free port when that one is taken. A port
  // of 0 takes any free port. A positive port must be bound exactly, or start() fails.
  if (options_.port < 0) {
    if (http_->bind_to_port(address, kDefaultPort)) {
      port_ = kDefaultPort;
    } else {
      port_ = http_->bind_to_any_port(address);
    }
  } else if (options_.port == 0) {
    port_ = http_->bind_to_any_port(address);
  } else {
    port_ = http_->bind_to_port(address, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    *error = "cannot listen on " + address +
             (options_.port > 0 ? " port " + std::to_string(options_.port) : std::string());
    return false;
  }
  // The allowed Host and Origin values include the bound port, so they can be worked out only
  // here, after binding and before any request is served.
  hosts_ = allowed_hosts(address, port_);

  // The publisher is set on the application's loop, and publish() then runs at once with the hub
  // already in place to receive it.
  application_.loop().post_and_wait([this] {
    application_.set_publisher([this](const std::string& text) { hub_.publish(text); });
    application_.publish();
  });
  // This flag is shared with the thread so that the wait below also ends when listen_after_bind
  // returns without ever running.
  auto listening_ended = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, listening_ended] {
    http_->listen_after_bind();
    listening_ended->store(true);
  });
  // A stop() that came before the listening thread got going would find
  // nothing to stop, and the join would then wait forever.
  while (!http_->is_running() && !listening_ended->load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// The hub is closed first so that each /events stream ends at its next return from wait_newer and
// gives back its pool thread before http_->stop() and the join.
void Server::stop() {
  hub_.close();
  if (!thread_.joinable()) return;
  http_->stop();
  thread_.join();
  // The publisher is cleared on the loop only after the server thread is gone, so the application
  // stops calling into hub_ before this Server is destroyed.
  application_.loop().post_and_wait([this] { application_.set_publisher(nullptr); });
}

void Server::install_routes() {
  using httplib::Request;
  using httplib::Response;

  // The checks run in this order: Host, then Origin for a POST, then the start-up token exchange,
  // then the cookie. Only a request that passes every one reaches a route.
  http_->set_pre_routing_handler([this](const Request& request, Response& response) {
    web_internal::set_common_headers(response);
    if (!host_allowed(request.get_header_value("Host"), hosts_)) {
      web_internal::refuse(response);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (request.method == "POST" &&
        !origin_allowed(request.get_header_value("Origin"), hosts_)) {
      web_internal::refuse(response);
      return httplib::Server::HandlerResponse::Handled;
    }
    // The start-up URL trades its token for the cookie, then leaves the
    // address bar without it.
    if (request.method == "GET" && request.path == "/" && request.has_param("token")) {
      if (!constant_time_equals(request.get_param_value("token"), token_)) {
        web_internal::refuse(response);
        return httplib::Server::HandlerResponse::Handled;
      }
      response.set_header("Set-Cookie", token_cookie(token_));
      // A 303 makes the browser load "/" again with GET, this time carrying the new cookie and no
      // token in the address.
      response.set_redirect("/", 303);
      return httplib::Server::HandlerResponse::Handled;
    }
    // Every other request, static files and /events included, needs the cookie that holds the
    // token; the comparison takes constant time.
    if (!constant_time_equals(cookie_value(request.get_header_value("Cookie"), kTokenCookieName),
                              token_)) {
      web_internal::refuse(response);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // A missing page is answered with 500, unlike a missing static file, which gets 404.
  http_->Get("/", [](const Request&, Response& response) {
    const std::optional<std::string> page = web_internal::web_file("index.html");
    if (!page) {
      response.status = 500;
      response.set_content("The page is missing from the asset archive.\n", "text/plain");
      return;
    }
    response.set_content(*page, "text/html; charset=utf-8");
  });

  http_->Get(R"(/static/(.+))", [](const Request& request, Response& response) {
    const std::string relative = request.matches[1];
    const std::optional<std::string> file = web_internal::web_file(relative);
    if (!file) {
      response.status = 404;
      response.set_content("Not found\n", "text/plain; charset=utf-8");
      return;
    }
    response.set_content(*file, web_internal::content_type_for(relative));
  });

  // A screen's large texts (result pages, help), put into sandboxed frames.
  http_->Get(R"(/resource/(\d+)/([a-z0-9-]+))", [this](const Request& request, Response& response) {
    // The pattern admits digits only, so strtoull always parses. A number too large for uint64_t
    // becomes ULLONG_MAX.
    const uint64_t key = std::strtoull(request.matches[1].str().c_str(), nullptr, 10);
    const std::string name = request.matches[2];
    std::optional<std::string> text;
    // The screen lookup and resource() run on the application's loop while this thread waits. If
    // the screen is gone or the task never runs, text stays empty and the answer is 404.
    application_.loop().post_and_wait([&] {
      app::ScreenController* screen = application_.screen_with_key(key);
      if (screen != nullptr) text = screen->resource(name);
    });
    if (!text) {
      response.status = 404;
      response.set_content("Not found\n", "text/plain; charset=utf-8");
      return;
    }
    response.set_content(*text, "text/html; charset=utf-8");
  });

  // The storage service's login pages, for linking an account.
  install_login_proxy(*http_, application_, app::VXDropboxService::sharedDropboxService());

  http_->Get("/events", [this](const Request&, Response& response) {
    // Each connection gets its own last-seen version, starting at 0. It is shared with the
    // provider, which httplib calls again and again for one response.
    auto last_version = std::make_shared<uint64_t>(0);
    response.set_chunked_content_provider(
        "text/event-stream", [this, last_version](size_t, httplib::DataSink& sink) {
          // Blocks this pool thread for up to kKeepAliveSeconds. Nullopt means nothing newer
          // arrived in time, and a keep-alive comment is sent instead.
          const std::optional<SnapshotHub::Snapshot> snapshot =
              hub_.wait_newer(*last_version, web_internal::kKeepAliveSeconds);
          // Checked after the wait so that stop() ends the stream with done() instead of writing
          // more to it.
          if (hub_.closed()) {
            sink.done();
            return true;
          }
          std::string event;
          if (snapshot) {
            *last_version = snapshot->version;
            event = "event: state\ndata: " + snapshot->text + "\n\n";
          } else {
            event = ": keep-alive\n\n";
          }
          // A failed write, as when the browser has gone away, returns false, which ends the
          // provider and frees its thread.
          return sink.write(event.data(), event.size());
        });
  });

  http_->Post("/action", [this](const Request& request, Response& response) {
    // Only "screen" and "action" are checked here. "key" is read with as_number(0) and cast, and
    // "args" is passed on as it is.
    const std::optional<app::JsonValue> body = app::JsonValue::parse(request.body);
    if (!body || !body->is_object() || !(*body)["screen"].is_string() ||
        !(*body)["action"].is_string()) {
      response.status = 400;
      response.set_content(R"({"error":"bad request"})", "application/json");
      return;
    }
    app::Application::ActionResult result = app::Application::ActionResult::kNoScreen;
    app::JsonValue reply;
    const bool ran = application_.loop().post_and_wait([&] {
      result = application_.handle_action((*body)["screen"].as_string(),
                                          static_cast<uint64_t>((*body)["key"].as_number(0)),
                                          (*body)["action"].as_string(), (*body)["args"], &reply);
    });
    // Post_and_wait returned false, meaning the loop did not run the task, so the answer is 503.
    if (!ran) {
      response.status = 503;
      response.set_content(R"({"error":"stopping"})", "application/json");
    } else if (result == app::Application::ActionResult::kDone) {
      // An action that leaves no reply still answers with {"ok":true}, so the client gets a JSON
      // body.
      if (reply.is_null()) reply = app::JsonValue::object({{"ok", true}});
      response.set_content(reply.dump(), "application/json");
    } else if (result == app::Application::ActionResult::kNoScreen) {
      response.status = 404;
      response.set_content(R"({"error":"no such screen"})", "application/json");
    } else {
      response.status = 400;
      response.set_content(R"({"error":"unknown action"})", "application/json");
    }
  });
}

}  // namespace web
