/*
 * Serves the storage service's login flow through the local server. The routes call into a shared
 * LoginProxy, which asks the delegate before each navigation whether the frame should load it. The
 * proxy fetches only URLs under the service's web host, follows redirects itself under the same
 * rules, and rewrites HTML so that every link, form and resource points back at /link/<key>/nav or
 * /res. The delegate is told when a load starts, fails or finishes. Responses carry their own
 * framing and script policy in place of the server's defaults.
 */
#include "app/web/login_proxy.h"

#include <httplib.h>

#include <optional>
#include <regex>

#include "cloud/db_service.h"
#include "cloud/mp_url_escaping.h"
#include "platform/http_transport.h"

namespace web {

namespace web_internal {

namespace {

// Hrefs in HTML carry "&" as "&amp;", so "?a=1&amp;b=2" must become "?a=1&b=2" before it is
// resolved and percent-escaped. The next search starts one past the inserted "&".
std::string html_unescape_amp(std::string text) {
  for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
    text.replace(at, 5, "&");
  return text;
}

}  // namespace

std::string resolve_url(const std::string& reference, const std::string& base) {
  const size_t colon = reference.find(':');
  const size_t slash = reference.find('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
    return reference;
  const std::optional<platform::UrlParts> parts = platform::split_url(base);
  if (!parts)
    return reference;
  if (reference.rfind("//", 0) == 0)
    return parts->scheme + ":" + reference;
  const std::string origin = parts->origin();
  if (!reference.empty() && reference[0] == '/')
    return origin + reference;
  if (!reference.empty() && reference[0] == '?')
    return origin + parts->path + reference;
  return origin + parts->path.substr(0, parts->path.rfind('/') + 1) + reference;
}

std::string rewrite_login_page(const std::string& html,
                               const std::string& base,
                               const std::string& prefix) {
  // Group 1 is the tag text up to the "=", group 2 the tag name, group 3 the attribute, group 4
  // the quote and group 5 the value. The back-reference \4 makes the value end at the same kind of
  // quote it opened with.
  static const std::regex attribute(R"((<(\w+)\b[^>]*?\s(href|action|src)\s*=\s*)(["'])(.*?)\4)",
                                    std::regex::icase);
  std::string out;
  auto begin = std::sregex_iterator(html.begin(), html.end(), attribute);
  size_t copied = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    std::string tag = m[2].str();
    std::string name = m[3].str();
    for (auto& c : tag)
      c = static_cast<char>(tolower(c));
    for (auto& c : name)
      c = static_cast<char>(tolower(c));
    // Only links and form targets become navigations, which are put to the login's rules. Images,
    // scripts, style sheets and the like go through "res".
    const bool navigation = (tag == "a" && name == "href") || (tag == "form" && name == "action");
    const std::string target = resolve_url(html_unescape_amp(m[5].str()), base);
    // Positions count from the start of html. `copied` marks the end of the previous match, so the
    // text between matches is copied unchanged.
    out.append(html, copied, static_cast<size_t>(m.position(0)) - copied);
    // With prefix "/link/7/", <a href="/x"> on an https page becomes <a href="/link/7/nav?u="
    // followed by the escaped absolute URL and the original quote. The value is escaped so that it
    // survives as one query parameter.
    out += m[1].str() + m[4].str() + prefix + (navigation ? "nav" : "res") +
           "?u=" + cloud::stringByAddingURIPercentEscapes(target) + m[4].str();
    copied = static_cast<size_t>(m.position(0) + m.length(0));
  }
  // Copies the tail after the last match, or the whole page when nothing matched.
  out.append(html, copied, std::string::npos);
  return out;
}

}  // namespace web_internal

namespace {

// Login pages are small; a page larger than this is not one.
constexpr size_t kMaxPageBytes = size_t{8} << 20;

// One exchange with the service, waited for on the calling thread.
platform::HttpResult fetch(platform::HttpTransport& transport,
                           const std::string& url,
                           const std::string& method,
                           const std::string& body,
                           const std::string& content_type) {
  platform::HttpRequest request;
  request.url = url;
  request.method = method;
  request.body = body;
  // Twenty seconds, after which the fetch fails and the frame gets a 502.
  request.timeout = 20.0;
  // Replies past the limit are not accepted, so an oversized page cannot be held in memory.
  request.max_reply_bytes = kMaxPageBytes;
  // GETs pass an empty type and so send no Content-Type header.
  if (!content_type.empty())
    request.headers.push_back({"Content-Type", content_type});
  return transport.exchange_and_wait(request);
}

// Served pages run no scripts and may only be framed by the application.
void set_page_headers(httplib::Response& response) {
  // The server's pre-routing handler has already set these with frame denial. httplib's set_header
  // adds a second header rather than replacing one, so the old values are erased first.
  response.headers.erase("X-Frame-Options");
  response.headers.erase("Content-Security-Policy");
  // The login's forms post back here; with no referrer at all the browser
  // would send "Origin: null" and the server's origin check would refuse.
  response.headers.erase("Referrer-Policy");
  response.set_header("Referrer-Policy", "same-origin");
  response.set_header("X-Frame-Options", "SAMEORIGIN");
  response.set_header("Content-Security-Policy",
                      "default-src 'self'; script-src 'none'; style-src 'self' 'unsafe-inline'; "
                      "img-src 'self' data:; form-action 'self'; frame-ancestors 'self'; "
                      "base-uri 'none'");
}

// Shared by the routes' handlers, which can run on several server threads at once. It holds only
// references, to the delegate and to the network context.
class LoginProxy {
 public:
  LoginProxy(LoginProxyDelegate& delegate, const cloud::DBNetworkContext& network)
      : delegate_(delegate), network_(network) {}

