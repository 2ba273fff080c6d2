// The shell's LinkedIn requests over real HTTPS on loopback, against the fake LinkedIn site:
// statuses, bodies, charsets, redirects across hosts and the download's answers.
#include <gtest/gtest.h>

#include "linkedin_site_process.hpp"
#include "shell/linkedin_http.hpp"

namespace pylo::shell {
namespace {

using toolkit::Json;

// Runs the shell's voyager and download requests against one fake site process shared by the whole
// suite. Setup starts the process, points this process's proxy variables at it and builds a site
// description that carries its certificate, so the `.test` hosts can be reached only after that.
// The tests choose an answer through the query of the path, or ask the echo path to send back the
// headers it received, and then check the JSON the shell made of it. The site description and
// credentials are shared, so a test that needs different ones works on its own copy.
class LinkedinHttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process has to be up first, because its proxy port and certificate are known only once
    // it has reported them.
    fake_ = std::make_unique<testing::LinkedinSiteProcess>();
    fake_->export_proxy();
    site_ = LinkedinSite{"https://www.linkedin.test", "linkedin.test", {"licdn.test"}, fake_->certificate(), {}};
  }
  // Destroying the process object closes the child's stdin and waits up to a second for it to end
  // before killing it.
  static void TearDownTestSuite() { fake_.reset(); }

  static Json fetch(const std::string& path) { return linkedin_voyager_get(site_, path, credentials_); }

  static inline std::unique_ptr<testing::LinkedinSiteProcess> fake_;
  static inline LinkedinSite site_;
  // The token is the JSESSIONID value without the quotes it has in the cookie.
  static inline LinkedinCredentials credentials_{"li_at=AQE; JSESSIONID=\"ajax:7\"", "ajax:7"};
};

// The path tells the site what to answer; the other fields are what the shell must make of it. A
// null `body` means the text did not parse as JSON.
struct AnswerCase {
  const char* name;
  const char* path;
  int status;
  bool ok;
  Json body;
  std::string text;
};

TEST_F(LinkedinHttpTest, FetchAnswersStatusParsedBodyAndText) {
  // The 399 and 400 rows pin the edge of `ok`. In the latin1 row the bytes 22 e9 80 22 must come
  // out as "é€" in UTF-8: 80 is the euro sign only in windows-1252, so the iso-8859-1 label has to
  // be read as that charset.
  const AnswerCase cases[] = {
      {"399 is ok", "/voyager/api/test/answer?status=399&text=%7B%22a%22%3A1%7D", 399, true, {{"a", 1}}, "{\"a\":1}"},
      {"400 is not", "/voyager/api/test/answer?status=400&text=%5B1%5D", 400, false, {1}, "[1]"},
      {"429 keeps its body", "/voyager/api/test/answer?status=429&text=slow%20down", 429, false, nullptr, "slow down"},
      {"not JSON", "/voyager/api/test/answer?type=text%2Fhtml&text=%3Chtml%3E", 200, true, nullptr, "<html>"},
      {"empty", "/voyager/api/test/answer?status=204", 204, true, nullptr, ""},
      {"latin1 label", "/voyager/api/test/answer?type=application%2Fjson%3B%20charset%3Diso-8859-1&hex=22e98022", 200,
       true, "\xC3\xA9\xE2\x82\xAC", "\"\xC3\xA9\xE2\x82\xAC\""},
      {"slow answer", "/voyager/api/test/answer?delay=1500&text=%7B%7D", 200, true, Json::object(), "{}"},
  };
  for (const auto& c : cases) {
    auto answer = fetch(c.path);
    EXPECT_EQ(answer["status"], c.status) << c.name << answer;
    EXPECT_EQ(answer["ok"], c.ok) << c.name;
    EXPECT_EQ(answer["body"], c.body) << c.name;
    EXPECT_EQ(answer["text"], c.text) << c.name;
  }
}

TEST_F(LinkedinHttpTest, FetchKeepsTheFirst400CharactersOfALongAnswer) {
  // The site sends é 1000 times, which is 2000 bytes. The limit counts characters, so 800 bytes
  // stay and no é is cut in half.
  auto answer = fetch("/voyager/api/test/answer?type=text%2Fplain&text=%C3%A9&repeat=1000");
  std::string text = answer["text"];
  EXPECT_EQ(text.size(), 800u);  // 400 two-byte characters
  EXPECT_TRUE(answer["body"].is_null());
}

