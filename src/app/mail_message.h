#ifndef APP_MAIL_MESSAGE_H_
#define APP_MAIL_MESSAGE_H_

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace app {

// One attached file of a mail message.
struct MailAttachment {
  std::string data;       // the bytes as they are
  std::string mime_type;  // "text/json"
  std::string file_name;  // UTF-8; may hold any character
};

// What the result e-mail holds: a subject, an HTML body and attachments.
struct MailDraft {
  std::string subject;    // UTF-8
  std::string html_body;  // UTF-8
  std::vector<MailAttachment> attachments;
};

// Writes a mail draft as an Internet message (an .eml file) that a desktop
// mail program opens: RFC 5322 headers, CRLF line ends, no line over 76
// characters, a multipart/mixed body whose first part is the HTML body in
// quoted-printable and whose further parts are the attachments in base64.
// Non-ASCII subjects are encoded words (RFC 2047), non-ASCII or long file
// names extended parameters (RFC 2231).
//
// The message is a draft ("X-Unsent: 1"): it carries no From or To, which the
// user's mail program fills in when the draft is sent.
//
// Stateless apart from the boundary source; any thread may call it.
class MailMessageBuilder {
 public:
  // A source of boundary texts; the default one is random. A boundary that
  // occurs in the encoded content is never used: the builder asks again.
  using BoundarySource = std::function<std::string()>;

  MailMessageBuilder();
  explicit MailMessageBuilder(BoundarySource boundaries);

  // The whole message, dated `date` in the local time zone.
  std::string build(const MailDraft& draft, std::time_t date) const;

 private:
  BoundarySource boundaries_;
};

// A mailto: link (RFC 6068) with no address, a subject and a plain-text body,
// every character outside the unreserved set percent-encoded as UTF-8 and
// line breaks written as %0D%0A. Carries no attachment.
std::string mailto_link(const std::string& subject, const std::string& body);

// The subject of a result e-mail: "<model> Corvalane Result".
std::string result_mail_subject(const std::string& model);

namespace app_internal {

// Quoted-printable (RFC 2045) of UTF-8 text: line breaks of any form become
// CRLF, lines are broken softly to at most 76 characters.
std::string quoted_printable(const std::string& text);
// The text as a header value: itself when it is printable ASCII, else
// RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters
// and never splitting a character, joined by folding white space. `used` is
// the length of the header name and colon before it on the first line.
std::string header_text(const std::string& text, size_t used);
// The Date field's form: "Sun, 13 Dec 2026 01:02:03 +0100".
std::string rfc5322_date(std::time_t date);

}  // namespace app_internal

}  // namespace app

#endif  // APP_MAIL_MESSAGE_H_
