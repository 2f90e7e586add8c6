#include "app/mail_message.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "cloud/db_base64.h"
#include "cloud/mp_url_escaping.h"
#include "platform/random.h"

namespace app {

namespace app_internal {
namespace {

constexpr size_t kLineLimit = 76;
constexpr char kHex[] = "0123456789ABCDEF";
constexpr const char* kCRLF = "\r\n";

// Base64 without line breaks (the pieces here are short).
std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 27 + 2);
  // The encoder breaks after 72 characters; 54 input bytes fill one line.
  for (size_t start = 0; start < bytes.size(); start += 54) {
    const size_t n = std::min<size_t>(54, bytes.size() - start);
    char line[80];
    size_t length = sizeof(line);
    if (!cloud::DBBase64EncodeData(reinterpret_cast<const unsigned char*>(bytes.data()) + start, n,
                                   line, &length))
      return {};
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n'))
      --length;
    out.append(line, length);
  }
  return out;
}

// Base64 in lines of 76 characters joined by CRLF.
std::string base64_lines(const std::string& bytes) {
  const std::string flat = base64(bytes);
  std::string out;
  for (size_t at = 0; at < flat.size(); at += kLineLimit) {
    if (at > 0)
      out += kCRLF;
    out += flat.substr(at, kLineLimit);
  }
  return out;
}

bool is_printable_ascii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e)
      return false;
  return true;
}

// The start of a UTF-8 character (not a continuation byte).
bool starts_character(unsigned char c) {
  return (c & 0xc0) != 0x80;
}

// RFC 2231 attr-char: what may stand unescaped in an extended value.
bool is_attr_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '&':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

// One parameter of a structured header, on lines of its own after "; ". A
// short printable value is a quoted string; anything else the RFC 2231
// extended form, split into numbered pieces that each fit one line and
// never split an escape.
std::string parameter(const std::string& name, const std::string& value) {
  bool plain = is_printable_ascii(value) && value.find('"') == std::string::npos &&
               value.find('\\') == std::string::npos;
  if (plain && 1 + name.size() + 3 + value.size() + 1 <= kLineLimit)
    return ";\r\n " + name + "=\"" + value + "\"";

  std::vector<std::string> escapes;  // one item per input byte
  for (unsigned char c : value) {
    if (is_attr_char(c)) {
      escapes.emplace_back(1, static_cast<char>(c));
    } else {
      escapes.push_back({'%', kHex[c >> 4], kHex[c & 15]});
    }
  }
  std::string out;
  size_t at = 0;
  for (int piece = 0; at < escapes.size() || piece == 0; ++piece) {
    std::string head = " " + name + "*" + std::to_string(piece) + "*=";
    if (piece == 0)
      head += "UTF-8''";
    std::string line = head;
    // Room for the ";" that may follow.
    while (at < escapes.size() && line.size() + escapes[at].size() + 1 <= kLineLimit)
      line += escapes[at++];
    out += ";\r\n" + line;
  }
  return out;
}

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool valid_boundary(const std::string& boundary) {
  if (boundary.empty() || boundary.size() > 70 || boundary.back() == ' ')
    return false;
  for (unsigned char c : boundary) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok && std::string("'()+_,-./:=? ").find(static_cast<char>(c)) == std::string::npos)
      return false;
  }
  return true;
}

// "=_" can never occur in quoted-printable or base64 text, so a random
// boundary of this form does not meet the content; it is checked anyway.
std::string random_boundary() {
  unsigned char bytes[16];
  if (!platform::random_bytes(bytes, sizeof(bytes))) {
    // A unique boundary needs no secrecy: fall back to a fresh UUID's text.
    return "=_" + platform::random_uuid_string();
  }
  std::string out = "=_";
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace

std::string quoted_printable(const std::string& text) {
  std::string out;
  std::string line;
  auto flush_soft = [&] {
    out += line;
    out += "=\r\n";
    line.clear();
  };
  auto put = [&](const std::string& token) {
    // The soft break's "=" needs one column.
    if (line.size() + token.size() + 1 > kLineLimit)
      flush_soft();
    line += token;
  };
  auto end_line = [&](bool with_break) {
    // White space at a line's end would be lost in transport: escape it.
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      const unsigned char c = static_cast<unsigned char>(line.back());
      line.pop_back();
      std::string escaped{'=', kHex[c >> 4], kHex[c & 15]};
      if (line.size() + escaped.size() > kLineLimit)
        flush_soft();
      line += escaped;
    }
    out += line;
    if (with_break)
      out += kCRLF;
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      end_line(true);
    } else if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
      put(std::string(1, static_cast<char>(c)));
    } else {
      put(std::string{'=', kHex[c >> 4], kHex[c & 15]});
    }
  }
  // The break before the next boundary belongs to the boundary.
  if (!line.empty())
    end_line(false);
  return out;
}

