// The pure rules of the LinkedIn commands: the signed-in address test, where the session's
// cookies may go, the answer text's decoding and cut, Base64, the image type and request ids.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/linkedin_bridge_call.hpp"
#include "shell/linkedin_http.hpp"
#include "shell/linkedin_site.hpp"
#include "shell/linkedin_text.hpp"

namespace pylo::shell {
namespace {

struct UrlCase {
  const char* url;
  bool looks_logged_in;
};

TEST(LinkedinUrlLooksLoggedIn, JudgesTheAddressAlone) {
  const UrlCase cases[] = {
      {"https://www.linkedin.com/feed/", true},
      {"HTTPS://WWW.LINKEDIN.COM/FEED/", true},  // lower-cased first
      {"https://www.linkedin.com/mynetwork/invite-connect/connections/", true},
      {"https://www.linkedin.com/in/someone/", true},
      {"https://www.linkedin.com/jobsearch", true},  // "/jobs" as a substring
      {"https://www.linkedin.com?x=/feed", true},    // domain followed by "?"
      {"https://www.linkedin.com/voyager/api/me", true},
      {"https://www.linkedin.com/in/someone/?session_redirect=x", false},  // the negative list wins
      {"https://www.linkedin.com/login", false},
      {"https://www.linkedin.com/checkpoint/challenge/x?feed", false},
      {"https://www.linkedin.com/uas/authenticate/feed", false},
      {"https://www.linkedin.com/authwall?trk=/feed", false},
      {"https://www.linkedin.com/company/acme/", false},  // no marker
      {"https://www.linkedin.com", false},                // domain only at the very end
      {"https://example.com/feed/", false},
      {"https://linkedin.com.evil.example/feed/", false},  // no "/" or "?" right after the domain
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(linkedin_url_looks_logged_in(c.url, "linkedin.com"), c.looks_logged_in) << c.url;
}

struct AddressCase {
  const char* url;
  bool linkedin;
  bool image;
};

TEST(LinkedinAddress, SessionGoesOnlyToLinkedinAndItsImageHosts) {
  LinkedinSite site{"https://www.linkedin.com", "linkedin.com", {"licdn.com"}, {}, {}};
  const AddressCase cases[] = {
      {"https://www.linkedin.com/voyager/api/me", true, true},
      {"https://linkedin.com/x", true, true},
      {"https://WWW.LinkedIn.com/x", true, true},
      {"https://www.linkedin.com:8443/x", true, true},
      {"http://www.linkedin.com/x", false, false},  // not the secure scheme
      {"https://evillinkedin.com/x", false, false},
      {"https://www.linkedin.com.evil.example/x", false, false},
      {"https://user@www.linkedin.com/x", false, false},
      {"https://www.linkedin.com@evil.example/x", false, false},
      {"https://media.licdn.com/dms/image/a.jpg", false, true},
      {"https://licdn.com/a.jpg", false, true},
      {"https://media.licdn.com.evil.example/a.jpg", false, false},
      {"not an address", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_linkedin_address(site, c.url), c.linkedin) << c.url;
    EXPECT_EQ(is_linkedin_image_address(site, c.url), c.image) << c.url;
  }
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> body;
  std::optional<std::string> content_type;
  std::string text;
};

TEST(LinkedinDecodeBody, UsesTheWhatwgEncodingOfTheCharsetLabel) {
  const DecodeCase cases[] = {
      {"no header is UTF-8", bytes("caf\xC3\xA9"), std::nullopt, "caf\xC3\xA9"},
      {"iso-8859-1 is windows-1252", bytes("caf\xE9 \x80"), "application/json; charset=iso-8859-1",
       "caf\xC3\xA9 \xE2\x82\xAC"},
      {"quoted, upper-case label", bytes("\xE9"), "text/plain; Charset=\"Latin1\"", "\xC3\xA9"},
      {"unknown label is UTF-8", bytes("caf\xC3\xA9"), "text/plain; charset=klingon", "caf\xC3\xA9"},
      {"malformed UTF-8 becomes U+FFFD",
       bytes("a\xFF"
             "b\xE2\x82"),
       "text/plain; charset=utf-8",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"a BOM is kept", bytes("\xEF\xBB\xBFx"), std::nullopt, "\xEF\xBB\xBFx"},
      {"utf-16 is little endian", {'h', 0, 0xE9, 0}, "text/plain; charset=utf-16", "h\xC3\xA9"},
      {"utf-16be", {0, 'h', 0xD8, 0x3D, 0xDE, 0x00}, "text/plain; charset=utf-16be", "h\xF0\x9F\x98\x80"},
      {"koi8-r through iconv", bytes("\xC1"), "text/plain; charset=koi8-r", "\xD0\xB0"},
      {"shift_jis", bytes("\x82\xA0"), "text/plain; charset=shift_jis", "\xE3\x81\x82"},
      {"replacement encoding", bytes("abc"), "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body(c.body, c.content_type), c.text) << c.name;
}

TEST(LinkedinFirstChars, CountsCharactersNotBytes) {
  std::string long_text;
  for (int i = 0; i < 1000; ++i) long_text += "\xC3\xA9";  // "é", two bytes each
  std::string cut = first_chars(long_text, 400);
  EXPECT_EQ(cut.size(), 800u);
  EXPECT_EQ(first_chars("ab\xF0\x9F\x98\x80"
                        "cd",
                        3),
            "ab\xF0\x9F\x98\x80");
  EXPECT_EQ(first_chars("short", 400), "short");
  EXPECT_EQ(first_chars("", 400), "");
}

TEST(LinkedinBase64, IsPaddedStandardBase64) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                                                       {"foo", "Zm9v"}, {"\xFF\xFE", "//4="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(bytes(in)), out) << in;
}

TEST(LinkedinImageContentType, KeepsOnlyVisibleAsciiValues) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "image/jpeg"},
      {"image/png", "image/png"},
      {"", ""},
      {"image/png; q=\"a\tb\"", "image/png; q=\"a\tb\""},
      {"image/p\xE9ng", "image/jpeg"},
      {"image/png\x01", "image/jpeg"},
  };
  for (const auto& [header, type] : cases) EXPECT_EQ(image_content_type(header), type) << header.value_or("(none)");
}

TEST(LinkedinRequestId, IsRAndTheNanosecondsSinceTheEpoch) {
  using namespace std::chrono;
  EXPECT_EQ(make_request_id(system_clock::time_point(nanoseconds(1734400000123456789))), "r1734400000123456789");
  EXPECT_EQ(make_request_id(system_clock::time_point(nanoseconds(-5))), "r0");
  std::string now = make_request_id();
  ASSERT_GT(now.size(), 1u);
  EXPECT_EQ(now[0], 'r');
  EXPECT_EQ(now.find_first_not_of("0123456789", 1), std::string::npos) << now;
}

TEST(LinkedinCredentials, TakeEveryCookieInOrderAndTheUnquotedCsrfToken) {
  using toolkit::Cookie;
  auto c = [](const char* name, const char* value) {
    return Cookie{name, value, ".linkedin.com", "/", true, false, {}};
  };
  EXPECT_EQ(credentials_from_cookies({c("bcookie", "\"v=2\""), c("JSESSIONID", "x")}), std::nullopt);  // no li_at
  auto signed_in =
      credentials_from_cookies({c("bcookie", "\"v=2&a\""), c("li_at", "AQE"), c("JSESSIONID", "\"ajax:1\"")});
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->cookie_header, "bcookie=\"v=2&a\"; li_at=AQE; JSESSIONID=\"ajax:1\"");
  EXPECT_EQ(signed_in->csrf_token, "ajax:1");
  auto without_csrf = credentials_from_cookies({c("li_at", "AQE")});
  ASSERT_TRUE(without_csrf);
  EXPECT_EQ(without_csrf->csrf_token, "");
  EXPECT_EQ(credentials_from_cookies({c("li_at", "A"), c("JSESSIONID", "\"one\""), c("JSESSIONID", "two")})->csrf_token,
            "two");
}

TEST(LinkedinCallScript, CarriesItsArgumentsAsLiteralsAndEvaluatesToTrue) {
  std::string script = linkedin_call_script("fetch", {{"path", "/voyager/api/me\u2028'</script>"}}, "r42");
  EXPECT_NE(script.find("var op = \"fetch\";"), std::string::npos) << script;
  EXPECT_NE(script.find("var id = \"r42\";"), std::string::npos) << script;
  EXPECT_NE(script.find("\\u2028"), std::string::npos) << script;  // ASCII only
  EXPECT_TRUE(script.ends_with("\ntrue"));
  EXPECT_NE(linkedin_call_script("ping", nullptr, "r1").find("var args = null;"), std::string::npos);
}

}  // namespace
}  // namespace pylo::shell
