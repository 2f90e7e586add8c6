#ifndef APP_WEB_APP_SERVER_DELEGATE_H_
#define APP_WEB_APP_SERVER_DELEGATE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/web/server_delegate.h"

namespace app {
class Application;
class VXDropboxService;
}  // namespace app

namespace web {

// The application behind the web server: taps, resources and snapshots
// cross to the application's loop and wait there; the storage service's
// login pages are its own routes. kStopping once the loop has quit.
//
// Any thread; the application, its loop and the service must outlive it.
class AppServerDelegate : public ServerDelegate {
 public:
  AppServerDelegate(app::Application& application, app::VXDropboxService& service);
  AppServerDelegate(const AppServerDelegate&) = delete;
  AppServerDelegate& operator=(const AppServerDelegate&) = delete;

  ActResult act(const std::string& screen,
                uint64_t key,
                const std::string& action,
                const app::SnapshotJson& args,
                app::SnapshotJson* reply) override;
  std::optional<Resource> resource(uint64_t key, const std::string& name) override;
  void publish_to(std::function<void(const std::string&)> publish) override;
  void add_routes(Routes& routes) override;
  std::string refusal_text(Refusal why) override;

 private:
  app::Application& application_;
  app::VXDropboxService& service_;
};

}  // namespace web

#endif  // APP_WEB_APP_SERVER_DELEGATE_H_
