/*
 * Connects the application to the storage service. warmup creates the session and registers this
 * object as its delegate and as the requests' network delegate. setUpNetwork builds the HTTP
 * transport and the network context that clients share. Network start and stop callbacks keep a
 * count whose 0↔1 transitions switch the activity indicator, and accepted URL hand-backs fan out
 * to the link-state handlers. Before warmup, the session-dependent calls return null or false.
 */
#include "app/dropbox_service.h"

#include <cstdio>
#include <cstdlib>

#include "base/logging.h"
#include "platform/http_transport.h"
#include "platform/preferences.h"

namespace app {

VXDropboxService::~VXDropboxService() {
  // This object unregisters only where it is still the registered delegate, so a delegate
  // installed by someone else is left in place.
  if (session_ && session_->delegate() == this)
    session_->setDelegate(nullptr);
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

cloud::DBSession* VXDropboxService::session() const {
  return session_.get();
}

RefPtr<cloud::DBRestClient> VXDropboxService::createRestClient(
    const cloud::DBNetworkContext& context) const {
  if (!session_)
    return nullptr;
  return cloud::DBRestClient::initWithSession(session_.get(), context);
}

void VXDropboxService::setUpNetwork(platform::EventLoop& loop,
                                    const platform::Preferences& defaults,
                                    const platform::Seams& seams) {
  cloud::ServiceEndpoints endpoints;
  // An absent or empty setting leaves the field unchanged: for the hosts that is the
  // ServiceEndpoints default, and for caFile_ its current value.
  auto setting = [&](const char* key, std::string* value) {
    if (auto text = defaults.string_for_key(key); text && !text->empty())
      *value = *text;
  };
  setting("dropbox.api_host", &endpoints.apiHost);
  setting("dropbox.content_host", &endpoints.apiContentHost);
  setting("dropbox.web_host", &endpoints.webHost);
  setting("dropbox.ca_file", &caFile_);
  // The seams are applied after the settings, so a seam host wins over all three host settings at
  // once.
  if (!seams.dropbox_host.empty()) {
    endpoints.apiHost = endpoints.apiContentHost = endpoints.webHost = seams.dropbox_host;
  }
  if (!seams.dropbox_ca_file.empty())
    caFile_ = seams.dropbox_ca_file;
  platform::HttpTransport::Options options;
  options.ca_file = caFile_;
  transport_ = std::make_unique<platform::HttpTransport>(options);
  // context_ points at transport_ and at the loop, so both must stay alive while any client uses
  // the context.
  context_.loop = &loop;
  context_.transport = transport_.get();
  context_.endpoints = endpoints;
}

bool VXDropboxService::handleOpenURL(const std::string& url) {
  if (!session_)
    return false;
  const bool handled = session_->handleOpenURL(url);
  // Success is logged only when the session took the URL and is now linked. The handlers are told
  // about any URL the session took, whether or not a link resulted.
  if (handled && session_->isLinked())
    CV_LOG(kInfo) << "Dropbox successfully linked.";
  if (handled)
    linkStateChanged();
  return handled;
}

void VXDropboxService::linkStateChanged() {
  for (const auto& handler : linkStateHandlers_)
    handler();
}

void VXDropboxService::networkRequestStarted() {
  // Two overlapping requests: count 0→1 shows the indicator and 1→2 does nothing; the stops go
  // 2→1, which does nothing, then 1→0, which hides it.
  ++activeRequestCount_;
  if (activeRequestCount_ == 1)
    set_indicator(true);
}

void VXDropboxService::networkRequestStopped() {
  // A stop without its start would leave the count at -1, and the next
  // start would then never show the indicator.
  if (activeRequestCount_ == 0) {
    CV_LOG(kWarning) << "Network request stopped without a start; the count stays at 0";
    return;
  }
  --activeRequestCount_;
  if (activeRequestCount_ == 0)
    set_indicator(false);
}

void VXDropboxService::set_indicator(bool visible) {
  // The state is stored even without a handler, so networkActivityIndicatorVisible still answers
  // correctly.
  indicatorVisible_ = visible;
  if (indicatorHandler_)
    indicatorHandler_(visible);
}

void VXDropboxService::sessionDidReceiveAuthorizationFailure(
    cloud::DBSession* session,
    const std::optional<std::string>& userId) {
  char address[32];
  // snprintf truncates to the 32-byte buffer rather than writing past it.
  std::snprintf(address, sizeof(address), "%p", static_cast<void*>(session));
  CV_LOG(kError) << "sessionDidReceiveAuthorizationFailure:" << address
                 << " userId:" << (userId ? *userId : std::string("(null)"));
}

}  // namespace app
