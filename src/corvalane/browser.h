#ifndef CORVALANE_BROWSER_H_
#define CORVALANE_BROWSER_H_

#include <map>
#include <string>

#include "base/status.h"
#include "corvalane/browser_settings.h"
#include "platform/http_post.h"

class Document;

// The boundary between the parts of an upload's multipart body.
inline constexpr char kBrowserBoundary[] = "0xKhTmLbOuNdArY";

// One upload's request: the form fields go out as a multipart/form-data POST
// to url. The last three fields come from BrowserSettings.
struct BrowserRequest {
  std::string host;
  std::string url;
  std::map<std::string, std::string> fields;  // sent in ascending byte order of the keys
  std::string ca_file;
  long connect_timeout_seconds = 20;
  long stall_timeout_seconds = 30;
};

// What came back. ok when a whole reply came with a status below 400; a
// redirect is not followed and counts as a reply.
struct BrowserResponse {
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;
};

// The multipart body of the fields, byte for byte: for each field, in key
// order, "--" boundary CRLF, 'Content-Disposition: form-data; name="<key>"'
// CRLF CRLF, the value, CRLF; then "--" boundary "--" CRLF. Keys and values
// end at their first NUL byte. No fields give only the closing line.
std::string construct_http_post_body(const std::map<std::string, std::string>& fields);

// Posts the request and waits for the reply (platform/http_post.h: TLS always
// verified, no redirects, timeouts, a cap on the reply). A status of 400 or
// above fails with the localised "http_status_message", naming the server's
// own message when its reply carries one.
BrowserResponse browser_http_request(const BrowserRequest& request);

// The refusal of a result that is not genuine, for every way of sending it:
// "<subject> is not genuine: it was changed after it was saved. ..."
std::string not_genuine_text(const std::string& subject);

// Uploads processor benchmark and battery results to the result browser,
// which answers with an id and a key; the result's page and its claim page
// follow from them. The two pages use the upload's own scheme, so the claim
// key never travels in the clear to another machine.
//
// A plain value, built for one upload; upload() blocks its caller for the
// whole exchange. One thread at a time.
class Browser {
 public:
  struct UploadResult {
    std::string result_url;
    std::string claim_url;
  };

  // The result browser of the settings' defaults.
  Browser();
  explicit Browser(const BrowserSettings& settings);

  // Posts the document's JSON with its salted hash. On success records both
  // URLs in the document's browser node (bracketed by begin_update and
  // end_update, so a genuine document keeps a valid checksum) and returns
  // them. Otherwise the failure says what happened and the document is left
  // as it was. A document of a kind other than processor benchmark or
  // battery, or one that is not genuine, is refused before anything is sent.
  base::StatusOr<UploadResult> upload(Document* document);

  // The host (with any ":port") uploads go to.
  const std::string& host() const { return host_; }

 private:
  std::string host_;
  std::string username_;
  std::string password_;
  BrowserSettings settings_;
};

namespace drivers_internal {

// The BrowserResponse of a platform reply: a whole reply is ok below status
// 400; at or above it the error is "http_status_message" with the status (or
// "http_status_server_message" with the status and the server's message);
// with no reply the error is the platform's, else "http_unknown_error". When
// nothing could be reached at `url` (no network, or refused), the error
// begins with "browser_unreachable" naming the URL's scheme and host.
BrowserResponse browser_response(const platform::HttpPostReply& reply,
                                 const std::string& url = std::string());

// The server's own explanation in an error reply: the "error" or "message"
// string of a JSON object, else the first line of a body that is not HTML;
// control characters become spaces and it is cut to 200 bytes. Empty when
// there is none.
std::string server_message(const std::string& body);

// "Hv3Pd7Xe" followed by the document's JSON, as 32 lower-case hex digits of
// its MD5 digest: the integrity check the result browser expects.
std::string upload_hash(const std::string& document_json);

// The result browser's folder for a document kind: "/corvalane3/" for
// processor benchmarks, "/battery3/" for battery results, "" for any other.
std::string upload_path(int document_type);

// Turns a reply into the two URLs ("<scheme>://<host><path><id>" and
// "<scheme>://<host><path>claim/<id>?key=<key>"). Fails when the response
// failed (its error), the body is not JSON (the parser's text), or "id" and
// "key" are not both integers ("Unable to parse server response").
base::StatusOr<Browser::UploadResult> read_upload_reply(const BrowserResponse& response,
                                                        const std::string& base_url,
                                                        const std::string& path);

}  // namespace drivers_internal

#endif  // CORVALANE_BROWSER_H_
