#ifndef INTERFACE_DROPBOX_SERVICE_H_
#define INTERFACE_DROPBOX_SERVICE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/ref_ptr.h"
#include "cloud/db_app_settings.h"
#include "cloud/db_request.h"
#include "cloud/db_rest_client.h"
#include "cloud/db_service.h"
#include "cloud/db_session.h"

namespace platform {
class Preferences;
}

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
};

// The link request of the application (the session's link call as the
// application makes it): the nonce goes to the user defaults under
// "dropbox.sync.nonce", and the answer is the service's web login address,
//   https://<web host>/1/connect_login?k=<key>&s=<tag>&state=<nonce>&easl=1[&u=<user>]
// with the tag made from the app secret. There is no storage application on
// this system to open instead; the page's hand-back to "db-<key>://" is
// caught by the application's own server.
struct VXLinkRequest {
  std::string url;
  std::string nonce;
};
VXLinkRequest vx_link_request(cloud::DBSession& session, const std::optional<std::string>& userId,
                              const std::string& webHost, platform::Preferences& defaults);

// The connect tag: the last four bytes of SHA-1(secret) read big-endian,
// in lower-case hexadecimal without leading zeros.
std::string vx_connect_tag(const std::string& appSecret);

// The user-defaults key of the link request's nonce.
extern const char* const kVXLinkNoncePreference;

}  // namespace app

#endif  // INTERFACE_DROPBOX_SERVICE_H_