TEST_F(LinkedinHttpTest, CookiesAndCsrfFollowOnlyLinkedinAddressesAcrossRedirects) {
  struct Case {
    const char* name;
    std::string path;
    const char* host;
    // Whether the cookie and the token must reach the host that finally answers.
    bool session;
  };
  // The two redirect rows show that the headers are decided for each hop: they are dropped on
  // leaving LinkedIn's domain and added on arriving there, even when the first address was
  // elsewhere.
  const Case cases[] = {
      {"own path", "/voyager/api/test/echo", "www.linkedin.test", true},
      {"bare domain", "https://linkedin.test/echo", "linkedin.test", true},
      {"other site", "https://elsewhere.test/echo", "elsewhere.test", false},
      {"redirect away", "/voyager/api/test/redirect?to=https%3A%2F%2Felsewhere.test%2Fecho", "elsewhere.test", false},
      {"redirect back", "https://elsewhere.test/redirect?to=https%3A%2F%2Fwww.linkedin.test%2Fecho",
       "www.linkedin.test", true},
      {"path without slash", "x.evil.test/echo", "", false},
  };
  for (const auto& c : cases) {
    auto answer = fetch(c.path);
    // An empty host marks a request that must fail. The path is joined to the origin without a
    // slash, which yields a host the site does not serve.
    if (std::string(c.host).empty()) {
      EXPECT_EQ(answer["code"], "network") << c.name << answer;  // "https://www.linkedin.testx.evil.test/..."
      continue;
    }
    const Json& headers = answer["body"]["headers"];
    EXPECT_EQ(answer["body"]["host"], c.host) << c.name;
    EXPECT_EQ(headers.contains("cookie"), c.session) << c.name << headers;
    EXPECT_EQ(headers.contains("csrf-token"), c.session) << c.name << headers;
    if (c.session) {
      EXPECT_EQ(headers["cookie"], credentials_.cookie_header);
      EXPECT_EQ(headers["csrf-token"], "ajax:7");
    }
    // Unlike the session headers, these two go to every host, foreign ones included.
    EXPECT_EQ(headers["x-li-lang"], "en_US") << c.name;
    EXPECT_EQ(headers["user-agent"], std::string(LINKEDIN_USER_AGENT)) << c.name;
  }
  // The LinkedIn headers in their order.
  auto order = fetch("/voyager/api/test/echo")["body"]["order"];
  // `host` and `accept-encoding` are left out, so only the order of the remaining headers is
  // pinned.
  std::vector<std::string> ours;
  for (const auto& name : order)
    if (name != "host" && name != "accept-encoding") ours.push_back(name);
  EXPECT_EQ(ours, (std::vector<std::string>{"accept", "cookie", "csrf-token", "x-restli-protocol-version", "x-li-lang",
                                            "user-agent"}));
  // An empty token is still sent.
  auto empty = linkedin_voyager_get(site_, "/voyager/api/test/echo", {"li_at=AQE", ""});
  // A header that was not sent would read as null here and fail, so this tells an empty token from
  // a missing one.
  EXPECT_EQ(empty["body"]["headers"]["csrf-token"], "");
}

TEST_F(LinkedinHttpTest, FetchReportsAFailedRequestAsNetwork) {
  // A copy, so that the other tests keep the shared site's origin.
  LinkedinSite closed = site_;
  closed.origin = "https://unknown-host.test";  // the proxy refuses the tunnel
  auto answer = linkedin_voyager_get(closed, "/voyager/api/me", credentials_);
  EXPECT_EQ(answer["ok"], false);
  // No HTTP answer arrived, hence status 0; `code` is what sets this apart from a refusal by the
  // site.
  EXPECT_EQ(answer["status"], 0);
  EXPECT_EQ(answer["code"], "network");
  EXPECT_FALSE(answer["message"].get<std::string>().empty());
}

TEST_F(LinkedinHttpTest, DownloadAnswersBase64OrTheFailedStatus) {
  auto image = linkedin_download_get(site_, "https://media.licdn.test/dms/image/ACoAAB2/photo-100.png", "li_at=AQE");
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ((*image)["ok"], true);
  EXPECT_EQ((*image)["status"], 200);
  EXPECT_EQ((*image)["contentType"], "image/png");
  EXPECT_TRUE((*image)["base64"].get<std::string>().starts_with("iVBORw0KGgo"));

  // The whole object is compared, so a failed status must not bring a content type or data along.
  // It is still a value and not an error.
  EXPECT_EQ(*linkedin_download_get(site_, "https://media.licdn.test/dms/image/nobody/photo-1.png", ""),
            Json({{"ok", false}, {"status", 404}}));

  // Without a usable content type the answer falls back to image/jpeg: once for the type `none`,
  // once for a type containing a non-ASCII letter.
  const std::pair<const char*, Json> types[] = {
      {"https://media.licdn.test/test/answer?type=none&hex=ffd8", "image/jpeg"},
      {"https://media.licdn.test/test/answer?type=image%2Fp%C3%A9ng&hex=ffd8", "image/jpeg"},
  };
  for (const auto& [url, type] : types) {
    auto answer = linkedin_download_get(site_, url, "");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["contentType"], type) << url;
    // The bytes ff d8 are the bit groups 63, 61 and 32, which base64 writes as "/9g" plus one
    // padding sign.
    EXPECT_EQ((*answer)["base64"], "/9g=") << url;
  }

  // The cookie goes to image hosts but not elsewhere, also after a redirect.
  auto to_media = linkedin_download_get(site_, "https://media.licdn.test/test/echo", "li_at=AQE");
  auto to_other = linkedin_download_get(site_, "https://elsewhere.test/redirect?to=https%3A%2F%2Felsewhere.test%2Fecho",
                                        "li_at=AQE");
  ASSERT_TRUE(to_media && to_other);
  // A download carries its body only as base64, so the echoed JSON must be decoded before its
  // headers can be read.
  auto decode_headers = [](const Json& answer) {
    std::string b64 = answer["base64"], raw;
    static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // `bits` is the number of bits held beyond a full byte, so it starts at -8 and a byte is ready
    // once it reaches 0. For "/9g=": after "/" it is -2, after "9" it is 4 and ff comes out, after
    // "g" it is 2 and d8 comes out. Older bits stay in `val`, and the mask removes them.
    int val = 0, bits = -8;
    for (char ch : b64) {
      if (ch == '=') break;
      val = (val << 6) + static_cast<int>(abc.find(ch));
      bits += 6;
      if (bits >= 0) {
        raw += static_cast<char>((val >> bits) & 0xFF);
        bits -= 8;
      }
    }
    return Json::parse(raw)["headers"];
  };
  EXPECT_EQ(decode_headers(*to_media)["cookie"], "li_at=AQE");
  EXPECT_FALSE(decode_headers(*to_other).contains("cookie"));

  auto failed = linkedin_download_get(site_, "https://unknown-host.test/a.png", "");
  // A request that gets no answer is an error here, where the voyager call returns an object with
  // the code "network".
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace pylo::shell
