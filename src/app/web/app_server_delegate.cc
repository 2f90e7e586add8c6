/*
 * Connects the web server's threads to the application, whose state lives on its own loop. Each
 * call posts a closure to that loop and blocks until it has run. The closure then reads or changes
 * screens, the publisher or the storage service's login screens. A post the loop refuses means the
 * loop has quit, and act reports that as kStopping. Locals captured by reference are safe here
 * because the wait outlasts the closure.
 */
#include "app/web/app_server_delegate.h"

#include <utility>

#include "app/application.h"
#include "app/controllers/connect_view_controller.h"
#include "app/dropbox_service.h"
#include "app/snapshot_json.h"
#include "app/localization.h"
#include "app/web/login_proxy.h"

namespace web {

AppServerDelegate::AppServerDelegate(app::Application& application, app::VXDropboxService& service)
    : application_(application), service_(service) {}

ServerDelegate::ActResult AppServerDelegate::act(const std::string& screen,
                                                 uint64_t key,
                                                 const std::string& action,
                                                 const app::SnapshotJson& args,
                                                 app::SnapshotJson* reply) {
  // kNoScreen is only a placeholder and is always overwritten once the closure runs. When
  // post_and_wait refuses, the result is discarded.
  app::Application::ActionResult result = app::Application::ActionResult::kNoScreen;
  const bool ran = application_.loop().post_and_wait(
      [&] { result = application_.handle_action(screen, key, action, args, reply); });
  // False from post_and_wait means the closure never ran, so the loop has quit. The server answers
  // that with 503.
  if (!ran)
    return ActResult::kStopping;
  switch (result) {
    case app::Application::ActionResult::kDone:
      return ActResult::kDone;
    case app::Application::ActionResult::kNoScreen:
      return ActResult::kNoScreen;
    case app::Application::ActionResult::kUnknownAction:
      // Falls out of the switch to the shared kUnknownAction return, which also covers any value
      // outside the enum.
      break;
  }
  return ActResult::kUnknownAction;
}

std::optional<ServerDelegate::Resource> AppServerDelegate::resource(uint64_t key,
                                                                    const std::string& name) {
  // Stays empty when no screen has this key or the screen has no resource of this name. In both
  // cases the server answers 404.
  std::optional<Resource> found;
  application_.loop().post_and_wait([&] {
    app::ScreenController* screen = application_.screen_with_key(key);
    if (screen == nullptr)
      return;
    std::optional<std::string> content = screen->resource(name);
    if (content)
      found = Resource{std::move(*content), screen->resource_type(name)};
  });
  return found;
}

void AppServerDelegate::publish_to(std::function<void(const std::string&)> publish) {
  application_.loop().post_and_wait([&] {
    // Taken before the move, because a moved-from std::function cannot be relied on to test as
    // empty. A new publisher is sent the current state at once. A null one, passed when the server
    // stops, only clears the publisher.
    const bool publishing = publish != nullptr;
    application_.set_publisher(std::move(publish));
    if (publishing)
      application_.publish();
  });
}

void AppServerDelegate::add_routes(Routes& routes) {
  // The storage service's login pages, for linking an account.
  app::Application* application = &application_;
  // Pointers are captured by value because the lambda is stored in the routes and runs on server
  // threads long after add_routes returns. The application and service must outlive the server.
  app::VXDropboxService* service = &service_;
  install_login_proxy(
      routes,
      [application, service](uint64_t key,
                             const std::function<void(app::VXConnectViewController&)>& call) {
        bool found = false;
        application->loop().post_and_wait([&] {
          app::VXConnectViewController* screen = service->loginScreenWithKey(key);
          // A login screen the service finds under this key but which belongs to another
          // application is treated as absent. The proxy then answers as if no login were shown.
          if (screen == nullptr || screen->application() != application)
            return;
          found = true;
          call(*screen);
        });
        return found;
      },
      service_);
}

std::string AppServerDelegate::refusal_text(Refusal why) {
  switch (why) {
    case Refusal::kNoToken:
      return app::string_for_key("server_refused_no_token");
    case Refusal::kStaleToken:
      // The server reports kStaleToken for a token shaped like one it makes but not this start's,
      // so the page says the server restarted.
      return app::localized_string(app::Application::kServerRestartedText);
    case Refusal::kOtherHost:
      return app::string_for_key("server_refused_other_host");
    case Refusal::kForeignOrigin:
      return app::string_for_key("server_refused_foreign_origin");
  }
  // Reached only for a value outside the enum.
  return std::string();
}

}  // namespace web
