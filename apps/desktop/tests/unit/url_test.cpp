#include "lib/toolkit/url.hpp"

#include <gtest/gtest.h>

#include "lib/toolkit/address_scope.hpp"

namespace pylo::toolkit {
namespace {

struct NormaliseCase {
  const char* input;
  const char* expected;
};

TEST(Url, NormalisesWhatTheScopeCompares) {
  const NormaliseCase cases[] = {
      {"HTTP://LocalHost:3000/api", "http://localhost:3000/api"},
      {"http://localhost:80/", "http://localhost/"},
      {"https://example.com:443", "https://example.com/"},
      {"http://localhost:03000/x", "http://localhost:3000/x"},
      {"http://h/a/./b/../c", "http://h/a/c"},
      {"http://h/a/b/..", "http://h/a/"},
      {"http://h/../../etc", "http://h/etc"},
      {"http://h/a/%2e%2E/b", "http://h/b"},
      {"http://h/a/.%2e/b", "http://h/b"},
      {"http://h/%7euser/%41", "http://h/~user/A"},
      {"http://h/a%2fb/%3f", "http://h/a%2Fb/%3F"},
      {"http://h/a b", "invalid"},
      {"http://h/ä", "http://h/%C3%A4"},
      {"http://h/p?q=%2e%2e&x=\"", "http://h/p?q=..&x=%22"},
      {"http://h/p#frag", "http://h/p#frag"},
      {"http://[::1]:3000/x", "http://[::1]:3000/x"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"pylo://auth/callback?code=1", "pylo://auth/callback?code=1"},
      {"pylo-app://localhost/index.html", "pylo-app://localhost/index.html"},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.input);
    std::string got = url ? url->to_string() : "invalid";
    EXPECT_EQ(got, c.expected) << c.input;
  }
}

TEST(Url, RefusesAmbiguousAddresses) {
  for (const char* input :
       {"", "//h/x", "http://", "http://h:99999/", "http://h:0/", "http://h:12a/", "http://h%2e/", "http://h\\@evil/",
        "http://h/\x01", "http://exämple.com/", "http://h/%zz", "http://h/%4", "http://[::1/", "1http://h/"}) {
    EXPECT_FALSE(parse_url(input).has_value()) << input;
  }
}

TEST(Url, KeepsUserInfoVisibleForCallersToRefuse) {
  auto url = parse_url("http://localhost:3000@evil.example/x");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "evil.example");
  EXPECT_EQ(url->userinfo, "localhost:3000");
}

TEST(Url, ResolvesRedirectLocations) {
  auto base = parse_url("http://h:3000/api/v1/rpc?x=1");
  ASSERT_TRUE(base);
  const NormaliseCase cases[] = {
      {"https://other/x", "https://other/x"}, {"//other:81/y", "http://other:81/y"},
      {"/root", "http://h:3000/root"},        {"next", "http://h:3000/api/v1/next"},
      {"../../up", "http://h:3000/up"},       {"?q=2", "http://h:3000/api/v1/rpc?q=2"},
      {"", "http://h:3000/api/v1/rpc?x=1"},
  };
  for (const auto& c : cases) {
    auto url = resolve_url(*base, c.input);
    ASSERT_TRUE(url) << c.input << ": " << url.error();
    EXPECT_EQ(url->to_string(), c.expected) << c.input;
  }
}

TEST(AddressPattern, GlobAndValidation) {
  EXPECT_TRUE(glob_match("http://localhost:3000/*", "http://localhost:3000/"));
  EXPECT_TRUE(glob_match("http://localhost:3000/*", "http://localhost:3000/a/b?c"));
  EXPECT_FALSE(glob_match("http://localhost:3000/*", "http://localhost:3000"));
  EXPECT_FALSE(glob_match("http://localhost:3000/*", "http://localhost:30001/"));
  EXPECT_TRUE(glob_match("a*b*c", "aXbYbZc"));
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "main2"));

  for (const char* ok : {"http://localhost:3000/*", "mailto:*", "https://*", "https://www.example.com/*"})
    EXPECT_TRUE(validate_address_pattern(ok)) << ok;
  for (const char* bad : {"*", "localhost/*", "https://Example.com/*", "https://example.com*", "http://h:80/*",
                          "https://u@h/*", "HTTP://*"})
    EXPECT_FALSE(validate_address_pattern(bad)) << bad;

  EXPECT_EQ(pattern_under("http://localhost:3000").value(), "http://localhost:3000/*");
  EXPECT_EQ(pattern_under("https://API.example.com/base/").value(), "https://api.example.com/base/*");
  EXPECT_FALSE(pattern_under("https://api.example.com/?x"));
}

}  // namespace
}  // namespace pylo::toolkit