  LoginProxyDelegate& delegate() { return delegate_; }

  bool on_service_host(const std::string& url) const {
    const auto& endpoints = network_.endpoints;
    // The trailing "/" keeps a host that only begins with the web host's name, such as webHost +
    // ".other", from matching.
    return url.rfind(endpoints.protocol + "://" + endpoints.webHost + "/", 0) == 0;
  }

  void navigate(uint64_t key,
                std::string url,
                std::string method,
                std::string body,
                std::string content_type,
                httplib::Response& response) {
    // Rewritten pages point back under this presentation key's routes.
    const std::string prefix = "/link/" + std::to_string(key) + "/";
    // Eight hops at most: the first fetch plus up to seven redirects. When the last is still a
    // redirect, the loop ends in 508.
    for (int hop = 0; hop < 8; ++hop) {
      bool load = false;
      // False also when no login is shown under the key. Either way, 204 tells the browser to keep
      // the frame's current page.
      if (!delegate_.should_load(key, url, &load) || !load) {
        // The login acted on it (a pushed page, the hand-back, a cancel):
        // the frame stays as it is.
        response.status = 204;
        return;
      }
      if (!on_service_host(url)) {
        response.status = 403;
        response.body = "Only the service's own pages are shown here.";
        return;
      }
      delegate_.load_started(key, url);
      platform::HttpTransport* transport = network_.transport;
      platform::HttpResult got = fetch(*transport, url, method, body, content_type);
      // A transport error, not an HTTP status. Any status the service sends, 4xx and 5xx included,
      // is passed on below.
      if (got.error != 0) {
        delegate_.load_failed(key, got.error, got.message);
        response.status = 502;
        response.body = "The service's page could not be loaded.";
        return;
      }
      const int status = got.response.status;
      const std::string location = got.response.header("Location");
      // A 3xx without a Location is served as an ordinary page.
      if (status >= 300 && status < 400 && !location.empty()) {
        // A redirect is a new navigation, put to the rules like any other.
        url = web_internal::resolve_url(location, url);
        method = "GET";
        body.clear();
        content_type.clear();
        continue;
      }
      delegate_.load_finished(key);
      response.status = status;
      const std::string type = got.response.header("Content-Type");
      set_page_headers(response);
      // The final URL after redirects is the base, so relative links resolve against the page that
      // was actually served.
      if (type.find("html") != std::string::npos) {
        response.set_content(web_internal::rewrite_login_page(got.body, url, prefix), type);
      } else {
        response.set_content(got.body, type.empty() ? "application/octet-stream" : type);
      }
      return;
    }
    response.status = 508;
    response.body = "The service redirected too often.";
  }

  void resource(uint64_t key, const std::string& url, httplib::Response& response) {
    // Resources load only while a login is shown under the key. Every refusal or failure is a bare
    // 404, and even HTML is passed through without rewriting.
    if (!delegate_.shown(key) || !on_service_host(url)) {
      response.status = 404;
      return;
    }
    platform::HttpResult got = fetch(*network_.transport, url, "GET", "", "");
    if (got.error != 0 || got.response.status != 200) {
      response.status = 404;
      return;
    }
    set_page_headers(response);
    const std::string type = got.response.header("Content-Type");
    response.set_content(got.body, type.empty() ? "application/octet-stream" : type);
  }

 private:
  LoginProxyDelegate& delegate_;
  const cloud::DBNetworkContext& network_;
};

}  // namespace

void install_login_proxy(Routes& routes,
                         LoginProxyDelegate& delegate,
                         const cloud::DBNetworkContext& network) {
  // One proxy is shared by all four handlers and lives as long as they do.
  auto proxy = std::make_shared<LoginProxy>(delegate, network);
  auto key_of = [](const httplib::Request& request) {
    // The route patterns capture only digits. Should the digits exceed 64 bits, strtoull yields
    // ULLONG_MAX, which names no screen.
    return std::strtoull(request.matches[1].str().c_str(), nullptr, 10);
  };
  routes.get(R"(/link/(\d+)/frame)",
             [proxy, key_of](const httplib::Request& request, httplib::Response& response) {
               const uint64_t key = key_of(request);
               std::string url;
               // No login is shown, or it asks for no page, so the frame stays empty.
               if (!proxy->delegate().frame_url(key, &url) || url.empty()) {
                 response.status = 204;
                 return;
               }
               proxy->navigate(key, url, "GET", "", "", response);
             });
  routes.get(R"(/link/(\d+)/nav)", [proxy, key_of](const httplib::Request& request,
                                                   httplib::Response& response) {
    proxy->navigate(key_of(request), request.get_param_value("u"), "GET", "", "", response);
  });
  // The form's body and type go to the service unchanged, and the URL is still put to the login's
  // rules.
  routes.post(R"(/link/(\d+)/nav)",
              [proxy, key_of](const httplib::Request& request, httplib::Response& response) {
                proxy->navigate(key_of(request), request.get_param_value("u"), "POST", request.body,
                                request.get_header_value("Content-Type"), response);
              });
  routes.get(R"(/link/(\d+)/res)",
             [proxy, key_of](const httplib::Request& request, httplib::Response& response) {
               proxy->resource(key_of(request), request.get_param_value("u"), response);
             });
}

}  // namespace web
