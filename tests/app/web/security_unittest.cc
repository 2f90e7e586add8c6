/*
 * Checks the web server's security helpers: session tokens, reading and writing the token cookie,
 * a string comparison that fails on any difference in content or length, and which Host and Origin
 * headers are accepted for a given listen address and port.
 */
#include "app/web/security.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(SecurityTest, TokensAreLongAndFresh) {
  const std::string a = make_token();
  const std::string b = make_token();
  // A token is 64 lowercase hexadecimal characters, and two calls give different tokens.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(SecurityTest, CookieParsing) {
  EXPECT_EQ(cookie_value("a=1; corvalane_token=xyz; b=2", kTokenCookieName), "xyz");
  EXPECT_EQ(cookie_value("corvalane_token=xyz", kTokenCookieName), "xyz");
  // The cookie name must match whole: with a leading x it is a different cookie and gives empty
  // text.
  EXPECT_EQ(cookie_value("xcorvalane_token=xyz", kTokenCookieName), "");
  EXPECT_EQ(cookie_value("", kTokenCookieName), "");
  // The cookie is sent for every path, hidden from page scripts, and kept off requests started by
  // other sites.
  EXPECT_EQ(token_cookie("t"), "corvalane_token=t; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_TRUE(constant_time_equals("abc", "abc"));
  EXPECT_FALSE(constant_time_equals("abc", "abd"));
  EXPECT_FALSE(constant_time_equals("abc", "abcd"));
}

TEST(SecurityTest, HostAndOrigin) {
  // A loopback listen address allows three spellings of the host with the same port; names match
  // in any case, while a missing port, another port or text after the port is refused.
  const std::vector<std::string> hosts = allowed_hosts("127.0.0.1", 8380);
  const struct {
    const char* host;
    bool allowed;
  } rows[] = {
      {"127.0.0.1:8380", true},       {"localhost:8380", true},
      {"LOCALHOST:8380", true},       {"[::1]:8380", true},
      {"127.0.0.1:8381", false},      {"evil.example:8380", false},
      {"127.0.0.1", false},           {"", false},
      {"127.0.0.1:8380.evil", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(host_allowed(row.host, hosts), row.allowed) << row.host;
  EXPECT_TRUE(origin_allowed("http://127.0.0.1:8380", hosts));
  // An origin needs the http scheme and an allowed host; null and empty origins are refused.
  EXPECT_FALSE(origin_allowed("https://127.0.0.1:8380", hosts));
  EXPECT_FALSE(origin_allowed("http://evil.example:8380", hosts));
  EXPECT_FALSE(origin_allowed("null", hosts));
  EXPECT_FALSE(origin_allowed("", hosts));
  const std::vector<std::string> lan = allowed_hosts("192.168.1.5", 9000);
  // A listen address that is not loopback allows only itself with its port.
  EXPECT_EQ(lan, std::vector<std::string>{"192.168.1.5:9000"});
}

// The listen address decides the hosts by the platform's one loopback rule,
// and the address the server prints is always among them.
TEST(SecurityTest, HostsFollowTheListenAddress) {
  const std::vector<std::string> local = {"127.0.0.1:8380", "localhost:8380", "[::1]:8380"};
  const struct {
    const char* listen;
    std::vector<std::string> hosts;
  } kCases[] = {
      {"127.0.0.1", local},
      {"localhost", local},
      {"::1", local},
      {"0.0.0.0", local},
      {"127.0.0.2", {"127.0.0.1:8380", "localhost:8380", "[::1]:8380", "127.0.0.2:8380"}},
      // A name that only begins like a loopback address may resolve to any
      // machine: it is not taken for this one.
      {"127.evil.com", {"127.evil.com:8380"}},
      {"1270.0.0.1", {"1270.0.0.1:8380"}},
      {"192.168.1.5", {"192.168.1.5:8380"}},
      {"fe80::1", {"[fe80::1]:8380"}},
  };
  for (const auto& row : kCases)
    EXPECT_EQ(allowed_hosts(row.listen, 8380), row.hosts) << row.listen;
}

}  // namespace
}  // namespace web
