#ifndef APP_DROPBOX_SERVICE_H_
#define APP_DROPBOX_SERVICE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_ptr.h"
#include "cloud/db_app_settings.h"
#include "cloud/db_request.h"
#include "cloud/db_rest_client.h"
#include "platform/seams.h"
#include "cloud/db_service.h"
#include "cloud/db_session.h"

namespace platform {
class EventLoop;
class HttpTransport;
class Preferences;
}  // namespace platform

namespace app {

// The application's one door to the storage service: it makes the shared
// session from the app settings, counts the client's network loads to drive
// the page's activity indicator, and hears of authorisation failures.
//
// The count never goes below 0: a stop without a start is ignored, so a
// later start still shows the indicator.
//
// Called on the application's main loop only.
class VXDropboxService : public cloud::DBSessionDelegate, public cloud::DBNetworkRequestDelegate {
 public:
  // Told when the activity indicator should appear or go.
  using IndicatorHandler = std::function<void(bool visible)>;

  VXDropboxService() = default;
  ~VXDropboxService() override;
  VXDropboxService(const VXDropboxService&) = delete;
  VXDropboxService& operator=(const VXDropboxService&) = delete;

  // The shared instance, made on first use and kept for the process.
  static VXDropboxService& sharedDropboxService();

  // Makes the session with the settings' app key, secret and root, becomes
  // its delegate and installs it as the shared session, and becomes the
  // requests' network delegate. `defaults` (which
  // must outlive the call) are the user defaults the session migrates from;
  // null means the process's own.
  void warmup(const cloud::DBAppSettings& settings, platform::Preferences* defaults = nullptr);
  // The shared session; null before warmup.
  cloud::DBSession* session() const;
  // A new client of the session's first linked user over `context` (which
  // must outlive it); null before warmup.
  RefPtr<cloud::DBRestClient> createRestClient(const cloud::DBNetworkContext& context) const;

  // Where the client's requests go and how: the hosts and the certificate
  // authorities to trust are settings ("dropbox.api_host",
  // "dropbox.content_host", "dropbox.web_host", "dropbox.ca_file"), which
  // the seams CORVALANE_DROPBOX_HOST (all three hosts, over https) and
  // CORVALANE_DROPBOX_CA_FILE override so a test can point the application
  // at a fake of its own. Makes the transport; `loop` is the main loop and
  // must outlive the service's use.
  void setUpNetwork(platform::EventLoop& loop,
                    const platform::Preferences& defaults,
                    const platform::Seams& seams);
  // The context every client of the application uses; its loop is null
  // before setUpNetwork.
  const cloud::DBNetworkContext& networkContext() const { return context_; }

  // The application delegate's hand-back: every URL goes to the session.
  // True when the session took it; the link-state handlers hear of it.
  bool handleOpenURL(const std::string& url);
  // Told after each hand-back the session took (main loop).
  void addLinkStateHandler(std::function<void()> handler) {
    linkStateHandlers_.push_back(std::move(handler));
  }
  void linkStateChanged();

  void networkRequestStarted() override;
  void networkRequestStopped() override;
  int64_t activeRequestCount() const { return activeRequestCount_; }
  bool networkActivityIndicatorVisible() const { return indicatorVisible_; }
  void setIndicatorHandler(IndicatorHandler handler) { indicatorHandler_ = std::move(handler); }

  void sessionDidReceiveAuthorizationFailure(cloud::DBSession* session,
                                             const std::optional<std::string>& userId) override;

 private:
  void set_indicator(bool visible);

  RefPtr<cloud::DBSession> session_;
  int64_t activeRequestCount_ = 0;
  bool indicatorVisible_ = false;
  IndicatorHandler indicatorHandler_;
  std::unique_ptr<platform::HttpTransport> transport_;
  cloud::DBNetworkContext context_;
  std::string caFile_;
  std::vector<std::function<void()>> linkStateHandlers_;
};

}  // namespace app

#endif  // APP_DROPBOX_SERVICE_H_
