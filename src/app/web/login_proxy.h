#ifndef APP_WEB_LOGIN_PROXY_H_
#define APP_WEB_LOGIN_PROXY_H_

#include <cstdint>
#include <string>

#include "app/web/server_delegate.h"

namespace cloud {
struct DBNetworkContext;
}

namespace web {

// The storage service's login pages, fetched by the server and shown in the
// login screen's frame (there is no web view to hand the pages to):
//   GET  /link/<key>/frame      the page the login on top asks to load
//   GET  /link/<key>/nav?u=URL  a link the user followed (and POST for a form)
//   GET  /link/<key>/res?u=URL  a style sheet or image of a page
// Every navigation, and every redirect the service answers with, is put to
// the login's rules first: a page with the login's own path loads here,
// another opens as a pushed page, and the hand-back to "db-<key>://" goes
// to the session on this server and never to the browser; the frame then
// stays where it is (204). Only the service's web host is ever fetched, over
// the transport's verified TLS; the pages are served with no scripts.
//
// Added to the server by its delegate, which answers for the login screen
// shown under the presentation key: each call crosses to that screen's loop
// and returns false when there is none. `delegate` and `network` (where and
// how the service's pages are fetched) must outlive the server.
class LoginProxyDelegate {
 public:
  virtual ~LoginProxyDelegate() = default;
  // *url: the page the login on top asks to load; empty when it asks none.
  virtual bool frame_url(uint64_t key, std::string* url) = 0;
  // *load: whether the frame loads `url`; false when the login acts on it
  // itself (a pushed page, the hand-back, a cancel).
  virtual bool should_load(uint64_t key, const std::string& url, bool* load) = 0;
  virtual bool load_started(uint64_t key, const std::string& url) = 0;
  virtual bool load_failed(uint64_t key, int error, const std::string& message) = 0;
  virtual bool load_finished(uint64_t key) = 0;
  virtual bool shown(uint64_t key) = 0;
};
void install_login_proxy(Routes& routes,
                         LoginProxyDelegate& delegate,
                         const cloud::DBNetworkContext& network);

namespace web_internal {

// Points a page's links, forms and resources back at the proxy:
// <a href> and <form action> at "nav", everything else at "res", each URL
// resolved against `base` first. Anything else of the page is left as is.
std::string rewrite_login_page(const std::string& html,
                               const std::string& base,
                               const std::string& prefix);
// Resolves a link against the page's URL: absolute URLs stay, "/p" takes
// the base's scheme and host, "p" replaces the base's last path element.
std::string resolve_url(const std::string& reference, const std::string& base);

}  // namespace web_internal

}  // namespace web

#endif  // APP_WEB_LOGIN_PROXY_H_