std::string header_text(const std::string& text, size_t used) {
  const bool looks_encoded = text.find("=?") != std::string::npos;
  if (is_printable_ascii(text) && !looks_encoded && used + 1 + text.size() <= kLineLimit)
    return text;
  std::string out;
  size_t at = 0;
  size_t prefix = used + 1;  // the header name, colon and one blank
  while (at < text.size()) {
    const size_t room = kLineLimit - prefix - 12;  // "=?UTF-8?B?" and "?="
    size_t take = std::min(room / 4 * 3, text.size() - at);
    while (take > 0 && at + take < text.size() &&
           !starts_character(static_cast<unsigned char>(text[at + take])))
      --take;
    if (take == 0)
      take = 1;  // a broken sequence longer than a line
    if (!out.empty())
      out += "\r\n ";
    out += "=?UTF-8?B?" + base64(text.substr(at, take)) + "?=";
    at += take;
    prefix = 1;
  }
  return out;
}

std::string rfc5322_date(std::time_t date) {
  std::tm local{};
  localtime_r(&date, &local);
  long offset_minutes = local.tm_gmtoff / 60;
  const char sign = offset_minutes < 0 ? '-' : '+';
  if (offset_minutes < 0)
    offset_minutes = -offset_minutes;
  char text[64];
  std::snprintf(text, sizeof(text), "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[static_cast<size_t>(local.tm_wday) % 7], local.tm_mday,
                kMonths[static_cast<size_t>(local.tm_mon) % 12], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, sign, offset_minutes / 60,
                offset_minutes % 60);
  return text;
}

}  // namespace app_internal

using namespace app_internal;

MailMessageBuilder::MailMessageBuilder() : boundaries_(random_boundary) {}

MailMessageBuilder::MailMessageBuilder(BoundarySource boundaries)
    : boundaries_(std::move(boundaries)) {}

std::string MailMessageBuilder::build(const MailDraft& draft, std::time_t date) const {
  std::vector<std::string> parts;
  parts.push_back(
      "Content-Type: text/html;\r\n charset=\"utf-8\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
      quoted_printable(draft.html_body));
  for (const MailAttachment& attachment : draft.attachments) {
    parts.push_back(
        "Content-Type: " + attachment.mime_type + parameter("name", attachment.file_name) +
        "\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment" +
        parameter("filename", attachment.file_name) + "\r\n\r\n" + base64_lines(attachment.data));
  }

  // A boundary must not occur anywhere in the parts it separates.
  std::string boundary;
  for (int attempt = 0; attempt < 16 && boundary.empty(); ++attempt) {
    std::string candidate = boundaries_ ? boundaries_() : random_boundary();
    if (!valid_boundary(candidate))
      continue;
    bool clash = false;
    for (const std::string& part : parts)
      clash = clash || part.find(candidate) != std::string::npos;
    if (!clash)
      boundary = candidate;
  }
  while (boundary.empty()) {
    std::string candidate = random_boundary();
    bool clash = false;
    for (const std::string& part : parts)
      clash = clash || part.find(candidate) != std::string::npos;
    if (!clash)
      boundary = candidate;
  }

  std::string message;
  message += "Date: " + rfc5322_date(date) + kCRLF;
  message += "Subject: " + header_text(draft.subject, 8) + kCRLF;
  message += "MIME-Version: 1.0\r\n";
  message += "X-Unsent: 1\r\n";
  message += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n";
  message += kCRLF;
  message += "This is a multi-part message in MIME format.\r\n";
  for (const std::string& part : parts) {
    message += "\r\n--" + boundary + kCRLF;
    message += part;
  }
  message += "\r\n--" + boundary + "--\r\n";
  return message;
}

std::string mailto_link(const std::string& subject, const std::string& body) {
  // Line breaks of any form are written as CRLF, as mail wants them.
  auto escape = [](const std::string& text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
          ++i;
        lines += "\r\n";
      } else {
        lines += text[i];
      }
    }
    return cloud::stringByAddingURIPercentEscapes(lines);
  };
  std::string link = "mailto:?subject=" + escape(subject);
  if (!body.empty())
    link += "&body=" + escape(body);
  return link;
}

std::string result_mail_subject(const std::string& model) {
  return model + " Corvalane Result";
}

}  // namespace app
