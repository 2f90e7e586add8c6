#ifndef APP_WEB_SERVER_DELEGATE_H_
#define APP_WEB_SERVER_DELEGATE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace web {

// Routes a delegate adds to the server. Each is served only after the
// server's own checks (token cookie, Host, Origin) passed, on the server's
// threads. A handler that fails sets the status and, where the status alone
// does not say why, the reason as the body's only text; the server writes
// every error body itself (Server's error handler).
class Routes {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  virtual ~Routes() = default;
  // `pattern` is a regular expression over the whole path; its groups are
  // the request's matches.
  virtual void get(const std::string& pattern, Handler handler) = 0;
  virtual void post(const std::string& pattern, Handler handler) = 0;
};

// What the server serves, as its delegate: the server knows HTTP, the token
// and its checks; the delegate knows the screens behind them. Every method
// but add_routes is called on the server's own threads, several at once,
// and the delegate crosses to wherever its state lives. The delegate must
// outlive the server.
class ServerDelegate {
 public:
  enum class ActResult { kDone, kNoScreen, kUnknownAction, kStopping };
  // Why the server's checks turned a request away.
  enum class Refusal {
    kNoToken,        // no token or cookie, or none this server could have made
    kStaleToken,     // a token of another start (the server was restarted)
    kOtherHost,      // a Host other than the names this server answers to
    kForeignOrigin,  // a POST from another origin's page, or none
  };

  struct Resource {
    std::string content;
    std::string type;
  };

  virtual ~ServerDelegate() = default;

  // A tap of the page (POST /action) for the screen `screen` (with a
  // non-zero `key`, only that presentation). `args` is the tap's arguments
  // as JSON text ("null" when it has none); *reply gets the JSON text the
  // screen answers (left empty for a plain tap). kStopping once the
  // delegate can take no more taps.
  virtual ActResult act(const std::string& screen,
                        uint64_t key,
                        const std::string& action,
                        const std::string& args,
                        std::string* reply) = 0;
  // A screen's large text (GET /resource/<key>/<name>); std::nullopt for a
  // screen or name it does not know.
  virtual std::optional<Resource> resource(uint64_t key, const std::string& name) = 0;
  // From now on every snapshot's text goes to `publish`, starting with the
  // current one; null stops them. The server calls it when it starts and
  // when it stops, and returns only once it took effect.
  virtual void publish_to(std::function<void(const std::string&)> publish) = 0;
  // The delegate's own routes; called once, on the thread that starts the
  // server, before it serves anything.
  virtual void add_routes(Routes& routes) {}
  // The sentence a refused request's page says: what was wrong and what to
  // do.
  virtual std::string refusal_text(Refusal why) = 0;
};

}  // namespace web

#endif  // APP_WEB_SERVER_DELEGATE_H_
