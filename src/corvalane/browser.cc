/*
 * Uploads a benchmark or battery document to the result browser and turns the reply into its page
 * links. Browser::upload refuses unsupported or changed documents, serialises the document once,
 * and sends that JSON with its salted hash as a multipart form through browser_http_request. The
 * platform reply becomes a BrowserResponse, which carries the status, the body and a readable
 * error. read_upload_reply then builds the result and claim URLs from the reply's "id" and "key".
 * Only after that succeeds does upload write the links into the document.
 */
#include "corvalane/browser.h"

#include <jansson.h>

#include <memory>

#include "base/string_table.h"
#include "corvalane/document/browser_node.h"
#include "corvalane/document/document.h"

namespace {

// Prefixed to the document's JSON before hashing; the result browser checks
// the hash with the same text.
constexpr char kUploadHashSalt[] = "Hv3Pd7Xe";

// Upper bound on the server text quoted in an error; server_message cuts to it.
constexpr size_t kMaxServerMessageBytes = 200;

// Lets each JsonPtr drop the reference json_loadb returned on every exit path.
struct JsonDeleter {
  void operator()(json_t* value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

std::string base_url(const BrowserSettings& settings) {
  return settings.scheme + "://" + settings.host;
}

// "https://host:port" of a URL: where the result browser was sought.
std::string origin_of(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos)
    return url;
  return url.substr(0, url.find_first_of("/?#", scheme + 3));
}

}  // namespace

namespace drivers_internal {

std::string upload_hash(const std::string& document_json) {
  // The salt goes in front, so the hash covers exactly the bytes sent as the "document" field.
  return md5_hex_digest(kUploadHashSalt + document_json);
}

std::string upload_path(int document_type) {
  switch (document_type) {
    case kBenchmarkDocument:
      return "/corvalane3/";
    case kBatteryDocument:
      return "/battery3/";
    default:
      return std::string();
  }
}

std::string server_message(const std::string& body) {
  std::string message;
  JsonPtr root(json_loadb(body.data(), body.size(), 0, nullptr));
  if (json_is_object(root.get())) {
    // When both keys hold strings, "error" wins; a key with a non-string value is passed over.
    for (const char* key : {"error", "message"}) {
      const json_t* value = json_object_get(root.get(), key);
      if (json_is_string(value)) {
        message.assign(json_string_value(value), json_string_length(value));
        break;
      }
    }
  } else if (!root && !body.empty() && body.front() != '<') {
    message = body.substr(0, body.find('\n'));
  }
  // The text reaches a terminal: nothing in it may act as a control code.
  for (char& c : message) {
    // Bytes 0x80 and above are kept, so UTF-8 text survives.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = ' ';
  }
  if (message.size() > kMaxServerMessageBytes) {
    size_t cut = kMaxServerMessageBytes;
    // Never end inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
      --cut;
    message.resize(cut);
  }
  // Also trims spaces that replaced control codes. A message of only spaces becomes empty, and the
  // caller then falls back to the status-only text.
  const size_t first = message.find_first_not_of(' ');
  if (first == std::string::npos)
    return std::string();
  return message.substr(first, message.find_last_not_of(' ') - first + 1);
}

BrowserResponse browser_response(const platform::HttpPostReply& reply, const std::string& url) {
  BrowserResponse response;
  const StringTable& strings = *StringTable::instance();
  // No reply came at all, so status stays 0 and ok stays false.
  if (reply.failure != platform::HttpFailure::kNone) {
    response.error = reply.error.empty() ? strings.get_string("http_unknown_error") : reply.error;
    // Nothing answered at all: say so in plain words before the transport's.
    const bool unreachable = reply.failure == platform::HttpFailure::kNoNetwork ||
                             reply.failure == platform::HttpFailure::kRefused;
    // With the default empty url there is nothing to name, and the transport's text stands alone.
    if (unreachable && !url.empty())
      response.error = strings.get_string("browser_unreachable", origin_of(url), response.error);
    return response;
  }
  response.status = reply.status;
  response.body = reply.body;
  // Any status below 400, a redirect included, counts as success, and the body is kept for
  // read_upload_reply.
  if (reply.status < 400) {
    response.ok = true;
    return response;
  }
  const std::string status = std::to_string(reply.status);
  const std::string message = server_message(reply.body);
  response.error = message.empty()
                       ? strings.get_string("http_status_message", status)
                       : strings.get_string("http_status_server_message", status, message);
  return response;
}

base::StatusOr<Browser::UploadResult> read_upload_reply(const BrowserResponse& response,
                                                        const std::string& base_url,
                                                        const std::string& path) {
  if (!response.ok)
    return base::Status::error(response.error);
  json_error_t parse_error;
  JsonPtr root(json_loadb(response.body.data(), response.body.size(), 0, &parse_error));
  if (!root) {
    // The parser's text is what the user is shown, after a plain sentence.
    return base::Status::error(
        StringTable::instance()->get_string("browser_reply_not_json", parse_error.text));
  }
  const json_t* id = json_object_get(root.get(), "id");
  const json_t* key = json_object_get(root.get(), "key");
  // A result's number starts at 1; anything else would become a link to
  // nowhere, saved into the file.
  if (!json_is_integer(id) || json_integer_value(id) < 1 || !json_is_integer(key)) {
    return base::Status::error("Unable to parse server response");
  }
  const std::string id_text = std::to_string(json_integer_value(id));
  const std::string key_text = std::to_string(json_integer_value(key));
  Browser::UploadResult result;
  result.result_url = base_url + path + id_text;
  result.claim_url = base_url + path + "claim/" + id_text + "?key=" + key_text;
  return result;
}

}  // namespace drivers_internal

std::string construct_http_post_body(const std::map<std::string, std::string>& fields) {
  const std::string boundary_line = std::string("--") + kBrowserBoundary + "\r\n";
  std::string body;
  for (const auto& [key, value] : fields) {
    body += boundary_line;
    body += "Content-Disposition: form-data; name=\"";
    body += key.c_str();
    body += "\"\r\n\r\n";
    body += value.c_str();
    body += "\r\n";
  }
  body += std::string("--") + kBrowserBoundary + "--\r\n";
  return body;
}

BrowserResponse browser_http_request(const BrowserRequest& request) {
  platform::HttpPostRequest post;
  post.url = request.url;
  // The header must name the same boundary that construct_http_post_body writes between the parts.
  post.content_type = std::string("multipart/form-data; boundary=") + kBrowserBoundary;
  post.body = construct_http_post_body(request.fields);
  post.ca_file = request.ca_file;
  post.connect_timeout_seconds = request.connect_timeout_seconds;
  post.stall_timeout_seconds = request.stall_timeout_seconds;
  // Passing the URL lets an unreachable-server error name its origin.
  return drivers_internal::browser_response(platform::http_post(post), request.url);
}

std::string not_genuine_text(const std::string& subject) {
  return StringTable::instance()->get_string("browser_not_genuine", subject);
}

Browser::Browser() : Browser(BrowserSettings()) {}

Browser::Browser(const BrowserSettings& settings) : host_(settings.host), settings_(settings) {}

base::StatusOr<Browser::UploadResult> Browser::upload(Document* document) {
  const std::string path = drivers_internal::upload_path(document->type);
  if (path.empty()) {
    // Posting anyway would reach no folder of the result browser.
    return base::Status::error(StringTable::instance()->get_string("browser_unsupported_document"));
  }
  if (!document->genuine()) {
    // A changed result must not reach the browser as if it were measured.
    return base::Status::error(
        not_genuine_text(StringTable::instance()->get_string("browser_not_genuine_subject")));
  }
  // Serialised once, so the hash and the posted field always match.
  const std::string json = document->json();

  BrowserRequest request;
  request.host = host_;
  request.url = base_url(settings_) + path + "upload.json";
  request.fields["document"] = json;
  request.fields["hash"] = drivers_internal::upload_hash(json);
  // An empty credential is left out of the form entirely rather than sent blank.
  if (!username_.empty())
    request.fields["username"] = username_;
  if (!password_.empty())
    request.fields["password"] = password_;
  request.ca_file = settings_.ca_file;
  request.connect_timeout_seconds = settings_.connect_timeout_seconds;
  request.stall_timeout_seconds = settings_.stall_timeout_seconds;

  base::StatusOr<UploadResult> uploaded =
      drivers_internal::read_upload_reply(browser_http_request(request), base_url(settings_), path);
  // Failure returns before the document is touched.
  if (!uploaded.ok())
    return uploaded;
  auto* node = new BrowserNode();
  node->url = uploaded->result_url;
  node->claim_url = uploaded->claim_url;
  document->begin_update();
  document->set_browser(node);
  document->end_update();
  return uploaded;
}
