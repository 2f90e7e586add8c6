#include "app/web/server.h"

#include <httplib.h>
#include <jansson.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "base/asset_manager.h"
#include "base/string_util.h"
#include "base/file_asset.h"
#include "app/web/security.h"

namespace web {

namespace web_internal {

// The HTTP library serves requests that the gate accepted; its own
// accepting and threads are never started.
class HttpServer : public httplib::Server {
 public:
  // Serves one request from `stream`. False when none could be read or the
  // answer could not be written.
  bool serve(httplib::Stream& stream, bool close_connection, bool* connection_closed) {
    bool closed = false;
    const bool answered = process_request(stream, close_connection, closed, nullptr);
    *connection_closed = closed;
    return answered;
  }
  int listening_socket() const { return svr_sock_; }
  // Event streams end once this is called: the library takes a missing
  // listening socket for a server that is stopping.
  void mark_stopping() { svr_sock_ = INVALID_SOCKET; }
};

// A gate's connection as the HTTP library's stream.
class GateStream : public httplib::Stream {
 public:
  explicit GateStream(platform::GateConnection& connection) : connection_(connection) {}

  bool is_readable() const override { return connection_.wait_readable(); }
  bool is_writable() const override { return connection_.wait_writable(); }
  ssize_t read(char* data, size_t size) override { return connection_.read(data, size); }
  ssize_t write(const char* data, size_t size) override { return connection_.write(data, size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    connection_.remote_address(&ip, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    connection_.local_address(&ip, &port);
  }
  socket_t socket() const override { return connection_.fd(); }

 private:
  platform::GateConnection& connection_;
};

namespace {

// Seconds an event stream waits before it sends a comment to keep the
// connection open.
constexpr double kKeepAliveSeconds = 15.0;

// How long a connection whose body may be left unread is drained before it
// closes.
constexpr double kLingerSeconds = 1.0;

// A chunked body's sizes and line ends on top of its content.
constexpr size_t kChunkFramingBytes = 64 * 1024;

// Whether a request head announces a body (a length above zero, or chunks):
// such a connection is closed after its answer, so that a body left unread
// is never taken for the next request.
bool head_has_body(const std::string& head) {
  size_t start = head.find('\n');
  while (start != std::string::npos && start + 1 < head.size()) {
    const size_t end = head.find('\n', start + 1);
    const std::string line =
        head.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      value.erase(value.find_last_not_of(" \t\r") + 1);
      if (name == "transfer-encoding")
        return true;
      if (name == "content-length" && value != "0")
        return true;
    }
    start = end;
  }
  return false;
}

}  // namespace

namespace {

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

const char* content_type_for(const std::string& path) {
  for (const ContentType& entry : kContentTypes) {
    const std::string extension = entry.extension;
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
  if (relative.empty() || relative.find("..") != std::string::npos || relative.front() == '/') {
    return std::nullopt;
  }
  try {
    const std::string name = "web/" + relative;
    if (!AssetManager::file_exists(name))
      return std::nullopt;
    return AssetManager::find_file(name)->string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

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

// A short page rather than a bare word, saying why and what to do. It is
// served without the cookie, so it carries its look inline (the page's
// stylesheet is behind the same checks) and nothing of the application but
// the delegate's sentence.
std::string refusal_page(const std::string& text) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"color-scheme\" content=\"light\">\n<title>Forbidden</title>\n<style>\n"
         "body { margin: 0; font: 16px/1.35 -apple-system, BlinkMacSystemFont, \"Segoe UI\", "
         "\"Helvetica Neue\", Roboto, \"Noto Sans\", \"Liberation Sans\", Arial, sans-serif; "
         "color: rgb(39, 39, 39); background: #eef1f4; }\n"
         "header { height: 56px; display: flex; align-items: center; justify-content: center; "
         "background: rgb(25, 146, 208); color: #fff; font-size: 17px; font-weight: 600; }\n"
         "main { margin: 24px auto; padding: 0 12px; max-width: 480px; }\n"
         ".card { background: #fff; border-radius: 12px; padding: 16px 20px; "
         "box-shadow: 0 10px 40px rgba(16, 33, 48, 0.22); }\n"
         "h1 { margin: 0 0 8px; font-size: 20px; }\np { margin: 0; }\n"
         "</style>\n</head>\n<body>\n<header>Corvalane</header>\n"
         "<main><div class=\"card\" role=\"alert\">\n<h1>Forbidden</h1>\n<p>" +
         escape_html(text) + "</p>\n</div></main>\n</body>\n</html>\n";
}

// Whether `token` has the form of a token some start of this server made.
bool looks_like_token(std::string_view token) {
  return token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The reason of an error whose handler gave none (the library's own errors
// among them).
std::string default_reason(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 404:
      return "Not found";
    case 413:
      return "too large";
    case 503:
      return "stopping";
    default:
      return "error " + std::to_string(status);
  }
}

// A JSON value's compact text; "null" for none.
std::string json_text(const json_t* value) {
  char* text = value != nullptr ? json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY) : nullptr;
  std::string out = text != nullptr ? text : "null";
  free(text);
  return out;
}

// {"error": reason}
std::string error_json(const std::string& reason) {
  json_t* object = json_object();
  json_object_set_new(object, "error", json_stringn_nocheck(reason.data(), reason.size()));
  std::string text = json_text(object);
  json_decref(object);
  return text;
}

// A tap's body: the screen, its key, the action and the arguments' text.
struct Tap {
  std::string screen;
  uint64_t key = 0;
  std::string action;
  std::string args;
};

// std::nullopt unless `text` is an object with a string "screen" and
// "action".
std::optional<Tap> parse_tap(const std::string& text) {
  json_error_t error;
  json_t* body = json_loadb(text.data(), text.size(),
                            JSON_DECODE_ANY | JSON_DECODE_INT_AS_REAL | JSON_ALLOW_NUL, &error);
  if (body == nullptr)
    return std::nullopt;
  std::optional<Tap> tap;
  const json_t* screen = json_object_get(body, "screen");
  const json_t* action = json_object_get(body, "action");
  if (json_is_object(body) && json_is_string(screen) && json_is_string(action)) {
    const json_t* key = json_object_get(body, "key");
    tap = Tap{std::string(json_string_value(screen), json_string_length(screen)),
              json_is_number(key) ? static_cast<uint64_t>(json_number_value(key)) : 0,
              std::string(json_string_value(action), json_string_length(action)),
              json_text(json_object_get(body, "args"))};
  }
  json_decref(body);
  return tap;
}

// Fails a request: the error handler writes the body from the status and
// the reason.
void fail(httplib::Response& response, int status, std::string reason = std::string()) {
  response.status = status;
  response.body = std::move(reason);
}

// The delegate's routes, added to the library's server.
class HttpRoutes : public Routes {
 public:
  explicit HttpRoutes(HttpServer& server) : server_(server) {}
  void get(const std::string& pattern, Handler handler) override {
    server_.Get(pattern, std::move(handler));
  }
  void post(const std::string& pattern, Handler handler) override {
    server_.Post(pattern, std::move(handler));
  }

 private:
  HttpServer& server_;
};

}  // namespace

}  // namespace web_internal

using web_internal::HttpServer;

Server::Server(ServerDelegate& delegate, Options options)
    : delegate_(delegate),
      options_(std::move(options)),
      token_(make_token()),
      http_(std::make_unique<HttpServer>()) {}

Server::~Server() {
  stop();
}

std::string Server::url() const {
  std::string host = options_.listen_address;
  if (host == "0.0.0.0" || host == "::")
    host = "127.0.0.1";
  if (host.find(':') != std::string::npos)
    host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

bool Server::start(std::string* error) {
  // SO_REUSEADDR alone: a port another server holds must stay taken, so the
  // default port moves to a free one instead of sharing it.
  http_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http_->set_payload_max_length(kMaxBodyBytes);
  http_->set_keep_alive_timeout(static_cast<time_t>(options_.connections.head_seconds));
  http_->set_keep_alive_max_count(1000);
  install_routes();

  const std::string& address = options_.listen_address;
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
  hosts_ = allowed_hosts(address, port_);

  delegate_.publish_to([this](const std::string& text) { hub_.publish(text); });
  gate_ = std::make_unique<platform::ConnectionGate>(
      http_->listening_socket(), options_.connections,
      [this](std::unique_ptr<platform::GateConnection> connection) {
        serve_connection(std::move(connection));
      });
  if (!gate_->start(error)) {
    http_->mark_stopping();
    gate_.reset();
    delegate_.publish_to(nullptr);
    return false;
  }
  return true;
}

void Server::stop() {
  hub_.close();
  if (!gate_)
    return;
  http_->mark_stopping();
  gate_->stop();
  gate_.reset();
  delegate_.publish_to(nullptr);
}

void Server::serve_connection(std::unique_ptr<platform::GateConnection> connection) {
  const bool has_body = web_internal::head_has_body(connection->head());
  connection->set_read_limits(options_.body_seconds, connection->head().size() + kMaxBodyBytes +
                                                         web_internal::kChunkFramingBytes);
  web_internal::GateStream stream(*connection);
  bool closed = false;
  const bool answered = http_->serve(stream, has_body, &closed);
  if (answered && !closed && !has_body) {
    gate_->resume(std::move(connection));
  } else if (has_body) {
    connection->finish(web_internal::kLingerSeconds, kMaxBodyBytes);
  }
}

void Server::install_routes() {
  using httplib::Request;
  using httplib::Response;

  // Every error body, the library's own errors' too, is written here. A
  // body that came with its type is a page passed on as it is (a refusal's
  // page, a login page of the storage service with its own status).
  http_->set_error_handler(
      httplib::Server::HandlerWithResponse([this](const Request& request, Response& response) {
        if (response.has_header("Content-Type"))
          return httplib::Server::HandlerResponse::Unhandled;
        std::string reason = std::move(response.body);
        response.body.clear();
        if (request.path == "/action") {
          if (reason.empty())
            reason = web_internal::default_reason(response.status);
          response.set_content(web_internal::error_json(reason), "application/json");
        } else {
          if (reason.empty())
            reason = web_internal::default_reason(response.status);
          response.set_content(reason + "\n", "text/plain; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
      }));

  // A refusal's page says which check failed.
  const auto refuse = [this](Response& response, ServerDelegate::Refusal why) {
    response.status = 403;
    response.set_content(web_internal::refusal_page(delegate_.refusal_text(why)),
                         "text/html; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  };
  // A token that is not this start's: one of the form every start makes is
  // taken for an earlier start's.
  const auto wrong_token = [](std::string_view token) {
    return web_internal::looks_like_token(token) ? ServerDelegate::Refusal::kStaleToken
                                                 : ServerDelegate::Refusal::kNoToken;
  };

  http_->set_pre_routing_handler([this, refuse, wrong_token](const Request& request,
                                                             Response& response) {
    web_internal::set_common_headers(response);
    if (!host_allowed(request.get_header_value("Host"), hosts_))
      return refuse(response, ServerDelegate::Refusal::kOtherHost);
    if (request.method == "POST" && !origin_allowed(request.get_header_value("Origin"), hosts_))
      return refuse(response, ServerDelegate::Refusal::kForeignOrigin);
    // The start-up URL trades its token for the cookie, then leaves the
    // address bar without it.
    if (request.method == "GET" && request.path == "/" && request.has_param("token")) {
      const std::string token = request.get_param_value("token");
      if (!constant_time_equals(token, token_))
        return refuse(response, wrong_token(token));
      response.set_header("Set-Cookie", token_cookie(token_));
      response.set_redirect("/", 303);
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string cookie = cookie_value(request.get_header_value("Cookie"), kTokenCookieName);
    if (!constant_time_equals(cookie, token_))
      return refuse(response, wrong_token(cookie));
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http_->Get("/", [](const Request&, Response& response) {
    const std::optional<std::string> page = web_internal::web_file("index.html");
    if (!page) {
      web_internal::fail(response, 500, "The page is missing from the asset archive.");
      return;
    }
    response.set_content(*page, "text/html; charset=utf-8");
  });

  http_->Get(R"(/static/(.+))", [](const Request& request, Response& response) {
    const std::string relative = request.matches[1];
    const std::optional<std::string> file = web_internal::web_file(relative);
    if (!file) {
      web_internal::fail(response, 404);
      return;
    }
    response.set_content(*file, web_internal::content_type_for(relative));
  });

  // A screen's large texts (result pages, help), put into sandboxed frames.
  http_->Get(R"(/resource/(\d+)/([a-z0-9-]+))", [this](const Request& request, Response& response) {
    const uint64_t key = std::strtoull(request.matches[1].str().c_str(), nullptr, 10);
    const std::string name = request.matches[2];
    std::optional<ServerDelegate::Resource> resource = delegate_.resource(key, name);
    if (!resource) {
      web_internal::fail(response, 404);
      return;
    }
    response.set_content(std::move(resource->content), resource->type);
  });

  http_->Get("/events", [this](const Request&, Response& response) {
    auto last_version = std::make_shared<uint64_t>(0);
    response.set_chunked_content_provider(
        "text/event-stream", [this, last_version](size_t, httplib::DataSink& sink) {
          const std::optional<SnapshotHub::Snapshot> snapshot =
              hub_.wait_newer(*last_version, web_internal::kKeepAliveSeconds);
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
          return sink.write(event.data(), event.size());
        });
  });

  http_->Post("/action", [this](const Request&, Response& response,
                                const httplib::ContentReader& content_reader) {
    // The library refuses a sized body past the limit (413) by itself; a
    // chunked one is counted here.
    std::string text;
    bool too_long = false;
    const bool read = content_reader([&](const char* data, size_t length) {
      if (text.size() + length > kMaxBodyBytes) {
        too_long = true;
        return false;
      }
      text.append(data, length);
      return true;
    });
    if (!read) {
      web_internal::fail(response, too_long || response.status == 413 ? 413 : 400);
      return;
    }
    const std::optional<web_internal::Tap> tap = web_internal::parse_tap(text);
    if (!tap) {
      web_internal::fail(response, 400);
      return;
    }
    std::string reply;
    switch (delegate_.act(tap->screen, tap->key, tap->action, tap->args, &reply)) {
      case ServerDelegate::ActResult::kDone:
        response.set_content(reply.empty() ? std::string(R"({"ok":true})") : std::move(reply),
                             "application/json");
        break;
      case ServerDelegate::ActResult::kNoScreen:
        web_internal::fail(response, 404, "no such screen");
        break;
      case ServerDelegate::ActResult::kUnknownAction:
        web_internal::fail(response, 400, "unknown action");
        break;
      case ServerDelegate::ActResult::kStopping:
        web_internal::fail(response, 503);
        break;
    }
  });

  // The delegate's own routes come last, behind the same checks.
  web_internal::HttpRoutes routes(*http_);
  delegate_.add_routes(routes);
}

}  // namespace web
