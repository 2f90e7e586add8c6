/*
 * Connects the application to the storage service's session. `warmup` builds the session from the
 * app settings, makes this object both the session's delegate and the requests' network delegate,
 * and installs the session as the shared one; the destructor clears only those registrations that
 * still point here. Request start and stop calls move a counter, and only its 0↔1 steps change the
 * indicator. `vx_link_request` saves a fresh nonce to the preferences and builds the web login
 * address, whose tag `vx_connect_tag` derives from the app secret.
 */
#include "interface/dropbox_service.h"

#include <cstdio>

#include "base/crypto/sha1.h"
#include "base/logging.h"
#include "cloud/mp_oauth_credential_concrete_store.h"
#include "platform/preferences.h"
#include "platform/random.h"

namespace app {

const char* const kVXLinkNoncePreference = "dropbox.sync.nonce";

VXDropboxService::~VXDropboxService() {
  // Each registration is cleared only while it still names this object, so a delegate installed
  // later by someone else is left in place.
  if (session_ && session_->delegate() == this) session_->setDelegate(nullptr);
  if (cloud::DBRequest::networkRequestDelegate() == this)
    cloud::DBRequest::setNetworkRequestDelegate(nullptr);
}

VXDropboxService& VXDropboxService::sharedDropboxService() {
  // Kept for the process: requests may report to it until exit.
  static VXDropboxService* const shared = new VXDropboxService();
  return *shared;
}

void VXDropboxService::warmup(const cloud::DBAppSettings& settings,
                              platform::Preferences* defaults) {
  session_ = cloud::DBSession::create(settings.appKey, settings.appSecret, settings.root, defaults);
  session_->setDelegate(this);
  cloud::DBSession::setSharedSession(session_.get());
  cloud::DBRequest::setNetworkRequestDelegate(this);
}

cloud::DBSession* VXDropboxService::session() const { return session_.get(); }

RefPtr<cloud::DBRestClient> VXDropboxService::createRestClient(
    const cloud::DBNetworkContext& context) const {
  // Before warmup there is no session, so callers get null rather than a client.
  if (!session_) return nullptr;
  return cloud::DBRestClient::initWithSession(session_.get(), context);
}

void VXDropboxService::networkRequestStarted() {
  ++activeRequestCount_;
  // Only the step from 0 to 1 shows the indicator: three starts then two stops leave the count at
  // 1 and the indicator still visible.
  if (activeRequestCount_ == 1) set_indicator(true);
}

void VXDropboxService::networkRequestStopped() {
  // A stop without its start would leave the count at -1, and the next
  // start would then never show the indicator.
  if (activeRequestCount_ == 0) {
    CV_LOG(kWarning) << "Network request stopped without a start; the count stays at 0";
    return;
  }
  --activeRequestCount_;
  // The indicator hides only when the last outstanding request stops.
  if (activeRequestCount_ == 0) set_indicator(false);
}

void VXDropboxService::set_indicator(bool visible) {
  // The stored flag changes before the handler runs, so a handler that reads
  // `networkActivityIndicatorVisible` sees the new value.
  indicatorVisible_ = visible;
  if (indicatorHandler_) indicatorHandler_(visible);
}

void VXDropboxService::sessionDidReceiveAuthorizationFailure(
    cloud::DBSession* session, const std::optional<std::string>& userId) {
  char address[32];
  // The session is logged by address; 32 bytes hold any pointer written with %p.
  std::snprintf(address, sizeof(address), "%p", static_cast<void*>(session));
  CV_LOG(kError) << "sessionDidReceiveAuthorizationFailure:" << address
                << " userId:" << (userId ? *userId : std::string("(null)"));
}

std::string vx_connect_tag(const std::string& appSecret) {
  unsigned char digest[20];
  crypto::sha1(reinterpret_cast<const unsigned char*>(appSecret.data()),
               static_cast<unsigned int>(appSecret.size()), digest);
  // These are the last four of the digest's 20 bytes, read big-endian. For example, bytes 00 0a bc
  // 01 give 0x000abc01, which is written as "abc01" with no leading zeros.
  const uint32_t tail = (uint32_t{digest[16]} << 24) | (uint32_t{digest[17]} << 16) |
                        (uint32_t{digest[18]} << 8) | uint32_t{digest[19]};
  // Nine bytes fit the eight hex digits a 32-bit value can need, plus the terminator.
  char text[9];
  std::snprintf(text, sizeof(text), "%x", tail);
  return text;
}

VXLinkRequest vx_link_request(cloud::DBSession& session, const std::optional<std::string>& userId,
                              const std::string& webHost, platform::Preferences& defaults) {
  const auto& base = session.baseCredentials();
  auto value = [&](const char* key) {
    auto found = base.find(key);
    // A missing credential key yields an empty string, so the address is still built.
    return found == base.end() ? std::string() : found->second;
  };
  std::string userPart;
  // The unknown-user id is treated like having no user, and no u parameter is added.
  if (userId && *userId != cloud::kDBDropboxUnknownUserId) userPart = "&u=" + *userId;

  VXLinkRequest request;
  request.nonce = platform::random_uuid_string();
  // The nonce is stored before the address is built. A failed save is only logged, and the request
  // is still returned.
  defaults.set_string_for_key(kVXLinkNoncePreference, request.nonce);
  std::string error;
  if (!defaults.synchronize(&error))
    CV_LOG(kWarning) << "Could not save the link request: " << error;

  request.url = "https://" + webHost + "/1/connect_login?k=" +
                value(cloud::kMPOAuthCredentialConsumerKey) + "&s=" +
                vx_connect_tag(value(cloud::kMPOAuthCredentialConsumerSecret)) +
                "&state=" + request.nonce + "&easl=1" + userPart;
  return request;
}

}  // namespace app
