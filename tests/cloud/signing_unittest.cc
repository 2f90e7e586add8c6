/*
 * Checks the building blocks of OAuth request signing from the bottom up: percent-escaping,
 * parameter parsing, joining and ordering, URL helpers and domain matching. It goes on to Base64
 * with line breaks and HMAC-SHA1, and ends with fully signed requests. The signing tests fix the
 * credential store's clock and nonce, so base strings and signatures can be compared exactly. One
 * test checks HMAC-SHA1 against openssl run through a shell, and the PLAINTEXT test builds the GET
 * and POST forms of one request.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "cloud/db_base64.h"
#include "cloud/hmac_sha1.h"
#include "cloud/mp_oauth_credential_concrete_store.h"
#include "cloud/mp_oauth_signature_parameter.h"
#include "cloud/mp_oauth_url_request.h"
#include "cloud/mp_url_escaping.h"
#include "cloud/oauth_exception.h"
#include "support/command_output.h"

namespace cloud {
namespace {

URL url(const char* text) {
  // Dereferences without checking, so it is only used for texts that parse.
  return *URL::URLWithString(text);
}

std::string base64(const std::string& bytes) {
  // The buffer is the encoded length plus two bytes for each 72 characters. For 54 bytes that is 4
  // * 18 = 72, plus 2 = 74; for 20 bytes it is 4 * 7 = 28, plus 0. The '?' fill is trimmed to the
  // length the encoder reports.
  std::string out(4 * ((bytes.size() + 2) / 3) + 2 * (4 * ((bytes.size() + 2) / 3) / 72), '?');
  size_t length = out.size();
  EXPECT_TRUE(DBBase64EncodeData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 out.data(), &length));
  out.resize(length);
  return out;
}

TEST(EscapingTest, EscapesEveryByteButTheUnreservedOnes) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"a b", "a%20b"},
      {"&=/", "%26%3D%2F"},
      {":/?=,!$&'()*+;[]@#", "%3A%2F%3F%3D%2C%21%24%26%27%28%29%2A%2B%3B%5B%5D%40%23"},
      {"\"%<>\\^`{|}", "%22%25%3C%3E%5C%5E%60%7B%7C%7D"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"\x01\x7f", "%01%7F"},
      {"", ""},
  };
  // Each case must round-trip. Letters, digits and -._~ pass through unchanged; every other byte,
  // UTF-8 and control bytes included, becomes uppercase %XX.
  for (const auto& c : cases) {
    EXPECT_EQ(stringByAddingURIPercentEscapes(c.text), c.escaped) << "text: " << c.text;
    EXPECT_EQ(stringByReplacingPercentEscapes(c.escaped), c.text) << "text: " << c.text;
  }
  // "+" stays literal rather than becoming a space, and lowercase hex in %2b is accepted.
  EXPECT_EQ(stringByReplacingPercentEscapes("a+b%2b"), "a+b+");
  // Bad hex, a truncated escape or bytes that are not UTF-8 give nullopt rather than partial text.
  EXPECT_FALSE(stringByReplacingPercentEscapes("%zz"));
  EXPECT_FALSE(stringByReplacingPercentEscapes("%4"));
  EXPECT_FALSE(stringByReplacingPercentEscapes("%FF"));  // not UTF-8
}

TEST(ParameterTest, ParsingJoiningAndOrdering) {
  // The space before "c" is trimmed from the name. Both "c=" and "d" parse to a nullopt value, and
  // joining writes each back as "name=".
  std::vector<MPURLRequestParameter> parameters =
      MPURLRequestParameter::parametersFromString("b=2&a=%20x& c=&d");
  ASSERT_EQ(parameters.size(), 4u);
  EXPECT_EQ(parameters[0], MPURLRequestParameter("b", "2"));
  EXPECT_EQ(parameters[1], MPURLRequestParameter("a", " x"));
  EXPECT_EQ(parameters[2], MPURLRequestParameter("c", std::nullopt));
  EXPECT_EQ(parameters[3], MPURLRequestParameter("d", std::nullopt));
  EXPECT_EQ(MPURLRequestParameter::parameterStringForParameters(parameters), "b=2&a=%20x&c=&d=");
  EXPECT_TRUE(MPURLRequestParameter::parametersFromString(std::nullopt).empty());
  EXPECT_EQ(MPURLRequestParameter::parameterStringForParameters({}), "");

  // A later duplicate wins (a=3), and pairs with an empty value or an empty name are dropped.
  EXPECT_EQ(MPURLRequestParameter::parameterDictionaryFromString("a=1&b=&a=3&=4"),
            (ParameterDictionary{{"a", "3"}}));
  EXPECT_TRUE(MPURLRequestParameter::parameterDictionaryFromString(std::nullopt).empty());

  // The signing order: escaped names, then escaped values, byte by byte.
  // Non-ASCII values are where this differs from comparing the raw text:
  // "%C3%A9" sorts before "1" because "%" does.
  std::vector<MPURLRequestParameter> sorted = {{"b", "2"}, {"a", "2"},        {"a", "1"},
                                               {"B", "0"}, {"a", "\xc3\xa9"}, {"a", "~"}};
  // Escaped bytes compare by value, so "B" (0x42) sorts before "a" (0x61) and "~" (0x7E) after the
  // digits.
  std::stable_sort(sorted.begin(), sorted.end());
  EXPECT_EQ(MPURLRequestParameter::parameterStringForParameters(sorted),
            "B=0&a=%C3%A9&a=1&a=2&a=~&b=2");
  EXPECT_EQ(MPURLRequestParameter("n", "v").description().find("<MPURLRequestParameter: 0x"), 0u);
}

TEST(UrlTest, Additions) {
  // A "/" is added only when the path is empty and there is no query.
  EXPECT_EQ(absoluteNormalizedString(url("http://example.com")), "http://example.com/");
  EXPECT_EQ(absoluteNormalizedString(url("http://example.com/a")), "http://example.com/a");
  EXPECT_EQ(absoluteNormalizedString(url("http://example.com?q=1")), "http://example.com?q=1");
  // Everything from the first "?" is removed.
  EXPECT_EQ(urlByRemovingQuery(url("https://h/p?a=1?b")).absoluteString(), "https://h/p");
  EXPECT_EQ(urlByAddingParameters(url("https://h/p?z=1"), {{"a", "x y"}}).absoluteString(),
            "https://h/p?z=1&a=x%20y");
  // Only names not already in the query are added: "a" keeps 1, and "b=2" is appended.
  EXPECT_EQ(urlByAddingParameterDictionary(url("https://h/p?a=1"), {{"a", "0"}, {"b", "2"}})
                .absoluteString(),
            "https://h/p?a=1&b=2");
  EXPECT_EQ(urlByAddingParameterDictionary(url("https://h/p"), {}).absoluteString(), "https://h/p");
  // The host keeps its case and excludes the user info and the port.
  EXPECT_EQ(url("https://user@Host.example:8443/x?q#f").host(), "Host.example");
  // A missing or unknown charset falls back to UTF-8; the alias "latin1" maps to its canonical
  // name.
  EXPECT_EQ(responseEncoding(std::nullopt), "UTF-8");
  EXPECT_EQ(responseEncoding("no-such-charset"), "UTF-8");
  EXPECT_EQ(responseEncoding("latin1"), "ISO-8859-1");
}

// Cases where a plain reading of a dotted quad or a cookie domain differs
// from what the address and domain rules mean are marked.
TEST(UrlTest, IPAddressesAndDomainMatching) {
  const struct {
    const char* text;
    bool ip;
  } addresses[] = {
      {"10.0.0.1", true},  {"0.0.0.0", true},   {"10.0.0.255", true},  // 255 is an address
      {"1..2.3", false},                                               // an empty part is not 0
      {"01.2.3.4", false},                                             // no leading zeros
      {"10.0.1", false},   {"10.0.0.a", false}, {"10.0.0.256", false},
      {"1.2.3.4.", false}, {"", false},         {"99999999999.1.1.1", false},
  };
  // Valid means exactly four dot-separated decimal parts, each 0 to 255, with no empty part, no
  // leading zero and no trailing dot.
  for (const auto& a : addresses)
    EXPECT_EQ(isIPAddress(a.text), a.ip) << a.text;

  const struct {
    const char* url;
    const char* domain;
    bool match;
  } domains[] = {
      {"https://www.example.com/", "example.com", true},
      {"https://www.example.com/", ".example.com", true},
      {"https://example.com/", ".example.com", true},
      {"https://Example.COM/", "example.com", true},      // case never matters
      {"https://WWW.EXAMPLE.COM/", "example.com", true},  // also for subdomains
      {"https://badexample.com/", "example.com", false},  // not at a label boundary
      {"https://a.b.a.b/", "a.b", true},                  // a repeated suffix still matches
      {"https://example.com/", "www.example.com", false},
      {"https://10.0.0.1/", "10.0.0.1", true},
      {"https://10.0.0.1/", "0.0.1", false},
      {"https://\xc3\x89T\xc3\x89.example/", "\xc3\xa9t\xc3\xa9.example", true},  // Unicode case
      {"https://example.com/", "", false},
  };
  for (const auto& d : domains) {
    EXPECT_EQ(domainMatches(url(d.url), d.domain), d.match) << d.url << " " << d.domain;
  }
}

TEST(Base64Test, LinesAndBufferSize) {
  // RFC 4648 section 10.
  const char* const vectors[][2] = {{"", ""},
                                    {"f", "Zg=="},
                                    {"fo", "Zm8="},
                                    {"foo", "Zm9v"},
                                    {"foob", "Zm9vYg=="},
                                    {"fooba", "Zm9vYmE="},
                                    {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors)
    EXPECT_EQ(base64(v[0]), v[1]) << v[0];

  const std::string twenty(20, '\xff');
  // Twenty 0xFF bytes give six full groups (24 characters), then two bytes as three characters and
  // one "=", so 28.
  EXPECT_EQ(base64(twenty), "//////////////////////////8=");
  char small[27];
  size_t length = sizeof small;
  // A 27-byte buffer is one short, so encoding fails and length reads 27 afterwards.
  EXPECT_FALSE(DBBase64EncodeData(reinterpret_cast<const unsigned char*>(twenty.data()), 20, small,
                                  &length));
  EXPECT_EQ(length, 27u);

  // 54 bytes fill one line exactly: 72 characters and the break.
  const std::string line = base64(std::string(54, 'a'));
  ASSERT_EQ(line.size(), 74u);
  EXPECT_EQ(line.substr(72), "\r\n");
  // 100 bytes make 4 * 34 = 136 characters with one break after the first 72. The last 64
  // characters form a short final line with no break.
  const std::string longer = base64(std::string(100, 'a'));
  EXPECT_EQ(longer.size(), 136u + 2);
  EXPECT_EQ(longer.substr(72, 2), "\r\n");
  EXPECT_EQ(longer.find('\r', 74), std::string::npos);
}

std::string hex(const std::array<unsigned char, 20>& digest) {
  // The digest is rendered as lowercase hex to compare with the published vectors.
  return hex_string(digest.data(), static_cast<int>(digest.size()));
}

TEST(HmacSha1Test, Rfc2202Vectors) {
  // The vectors include an 80-byte key, longer than the 64-byte block, which HMAC hashes first,
  // and an empty key with an empty message.
  EXPECT_EQ(hex(cloud_internal::hmac_sha1(std::string(20, '\x0b'), "Hi There")),
            "b617318655057264e28bc0b6fb378c8ef146be00");
  EXPECT_EQ(hex(cloud_internal::hmac_sha1("Jefe", "what do ya want for nothing?")),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(hex(cloud_internal::hmac_sha1(
                std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112");
  EXPECT_EQ(hex(cloud_internal::hmac_sha1("", "")), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
}

// The published OAuth Core 1.0 signing example (its appendix A.5):
// the "photos" GET request, built through the credential store.
RefPtr<MPOAuthCredentialConcreteStore> photos_store() {
  // The fixed clock and nonce reproduce the example's timestamp and nonce, and the token is
  // installed as the access token.
  RefPtr<MPOAuthCredentialConcreteStore> store = MPOAuthCredentialConcreteStore::create(
      {{kMPOAuthCredentialConsumerKey, "dpx95u4j0o4d8s18"},
       {kMPOAuthCredentialConsumerSecret, "kd24iq12o263ja94"},
       {kMPOAuthSignatureMethod, "HMAC-SHA1"}});
  store->setAccessToken("nnpp935s01sl7vtp");
  store->setAccessTokenSecret("pfsferu6ol9j7j98");
  store->setClock([] { return int64_t{1191242096}; });
  store->setNonceSource([] { return std::string("kllo9940pd9333jh"); });
  return store;
}

TEST(SigningTest, HmacSha1MatchesThePublishedExample) {
  RefPtr<MPOAuthCredentialConcreteStore> store = photos_store();
  MPOAuthURLRequest request(url("http://photos.example.net/photos"),
                            {{"file", "vacation.jpg"}, {"size", "original"}});
  // The protocol parameters are appended after the request's own pairs.
  request.addParameters(store->oauthParameters());
  std::vector<MPURLRequestParameter> sorted = request.parameters();
  // The base string needs the pairs in signing order, so a sorted copy is used.
  std::stable_sort(sorted.begin(), sorted.end());
  // The base string joins the method, the escaped URL and the escaped parameter string with "&",
  // so the "=" and "&" inside the pairs appear as %3D and %26.
  const std::string base = MPOAuthSignatureParameter::signatureBaseStringUsingParameterString(
      MPURLRequestParameter::parameterStringForParameters(sorted), request);
  EXPECT_EQ(base,
            "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%"
            "3Ddpx95u4j0o4d8s18%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-"
            "SHA1%26oauth_timestamp%3D1191242096%26oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%"
            "3D1.0%26size%3Doriginal");
  EXPECT_EQ(store->signingKey(), "kd24iq12o263ja94&pfsferu6ol9j7j98");
  EXPECT_EQ(MPOAuthSignatureParameter::HMAC_SHA1SignatureForText(base, store->signingKey()),
            "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");

  // Signing sorts the pairs itself and appends oauth_signature last, escaped: "+" becomes %2B, "/"
  // becomes %2F and "=" becomes %3D.
  const URLRequest signed_request =
      request.urlRequestSignedWithSecret(store->signingKey(), *store->signatureMethod());
  EXPECT_EQ(signed_request.url,
            "http://photos.example.net/photos?file=vacation.jpg&oauth_consumer_key="
            "dpx95u4j0o4d8s18&oauth_nonce=kllo9940pd9333jh&oauth_signature_method=HMAC-SHA1&"
            "oauth_timestamp=1191242096&oauth_token=nnpp935s01sl7vtp&oauth_version=1.0&size="
            "original&oauth_signature=tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D");
  EXPECT_EQ(signed_request.HTTPMethod, "GET");
  EXPECT_TRUE(signed_request.body.empty());
}

TEST(SigningTest, HmacSha1AgreesWithOpenssl) {
  // The text carries an already escaped "é", and the key escaped "&" and space. printf '%s' keeps
  // the "%" signs in the text from being read as formats.
  const std::string text = "POST&https%3A%2F%2Fh%2Fp&a%3D%25C3%25A9";
  const std::string key = "c%26s&t%20s";
  const std::string command = "printf '%s' '" + text + "' | openssl dgst -sha1 -hmac '" + key +
                              "' -binary | openssl base64";
  std::string expected = test::command_output(command);
  // openssl base64 ends its output with a newline, which the comparison must not include.
  while (!expected.empty() && expected.back() == '\n')
    expected.pop_back();
  // 28 characters confirms the shell produced a full 20-byte digest before comparing.
  ASSERT_EQ(expected.size(), 28u) << expected;
  EXPECT_EQ(MPOAuthSignatureParameter::HMAC_SHA1SignatureForText(text, key), expected);
}

TEST(SigningTest, PlaintextSignsWithTheEscapedKeyEscapedAgain) {
  // The session's stores: consumer credentials, PLAINTEXT, no token yet.
  RefPtr<MPOAuthCredentialConcreteStore> store =
      MPOAuthCredentialConcreteStore::create({{kMPOAuthCredentialConsumerKey, "appkey"},
                                              {kMPOAuthCredentialConsumerSecret, "s&cret x"},
                                              {kMPOAuthSignatureMethod, "PLAINTEXT"}});
  store->setClock([] { return int64_t{1300000000}; });
  store->setNonceSource([] { return std::string("N"); });
  // "s&cret x" escapes to "s%26cret%20x", and the empty token secret leaves a trailing "&".
  EXPECT_EQ(store->signingKey(), "s%26cret%20x&");

  MPOAuthURLRequest request(url("https://api.example/1/metadata/sandbox/"),
                            {{"locale", "en"}, {"b", "2"}, {"a", "2"}, {"a", "1"}});
  request.addParameters(store->oauthParameters());
  // The signature is the key escaped once more: "%" becomes %25 and "&" becomes %26, giving
  // "s%2526cret%2520x%26". The pairs are sorted, so a=1 precedes a=2.
  URLRequest get = request.urlRequestSignedWithSecret(store->signingKey(), "PLAINTEXT");
  EXPECT_EQ(
      get.url,
      "https://api.example/1/metadata/sandbox/?a=1&a=2&b=2&locale=en&oauth_consumer_key=appkey&"
      "oauth_nonce=N&oauth_signature_method=PLAINTEXT&oauth_timestamp=1300000000&oauth_"
      "version=1.0&oauth_signature=s%2526cret%2520x%26");

  // A POST carries the same pairs in a form body and no query.
  request.setHTTPMethod("POST");
  URLRequest post = request.urlRequestSignedWithSecret(store->signingKey(), "PLAINTEXT");
  EXPECT_EQ(post.url, "https://api.example/1/metadata/sandbox/");
  // The body is exactly the GET query; Content-Length matches it and the type is a form encoding.
  EXPECT_EQ(post.body, get.url.substr(get.url.find('?') + 1));
  EXPECT_EQ(post.valueForHTTPHeaderField("Content-Length"), std::to_string(post.body.size()));
  EXPECT_EQ(post.valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");
  // Afterwards urlRequest() gives a request whose body matches the POST just built.
  ASSERT_TRUE(request.urlRequest());
  EXPECT_EQ(request.urlRequest()->body, post.body);
}

TEST(SigningTest, RefusesUnknownMethods) {
  MPOAuthURLRequest request(url("https://h/p"), {{"a", "1"}});
  try {
    // RSA-SHA1 is refused with this name and text.
    request.urlRequestSignedWithSecret("k&", "RSA-SHA1");
    ADD_FAILURE() << "no exception";
  } catch (const OAuthException& e) {
    EXPECT_EQ(e.name(), "Unsupported Signature Method");
    EXPECT_STREQ(e.what(),
                 "The signature method \"RSA-SHA1\" is not currently support by MPOAuthConnection");
  }
  // Signing refuses PUT, even with the PLAINTEXT method that works for GET and POST.
  request.setHTTPMethod("PUT");
  try {
    request.urlRequestSignedWithSecret("k&", "PLAINTEXT");
    ADD_FAILURE() << "no exception";
  } catch (const OAuthException& e) {
    EXPECT_EQ(e.name(), "UnhandledHTTPMethodException");
    EXPECT_STREQ(e.what(), "The requested HTTP method, PUT, is not supported");
  }
  // A request read back from a URL keeps its pairs and method.
  URLRequest plain;
  plain.url = "https://h/p?x=1&y=%20";
  plain.HTTPMethod = "POST";
  // The query is split into decoded pairs and removed from the URL; "%20" becomes a space.
  MPOAuthURLRequest read(plain);
  EXPECT_EQ(read.url().absoluteString(), "https://h/p");
  EXPECT_EQ(read.HTTPMethod(), "POST");
  EXPECT_EQ(read.parameters(), (std::vector<MPURLRequestParameter>{{"x", "1"}, {"y", " "}}));
}

}  // namespace
}  // namespace cloud
