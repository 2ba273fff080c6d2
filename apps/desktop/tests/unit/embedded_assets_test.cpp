// The embedded files as the build generator wrote them from tests/fixtures/web-dist.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "lib/toolkit/assets.hpp"
#include "lib/toolkit/csp.hpp"

namespace pylo::generated {
extern const toolkit::AssetTable web_client_assets;
}

namespace pylo::toolkit {
namespace {

const std::filesystem::path kFixture = PYLO_FIXTURE_DIST;

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LookupCase {
  const char* request;
  const char* served;
  const char* content_type;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class LookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, ServesTheFirstMatchingFileDecompressed) {
  const auto& c = GetParam();
  EmbeddedAssets assets(generated::web_client_assets);
  auto served = assets.serve(c.request);
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(served->path, c.served);
  EXPECT_EQ(served->content_type, c.content_type);
  EXPECT_EQ(served->is_page, served->path.ends_with(".html"));
  EXPECT_EQ(std::string(served->body.begin(), served->body.end()), read(kFixture / std::string(c.served).substr(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LookupTest,
    ::testing::Values(
        LookupCase{"/", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/personen/6b1f2c3e-0000-4000-8000-000000000001", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/assets/app-AbCd1234.js", "/assets/app-AbCd1234.js", "text/javascript; charset=utf-8"},
        LookupCase{"/assets/with%20space-Zz99Yy88.js", "/assets/with space-Zz99Yy88.js",
                   "text/javascript; charset=utf-8"},
        LookupCase{"/assets/tokens-Aa11Bb22.css/", "/assets/tokens-Aa11Bb22.css", "text/css; charset=utf-8"},
        LookupCase{"/about", "/about.html", "text/html; charset=utf-8"},
        LookupCase{"/docs/", "/docs/index.html", "text/html; charset=utf-8"},
        LookupCase{"/assets/missing-00000000.js", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/%zz", "/index.html", "text/html; charset=utf-8"}));

TEST(EmbeddedAssets, HashesEveryScriptOnceAsTheBuildSawIt) {
  EmbeddedAssets assets(generated::web_client_assets);
  std::multiset<std::string> expected;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kFixture)) {
    if (entry.path().extension() != ".js") continue;
    std::string body = read(entry.path());
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
    unsigned char b64[64];
    int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
    expected.insert("'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'");
  }
  std::multiset<std::string> actual(assets.script_hashes().begin(), assets.script_hashes().end());
  EXPECT_EQ(actual, expected);
  for (auto hash : assets.script_hashes()) EXPECT_EQ(hash.size(), 53u) << hash;
  // The two chunks with identical content give the same hash twice.
  EXPECT_EQ(expected.size(), 4u);
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), 3u);
}

TEST(EmbeddedAssets, DamagedStreamIsAnErrorNotAPage) {
  static const std::uint8_t garbage[] = {1, 2, 3, 4};
  static const EmbeddedFile files[] = {{"/index.html", garbage, sizeof garbage, 10}};
  EmbeddedAssets assets(AssetTable{files, {}});
  EXPECT_FALSE(assets.serve("/"));
  EmbeddedAssets empty(AssetTable{});
  EXPECT_FALSE(empty.serve("/"));
}

TEST(EmbeddedAssets, ContentTypeFollowsTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  for (auto [path, type] :
       {Case{"/assets/mulish-latin-wght-normal-AbCd1234.woff2", "font/woff2"}, Case{"/a/B.SVG", "image/svg+xml"},
        Case{"/assets/x.mjs", "text/javascript; charset=utf-8"}, Case{"/no-extension", "application/octet-stream"},
        Case{"/dir.d/file", "application/octet-stream"}})
    EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace pylo::toolkit
