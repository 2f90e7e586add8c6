/*
 * Connects the web server's threads to the application. Each request is posted to the
 * application's loop with post_and_wait, and the caller blocks until it has run, so screens are
 * only touched on the loop's thread. The posted lambdas write their results into locals captured
 * by reference, which is sound only because the wait keeps those locals alive. Every callback from
 * the login proxy goes through with_login, which looks up the connect screen by its presentation
 * key and reports whether one was there.
 */
#include "app/app_server_delegate.h"

#include <utility>

#include "app/application.h"
#include "app/controllers/connect_view_controller.h"
#include "app/dropbox_service.h"
#include "app/snapshot_json.h"
#include "app/localization.h"

namespace app {

AppServerDelegate::AppServerDelegate(Application& application, VXDropboxService& service)
    : application_(application), service_(service) {}

web::ServerDelegate::ActResult AppServerDelegate::act(const std::string& screen,
                                                      uint64_t key,
                                                      const std::string& action,
                                                      const std::string& args,
                                                      std::string* reply) {
  Application::ActionResult result = Application::ActionResult::kNoScreen;
  SnapshotJson answer;
  // Arguments that fail to parse become a null SnapshotJson instead of a refusal, so the screen
  // sees empty args. result starts as kNoScreen in case the lambda never runs.
  const bool ran = application_.loop().post_and_wait([&] {
    result = application_.handle_action(
        screen, key, action, SnapshotJson::parse(args).value_or(SnapshotJson()), &answer);
  });
  // A false from post_and_wait means the loop has quit and the lambda did not run.
  if (!ran)
    return ActResult::kStopping;
  // A plain tap leaves answer null, and *reply is then left as the caller passed it.
  if (!answer.is_null())
    *reply = answer.dump();
  switch (result) {
    case Application::ActionResult::kDone:
      return ActResult::kDone;
    case Application::ActionResult::kNoScreen:
      return ActResult::kNoScreen;
    case Application::ActionResult::kUnknownAction:
      break;
  }
  // kUnknownAction breaks out of the switch and ends up here.
  return ActResult::kUnknownAction;
}

std::optional<web::ServerDelegate::Resource> AppServerDelegate::resource(uint64_t key,
                                                                         const std::string& name) {
  std::optional<Resource> found;
  // found stays empty when no screen has this key or the screen has no resource by that name.
  application_.loop().post_and_wait([&] {
    ScreenController* screen = application_.screen_with_key(key);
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
    // This is tested before the move, since publish is empty afterwards. A null publisher only
    // detaches, while a real one gets a snapshot at once so a newly connected page starts current.
    const bool publishing = publish != nullptr;
    application_.set_publisher(std::move(publish));
    if (publishing)
      application_.publish();
  });
}

void AppServerDelegate::add_routes(web::Routes& routes) {
  // The storage service's login pages, for linking an account.
  web::install_login_proxy(routes, *this, service_.networkContext());
}

std::string AppServerDelegate::refusal_text(Refusal why) {
  switch (why) {
    case Refusal::kNoToken:
      return string_for_key("server_refused_no_token");
    case Refusal::kStaleToken:
      return localized_string(Application::kServerRestartedText);
    case Refusal::kOtherHost:
      return string_for_key("server_refused_other_host");
    case Refusal::kForeignOrigin:
      return string_for_key("server_refused_foreign_origin");
  }
  // Reached only for a value outside the enum's named cases.
  return std::string();
}

bool AppServerDelegate::with_login(uint64_t key,
                                   const std::function<void(VXConnectViewController&)>& call) {
  bool found = false;
  application_.loop().post_and_wait([&] {
    VXConnectViewController* screen = application_.find<VXConnectViewController>(key);
    if (screen == nullptr)
      return;
    // found is set before call runs, so it is true even when call does nothing, as with shown().
    found = true;
    call(*screen);
  });
  return found;
}

bool AppServerDelegate::frame_url(uint64_t key, std::string* url) {
  return with_login(key, [url](VXConnectViewController& screen) {
    // With no top page or no web view the screen still counts as found, and *url keeps whatever
    // the caller put in it.
    if (screen.top() && screen.top()->webView())
      *url = screen.snapshot()["frame_url"].as_string();
  });
}

bool AppServerDelegate::should_load(uint64_t key, const std::string& url, bool* load) {
  return with_login(key, [&](VXConnectViewController& screen) { *load = screen.shouldLoad(url); });
}

bool AppServerDelegate::load_started(uint64_t key, const std::string& url) {
  return with_login(key, [&](VXConnectViewController& screen) {
    screen.setCurrentURL(url);
    screen.loadStarted();
  });
}

bool AppServerDelegate::load_failed(uint64_t key, int error, const std::string& message) {
  return with_login(key,
                    [&](VXConnectViewController& screen) { screen.loadFailed(error, message); });
}

bool AppServerDelegate::load_finished(uint64_t key) {
  return with_login(key, [](VXConnectViewController& screen) { screen.loadFinished(); });
}

bool AppServerDelegate::shown(uint64_t key) {
  return with_login(key, [](VXConnectViewController&) {});
}

}  // namespace app
