#ifndef APP_APP_SERVER_DELEGATE_H_
#define APP_APP_SERVER_DELEGATE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/web/login_proxy.h"
#include "app/web/server_delegate.h"

namespace app {

class Application;
class VXConnectViewController;
class VXDropboxService;

// The application behind the web server: taps, resources and snapshots
// cross to the application's loop and wait there; the storage service's
// login pages are its own routes, and it answers for their login screens.
// kStopping once the loop has quit.
//
// Any thread; the application, its loop and the service must outlive it.
class AppServerDelegate : public web::ServerDelegate, public web::LoginProxyDelegate {
 public:
  AppServerDelegate(Application& application, VXDropboxService& service);
  AppServerDelegate(const AppServerDelegate&) = delete;
  AppServerDelegate& operator=(const AppServerDelegate&) = delete;

  ActResult act(const std::string& screen,
                uint64_t key,
                const std::string& action,
                const std::string& args,
                std::string* reply) override;
  std::optional<Resource> resource(uint64_t key, const std::string& name) override;
  void publish_to(std::function<void(const std::string&)> publish) override;
  void add_routes(web::Routes& routes) override;
  std::string refusal_text(Refusal why) override;

  bool frame_url(uint64_t key, std::string* url) override;
  bool should_load(uint64_t key, const std::string& url, bool* load) override;
  bool load_started(uint64_t key, const std::string& url) override;
  bool load_failed(uint64_t key, int error, const std::string& message) override;
  bool load_finished(uint64_t key) override;
  bool shown(uint64_t key) override;

 private:
  // Runs `call` on the loop with the login screen shown under `key`; false
  // when none is.
  bool with_login(uint64_t key, const std::function<void(VXConnectViewController&)>& call);

  Application& application_;
  VXDropboxService& service_;
};

}  // namespace app

#endif  // APP_APP_SERVER_DELEGATE_H_
