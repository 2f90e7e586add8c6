#ifndef APP_WEB_SERVER_H_
#define APP_WEB_SERVER_H_

#include <memory>
#include <string>
#include <vector>

#include "app/web/server_delegate.h"
#include "app/web/snapshot_hub.h"
#include "platform/connection_gate.h"

namespace web {

namespace web_internal {
class HttpServer;
}

// The local web server of the application: the page and its files from the
// asset archive, the event stream of snapshots (GET /events), the taps
// (POST /action), the screens' resources and the delegate's own routes.
// What lies behind them is the delegate's (ServerDelegate); the server knows
// no application. Every request must carry the token cookie and name this
// server in its Host header; a POST must come from this server's origin.
// Anything else gets 403 and the refusal page. The token is only ever shown
// in the start-up URL.
//
// One error handler writes every error body: the refusal page for a 403
// without a reason, {"error": reason} for the taps, else the reason as
// plain text ("Not found" when a 404 gives none).
//
// Connections pass a ConnectionGate first: idle and slow ones wait there
// without a thread, and only a request whose head has arrived whole reaches
// the HTTP library. A request body has a deadline and the same size limit
// whether it comes sized or chunked.
//
// start(), url(), port() and stop() belong to the thread that made the
// server; requests are served on the server's own threads, and taps and
// snapshots go through the delegate.
class Server {
 public:
  static constexpr int kDefaultPort = 8380;

  struct Options {
    std::string listen_address = "127.0.0.1";
    // kDefaultPort (another free one when it is taken) unless set; 0 picks
    // any free port; another number must be free.
    int port = -1;
    // How many idle connections are held and how long a request head may
    // take to arrive.
    platform::ConnectionGate::Limits connections;
    // How long a request's body may take to arrive, from its head on.
    double body_seconds = 30.0;
  };

  // The largest request body taken, sized or chunked.
  static constexpr size_t kMaxBodyBytes = 1 << 20;

  // The delegate must outlive the server.
  Server(ServerDelegate& delegate, Options options);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  // Binds and starts serving on a thread of its own. False with *error when
  // the address or port cannot be bound.
  [[nodiscard]] bool start(std::string* error);
  // Closes every event stream and stops serving; idempotent.
  void stop();

  int port() const { return port_; }
  // The start-up URL with the token: http://127.0.0.1:8380/?token=...
  std::string url() const;

 private:
  void install_routes();
  void serve_connection(std::unique_ptr<platform::GateConnection> connection);

  ServerDelegate& delegate_;
  Options options_;
  std::string token_;
  int port_ = 0;
  std::vector<std::string> hosts_;
  SnapshotHub hub_;
  std::unique_ptr<web_internal::HttpServer> http_;
  std::unique_ptr<platform::ConnectionGate> gate_;
};

}  // namespace web

#endif  // APP_WEB_SERVER_H_
