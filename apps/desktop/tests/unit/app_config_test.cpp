/*
 * Checks what the program is set up from: its configuration, the context built from it and the
 * embedded files, version and address parsing, the directories it uses and its icons. The parsers,
 * directories and drawn icon run as parameterised tests, where a case struct holds input and
 * expected result and a PrintTo overload gives the struct cases readable names in failures. The
 * context test needs the embedded web client linked in, and the last test reads the icon files
 * from PYLO_ICONS_DIR.
 */
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "lib/toolkit/app_paths.hpp"
#include "lib/toolkit/default_icon.hpp"
#include "shell/app_context.hpp"
#include "test_settings.hpp"

namespace pylo::generated {
// Needs extern because a const at namespace scope is otherwise local to its own source file.
extern const toolkit::AssetTable web_client_assets;
}

namespace pylo {
namespace {

using toolkit::SemVer;

TEST(AppConfig, HoldsTheProgramsIdentityWindowAndSettings) {
  auto c = shell::app_config(testing::test_program_settings());
  EXPECT_EQ(c.product_name, "Pylo");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_TRUE(c.identifier.ends_with(".desktop"));
  // An assertion that ends the test, as front() below is undefined on an empty list.
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Pylo");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.size, (toolkit::Size{1280, 800}));
  EXPECT_EQ(w.min_size, (toolkit::Size{960, 600}));
  EXPECT_TRUE(w.resizable && w.visible && w.focus);
  EXPECT_TRUE(c.security.add_script_hashes);
  // The address stays in the configuration although the test settings turn the development server
  // off.
  EXPECT_EQ(c.dev_url, "http://localhost:5174/");
  EXPECT_EQ(c.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                      "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(c.plugins, toolkit::Json::parse(R"({"deep-link": {"desktop": {"schemes": ["pylo"]}}})"));
}

TEST(AppContext, BuildsFromTheConfigurationAndTheEmbeddedFiles) {
  auto built = shell::build_context(testing::test_program_settings(), generated::web_client_assets);
  ASSERT_TRUE(built) << built.error();
  // The first star unwraps the result, the second follows the pointer it holds.
  const auto& ctx = **built;
  EXPECT_EQ(ctx.package.name, "Pylo");
  EXPECT_EQ(ctx.package.version, (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(ctx.package.description, "Pylo Desktop");
  EXPECT_EQ(ctx.package.package_name, "pylo-desktop");
  EXPECT_TRUE(ctx.package.authors.empty());
  EXPECT_FALSE(ctx.dev_server);
  EXPECT_EQ(ctx.page_url("index.html"), "pylo-app://localhost/index.html");
  // The served policy is the configured one plus script-src with every script's hash.
  auto policy = ctx.page_policy();
  ASSERT_TRUE(policy.starts_with(ctx.config.security.csp + "; script-src 'self' ")) << policy;
  std::size_t hashes = 0;
  // Searching on from at + 1 steps past the match just counted. The count must equal the number of
  // embedded script hashes, so a script left out of the policy shows up here.
  for (auto at = policy.find("'sha256-"); at != std::string::npos; at = policy.find("'sha256-", at + 1)) ++hashes;
  EXPECT_EQ(hashes, ctx.assets.script_hashes().size());
}

// An empty parsed value means the text must be refused.
struct SemVerCase {
  const char* text;
  std::optional<SemVer> parsed;
};

// GoogleTest finds this overload through the argument's namespace; without it a failure would show
// the struct as raw bytes.
void PrintTo(const SemVerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SemVerTest : public ::testing::TestWithParam<SemVerCase> {};

TEST_P(SemVerTest, ParsesOnlyWellFormedVersions) {
  auto parsed = toolkit::parse_semver(GetParam().text);
  if (!GetParam().parsed) {
    EXPECT_FALSE(parsed) << GetParam().text;
    return;
  }
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, *GetParam().parsed);
}

// Refused are too few or too many parts, a leading zero, a letter, an empty pre-release and a
// number too large for 64 bits. The accepted long form splits at the first - and the + into "rc.1"
// and "build.5".
INSTANTIATE_TEST_SUITE_P(Versions, SemVerTest,
                         ::testing::Values(SemVerCase{"0.1.0", SemVer{0, 1, 0, "", ""}},
                                           SemVerCase{"10.20.30-rc.1+build.5", SemVer{10, 20, 30, "rc.1", "build.5"}},
                                           SemVerCase{"1.2", std::nullopt}, SemVerCase{"1.2.3.4", std::nullopt},
                                           SemVerCase{"01.2.3", std::nullopt}, SemVerCase{"1.2.x", std::nullopt},
                                           SemVerCase{"1.2.3-", std::nullopt}, SemVerCase{"", std::nullopt},
                                           SemVerCase{"99999999999999999999.0.0", std::nullopt}));

struct UrlCase {
  const char* text;
  const char* normalised;  // nullptr: refused
  // -1 when the address names no port; not compared for refused addresses.
  int port;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DevUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DevUrlTest, ParsesAbsoluteHttpAddresses) {
  auto parsed = toolkit::parse_absolute_url(GetParam().text);
  if (GetParam().normalised == nullptr) {
    EXPECT_FALSE(parsed) << GetParam().text;
    return;
  }
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->text, GetParam().normalised);
  EXPECT_EQ(parsed->port, GetParam().port);
}

// An address without a path gains a final slash, so both spellings of the development address end
// up equal. An address without a scheme, or with one other than http or https, is refused.
INSTANTIATE_TEST_SUITE_P(Addresses, DevUrlTest,
                         ::testing::Values(UrlCase{"http://localhost:5174/", "http://localhost:5174/", 5174},
                                           UrlCase{"http://localhost:5174", "http://localhost:5174/", 5174},
                                           UrlCase{"https://example.test/app", "https://example.test/app", -1},
                                           UrlCase{"http://[not an address", nullptr, 0},
                                           UrlCase{"localhost:5174", nullptr, 0}, UrlCase{"file:///tmp/x", nullptr, 0},
                                           UrlCase{"index.html", nullptr, 0}));

// The inputs are, in order, the XDG data and cache directories, the home directory, the program's
// own directory and the system's share directory.
struct PathsCase {
  const char* name;
  toolkit::PathInputs in;
  const char* data_dir;
  const char* cache_dir;
};

void PrintTo(const PathsCase& c, std::ostream* os) { *os << c.name; }

class AppPathsTest : public ::testing::TestWithParam<PathsCase> {};

// Data and cache directories end in the identifier, while the resource directory ends in the
// package name.
TEST_P(AppPathsTest, NamesTheDirectoriesByTheIdentifier) {
  auto paths = toolkit::resolve_app_paths("app.pylo.desktop", "pylo-desktop", GetParam().in);
  EXPECT_EQ(paths.data_dir, GetParam().data_dir);
  EXPECT_EQ(paths.cache_dir, GetParam().cache_dir);
  EXPECT_EQ(paths.resource_dir, "/usr/share/pylo-desktop");
}

// A relative or empty XDG value counts as unset, so the paths fall back to those under the home
// directory. The case names become part of the test names, so they hold letters alone.
INSTANTIATE_TEST_SUITE_P(Xdg, AppPathsTest,
                         ::testing::Values(PathsCase{"XdgSet",
                                                     {"/x/data", "/x/cache", "/home/u", "/opt/none", "/usr/share"},
                                                     "/x/data/app.pylo.desktop",
                                                     "/x/cache/app.pylo.desktop"},
                                           PathsCase{"XdgUnset",
                                                     {std::nullopt, std::nullopt, "/home/u", "/opt/none", "/usr/share"},
                                                     "/home/u/.local/share/app.pylo.desktop",
                                                     "/home/u/.cache/app.pylo.desktop"},
                                           PathsCase{"RelativeOrEmptyXdgIgnored",
                                                     {"rel/data", "", "/home/u", "/opt/none", "/usr/share"},
                                                     "/home/u/.local/share/app.pylo.desktop",
                                                     "/home/u/.cache/app.pylo.desktop"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The resources folder must really exist beside the program to be preferred over the one under
// /usr/share.
TEST(AppPaths, ResourcesNextToTheProgramWin) {
  auto dir = std::filesystem::temp_directory_path() / "pylo-paths-test";
  std::filesystem::create_directories(dir / "resources");
  auto paths = toolkit::resolve_app_paths("app.pylo.desktop", "pylo-desktop",
                                          {"/x/data", "/x/cache", "/home/u", dir, "/usr/share"});
  EXPECT_EQ(paths.resource_dir, dir / "resources");
  std::filesystem::remove_all(dir);
}

class DefaultIconTest : public ::testing::TestWithParam<int> {};

TEST_P(DefaultIconTest, IsAnOpaqueLightInitialOnADarkSquareWithADarkerOutline) {
  int size = GetParam();
  auto icon = toolkit::draw_default_icon(size);
  ASSERT_EQ(icon.width, size);
  ASSERT_EQ(icon.height, size);
  // Four bytes a pixel: size 32 gives 4096 bytes, size 128 gives 65536.
  ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size) * size * 4);
  // Takes positions as fractions, so the same probes fit both sizes. At size 32, (0.37, 0.70)
  // becomes column 11, row 22, and its bytes start at (22 * 32 + 11) * 4 = 2860.
  auto px = [&](double fx, double fy) {
    auto x = static_cast<int>(fx * size), y = static_cast<int>(fy * size);
    const auto* p = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Starts at 3 and steps by 4 to visit the alpha bytes alone.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
  EXPECT_EQ(px(0.02, 0.02), (std::array<int, 3>{24, 26, 32}));     // background
  EXPECT_EQ(px(0.37, 0.70), (std::array<int, 3>{245, 248, 254}));  // the stem
  EXPECT_EQ(px(0.50, 0.39), (std::array<int, 3>{24, 26, 32}));     // inside the bowl
  std::set<std::array<int, 3>> colours;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4)
    colours.insert({icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2]});
  // Background, letter and outline account for three colours, so a fourth must come from blending
  // at an edge.
  EXPECT_GT(colours.size(), 3u);  // anti-aliased edges
  EXPECT_TRUE(std::ranges::any_of(colours, [](const auto& c) { return c[0] < 24 && c[2] < 32; }));  // outline
}

INSTANTIATE_TEST_SUITE_P(Sizes, DefaultIconTest, ::testing::Values(32, 128));

TEST(BundleIcons, AreTheFiveFilesWithTheirSizes) {
  const std::filesystem::path dir = PYLO_ICONS_DIR;
  struct Png {
    const char* file;
    unsigned size;
  };
  // The @2x file is drawn at double scale, so its real width and height are 256.
  for (auto [file, size] : {Png{"32x32.png", 32}, Png{"128x128.png", 128}, Png{"128x128@2x.png", 256}}) {
    std::ifstream in(dir / file, std::ios::binary);
    // A PNG holds its width in bytes 16 to 19 and its height in bytes 20 to 23, so 24 bytes are
    // enough. Zeroed first, so a file that cannot be read fails the signature check below.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG") << file;
    // The numbers are stored with the high byte first: 256 is 0, 0, 1, 0, and the 1 in header[18]
    // shifted by 8 gives 256.
    unsigned w = header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
    unsigned h = header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
    EXPECT_EQ(w, size) << file;
    EXPECT_EQ(h, size) << file;
  }
  // file_size throws for a missing file, which fails the test as well.
  for (const char* file : {"icon.icns", "icon.ico"}) EXPECT_GT(std::filesystem::file_size(dir / file), 0u) << file;
}

}  // namespace
}  // namespace pylo
