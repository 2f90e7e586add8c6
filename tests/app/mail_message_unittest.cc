/*
 * Checks the builder of result e-mails: whole messages that MailMessageBuilder makes from a
 * MailDraft, plus the helpers for quoted-printable bodies, header text, date fields and mailto
 * links. A message's line form is checked locally. The message is then written to a temporary file
 * and read back by Python's e-mail package, and Python's printed summary is compared field by
 * field with the hex of the draft's own bytes. A builder can take a boundary generator, so tests
 * can fix the boundary or script candidates to see which one is chosen.
 */
#include "app/mail_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "support/command_output.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace app {
namespace {

using app_internal::header_text;
using app_internal::quoted_printable;
using app_internal::rfc5322_date;

// Every line ends in CRLF and none is longer than 76 characters.
void expect_wire_form(const std::string& message) {
  // start is the first byte of the current line, and end is its LF.
  size_t start = 0;
  int line = 0;
  while (start < message.size()) {
    size_t end = message.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "message does not end with a line break";
    // An LF at the start of a line would make end - 1 point into the previous line, so it stops
    // the walk here.
    ASSERT_GT(end, start) << "bare LF at line " << line;
    EXPECT_EQ(message[end - 1], '\r') << "bare LF at line " << line;
    // The limit counts the characters before the CR.
    EXPECT_LE(end - 1 - start, 76u)
        << "line " << line << ": " << message.substr(start, end - start);
    EXPECT_EQ(message.substr(start, end - 1 - start).find('\r'), std::string::npos)
        << "bare CR at line " << line;
    start = end + 1;
    ++line;
  }
}

std::string hex(const std::string& bytes) {
  std::string out;
  // Two hex digits plus the terminator.
  char two[3];
  for (unsigned char c : bytes) {
    // Lower-case digits, as Python's bytes.hex() prints them, so the strings compare directly.
    std::snprintf(two, sizeof(two), "%02x", c);
    out += two;
  }
  return out;
}

// Python's own e-mail package reads the message back: an independent
// reader of RFC 5322, 2045-2047 and 2231. It prints what it found, one
// field a line, text fields hex-encoded as UTF-8.
std::string parse_with_python(const std::string& path) {
  // Text fields go through UTF-8 hex, and the HTML part's CRLFs become LF, so the output compares
  // byte for byte with the draft; defects from the message and from every part are summed into one
  // count.
  const std::string script =
      "import email, email.policy, sys\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
      "h = lambda s: s.encode('utf-8').hex()\n"
      "defects = list(m.defects)\n"
      "print('type', m.get_content_type())\n"
      "print('subject', h(str(m['subject'])))\n"
      "print('unsent', m['x-unsent'])\n"
      "print('date', m['date'].datetime.timestamp() if m['date'] else None)\n"
      "parts = list(m.iter_parts())\n"
      "print('parts', len(parts))\n"
      "for p in parts:\n"
      "    defects += list(p.defects)\n"
      "    print('part', p.get_content_type(), p.get_content_disposition())\n"
      "    if p.get_content_type() == 'text/html':\n"
      "        print('html', h(p.get_content().replace('\\r\\n', '\\n')))\n"
      "    else:\n"
      "        print('file', h(p.get_filename()))\n"
      "        print('data', p.get_payload(decode=True).hex())\n"
      "print('defects', len(defects))\n";
  // The directory outlives the command, so the script exists while Python runs.
  test::ScopedTempDir dir("mail");
  const std::string script_path = dir.path().string() + "/parse.py";
  std::ofstream(script_path) << script;
  return test::command_output("python3 '" + script_path + "' '" + path + "'");
}

TEST(MailMessageTest, PythonReadsBackEveryPart) {
  MailDraft draft;
  // Long and non-ASCII: encoded words over several folded lines.
  draft.subject = "Gerät Ünïcödé 日本語 machine with a long name Corvalane Result";
  // The body has trailing spaces and a tab before line ends, a 200-character run, a line that
  // starts like a boundary, a lone dot line and a line beginning with From; each must come back
  // unchanged.
  draft.html_body =
      "<html><body><p>Score = 1234</p>   \n<p>" + std::string(200, 'x') +
      "</p>\n<p>Temp 45 °C — fine</p>\t\n--not-a-boundary\n.\nFrom here</body></html>";
  MailAttachment json;
  // Non-ASCII bytes and more than one line's worth of data.
  json.data = "{\"name\":\"Gerät\",\"v\":[1,2,3]}\n" + std::string(300, 'j');
  json.mime_type = "text/json";
  // A long non-ASCII file name that has to be encoded and split across the name parameters.
  json.file_name = "Gerät Processor Benchmark - 2026-12-13 01:02:03 with a much longer tail.cv3";
  draft.attachments.push_back(json);

  // A fixed timestamp that Python's parsed date must give back exactly.
  const std::time_t date = 1797120000;
  const std::string message = MailMessageBuilder().build(draft, date);
  expect_wire_form(message);

  test::ScopedTempDir dir("eml");
  const std::string path = dir.path().string() + "/result.eml";
  std::ofstream(path, std::ios::binary) << message;
  const std::string parsed = parse_with_python(path);
  std::string html = draft.html_body;  // Python gives LF line ends back
  // The HTML part has no disposition (None), the attachment is marked as one, and Python found no
  // defects.
  EXPECT_EQ(parsed,
            "type multipart/mixed\n"
            "subject " +
                hex(draft.subject) +
                "\n"
                "unsent 1\n"
                "date 1797120000.0\n"
                "parts 2\n"
                "part text/html None\n"
                "html " +
                hex(html) +
                "\n"
                "part text/json attachment\n"
                "file " +
                hex(json.file_name) +
                "\n"
                "data " +
                hex(json.data) +
                "\n"
                "defects 0");
}

TEST(MailMessageTest, ShortAsciiNamesStayReadable) {
  MailDraft draft;
  draft.subject = "Desktop Corvalane Result";
  draft.html_body = "<p>hi</p>";
  draft.attachments.push_back({"{}", "text/json", "r.cv3"});
  // The boundary is fixed at b1, so the delimiter lines can be searched for literally.
  const std::string message = MailMessageBuilder([] { return std::string("b1"); }).build(draft, 0);
  EXPECT_NE(message.find("\r\nSubject: Desktop Corvalane Result\r\n"), std::string::npos);
  // Short ASCII names stay quoted, each parameter on a folded continuation line.
  EXPECT_NE(message.find("Content-Type: text/json;\r\n name=\"r.cv3\"\r\n"), std::string::npos);
  EXPECT_NE(message.find("Content-Disposition: attachment;\r\n filename=\"r.cv3\"\r\n"),
            std::string::npos);
  EXPECT_NE(message.find("\r\n--b1\r\nContent-Type: text/html"), std::string::npos);
  // The size check keeps compare from starting before the message; the message ends with the
  // closing delimiter and CRLF.
  EXPECT_TRUE(message.size() > 10 &&
              message.compare(message.size() - 10, 10, "\r\n--b1--\r\n") == 0);
  expect_wire_form(message);
}

TEST(MailMessageTest, BoundaryThatOccursInTheContentIsNotUsed) {
  MailDraft draft;
  draft.subject = "s";
  draft.html_body = "<p>--clash here</p>";
  int asked = 0;
  // The generator is asked again until an answer is usable: the first is rejected as invalid, and
  // the second occurs as --clash in the body.
  MailMessageBuilder builder([&] {
    ++asked;
    // Invalid, then present in the body, then good.
    static const char* const answers[] = {"bad\x01", "clash", "fine-one"};
    // std::min holds later calls at the last answer.
    return std::string(answers[std::min(asked - 1, 2)]);
  });
  const std::string message = builder.build(draft, 0);
  // Exactly three asks show it stops at the first usable boundary.
  EXPECT_EQ(asked, 3);
  EXPECT_NE(message.find("boundary=\"fine-one\""), std::string::npos);
  EXPECT_EQ(message.find("--clash\r\n"), std::string::npos);
}

// = becomes =3D, a space or tab before a line end is escaped, non-ASCII bytes are upper-case hex,
// and LF, CR and CRLF all become CRLF; soft breaks come after 75 characters, so the line with its
// = is 76.
TEST(MailMessageTest, QuotedPrintableTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a=b", "a=3Db"},
      {"end ", "end=20"},
      {"tab\t\nx", "tab=09\r\nx"},
      {"é", "=C3=A9"},
      {"a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd"},
      {"line\n", "line\r\n"},
      {std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
      // An escape is never split by a soft break.
      {std::string(74, 'x') + "=", std::string(74, 'x') + "=\r\n=3D"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quoted_printable(c.in), c.out) << "in: " << c.in;
}

TEST(MailMessageTest, HeaderTextEncodesOnlyWhenNeeded) {
  // Plain ASCII passes unchanged, and both other cases come back as UTF-8 encoded words in B form.
  EXPECT_EQ(header_text("plain words", 8), "plain words");
  // An ASCII text that would read as an encoded word is encoded itself.
  EXPECT_EQ(header_text("=?x?=", 8), "=?UTF-8?B?PT94Pz0=?=");
  EXPECT_EQ(header_text("é", 8), "=?UTF-8?B?w6k=?=");
}

TEST(MailMessageTest, DateFieldInTheLocalZone) {
  // 1,000,000,000 s is Sun, 9 Sep 2001 01:46:40 UTC.
  {
    test::ScopedEnvironment tz("TZ", "UTC0");
    // tzset after each change makes the local-time conversion see the new TZ.
    tzset();
    EXPECT_EQ(rfc5322_date(1000000000), "Sun, 9 Sep 2001 01:46:40 +0000");
  }
  {
    test::ScopedEnvironment tz("TZ", "EST5");
    tzset();
    // POSIX TZ offsets are west-positive, so EST5 prints -0500 and IST-5:30 prints +0530.
    EXPECT_EQ(rfc5322_date(1000000000), "Sat, 8 Sep 2001 20:46:40 -0500");
  }
  {
    test::ScopedEnvironment tz("TZ", "IST-5:30");
    tzset();
    EXPECT_EQ(rfc5322_date(1000000000), "Sun, 9 Sep 2001 07:16:40 +0530");
  }
  // Runs after the last scope has restored TZ, so later tests see the original zone.
  tzset();
}

TEST(MailMessageTest, MailtoLink) {
  // Spaces become %20 rather than +, a line break becomes %0D%0A, and é is escaped as its UTF-8
  // bytes; result_mail_subject appends Corvalane Result.
  EXPECT_EQ(
      mailto_link(result_mail_subject("Mac Pro"), "Score: 100\nA&B é"),
      "mailto:?subject=Mac%20Pro%20Corvalane%20Result&body=Score%3A%20100%0D%0AA%26B%20%C3%A9");
  // An empty body leaves out the body parameter, and + and ? are escaped in the subject.
  EXPECT_EQ(mailto_link("a+b?", ""), "mailto:?subject=a%2Bb%3F");
}

}  // namespace
}  // namespace app
