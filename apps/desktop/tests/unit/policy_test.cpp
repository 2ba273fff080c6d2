#include <gtest/gtest.h>

#include "lib/toolkit/csp.hpp"
#include "shell/app_context.hpp"

namespace pylo {
namespace {

struct PolicyCase {
  const char* name;
  std::string actual;
  const char* expected;
};

class PolicyTextTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PolicyTextTest, IsExactlyTheConfiguredText) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Policies, PolicyTextTest,
    ::testing::Values(
        PolicyCase{"ProductionOnTheLocalApiServer", shell::production_policy("http://localhost:3000"),
                   "default-src 'self'; connect-src 'self' http://localhost:3000 ws://127.0.0.1:8787 "
                   "http://127.0.0.1:8787; img-src 'self' data: blob: https: http://localhost:3000 "
                   "http://127.0.0.1:3000; style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src "
                   "'none'; base-uri 'self'; frame-ancestors 'none'"},
        PolicyCase{"ProductionOnAnHttpsApiServer", shell::production_policy("https://api.pylo.app/"),
                   "default-src 'self'; connect-src 'self' https://api.pylo.app http://localhost:3000 "
                   "ws://127.0.0.1:8787 http://127.0.0.1:8787; img-src 'self' data: blob: https: "
                   "http://localhost:3000 http://127.0.0.1:3000; style-src 'self' 'unsafe-inline'; font-src "
                   "'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'"},
        PolicyCase{"ProductionApiBaseWithPortAndPath", shell::production_policy("https://api.example.test:8443/v2"),
                   "default-src 'self'; connect-src 'self' https://api.example.test:8443 http://localhost:3000 "
                   "ws://127.0.0.1:8787 http://127.0.0.1:8787; img-src 'self' data: blob: https: "
                   "http://localhost:3000 http://127.0.0.1:3000; style-src 'self' 'unsafe-inline'; font-src "
                   "'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'"},
        PolicyCase{"ProductionWithALocalTileStandIn",
                   shell::production_policy("http://localhost:3000", "http://localhost:3891/"),
                   "default-src 'self'; connect-src 'self' http://localhost:3000 ws://127.0.0.1:8787 "
                   "http://127.0.0.1:8787; img-src 'self' data: blob: https: http://localhost:3000 "
                   "http://127.0.0.1:3000 http://localhost:3891; style-src 'self' 'unsafe-inline'; font-src "
                   "'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'"},
        PolicyCase{"DevelopmentWithALocalTileStandIn", shell::development_policy("http://127.0.0.1:3891"),
                   "default-src 'self'; connect-src 'self' http://localhost:5174 ws://localhost:5174 "
                   "http://localhost:3000 ws://127.0.0.1:8787 http://127.0.0.1:8787; img-src 'self' data: blob: "
                   "https: http://localhost:3000 http://127.0.0.1:3000 http://127.0.0.1:3891; script-src 'self' "
                   "'unsafe-inline' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; font-src 'self' data:"},
        PolicyCase{"TileHostOnTheDevelopmentApiServerIsNotRepeated",
                   shell::production_policy("http://localhost:3000", "http://localhost:3000"),
                   "default-src 'self'; connect-src 'self' http://localhost:3000 ws://127.0.0.1:8787 "
                   "http://127.0.0.1:8787; img-src 'self' data: blob: https: http://localhost:3000 "
                   "http://127.0.0.1:3000; style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src "
                   "'none'; base-uri 'self'; frame-ancestors 'none'"},
        PolicyCase{"Development", shell::development_policy(),
                   "default-src 'self'; connect-src 'self' http://localhost:5174 ws://localhost:5174 "
                   "http://localhost:3000 ws://127.0.0.1:8787 http://127.0.0.1:8787; img-src 'self' data: blob: "
                   "https: http://localhost:3000 http://127.0.0.1:3000; script-src 'self' 'unsafe-inline' "
                   "'unsafe-eval'; style-src 'self' 'unsafe-inline'; font-src 'self' data:"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScriptSrcCase {
  const char* name;
  const char* policy;
  std::vector<std::string_view> hashes;
  const char* served;
};

class ServedScriptSrcTest : public ::testing::TestWithParam<ScriptSrcCase> {};

TEST_P(ServedScriptSrcTest, PutsSelfFirstThenOneHashPerScript) {
  const auto& c = GetParam();
  EXPECT_EQ(toolkit::policy_with_script_hashes(c.policy, c.hashes), c.served);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, ServedScriptSrcTest,
    ::testing::Values(ScriptSrcCase{"AddedAtTheEnd",
                                    "default-src 'self'; object-src 'none'",
                                    {"'sha256-a'", "'sha256-b'"},
                                    "default-src 'self'; object-src 'none'; script-src 'self' 'sha256-a' 'sha256-b'"},
                      ScriptSrcCase{"NoScripts", "default-src 'self'", {}, "default-src 'self'; script-src 'self'"},
                      ScriptSrcCase{"TwinScriptsKeepBothEntries",
                                    "default-src 'self'",
                                    {"'sha256-a'", "'sha256-a'"},
                                    "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-a'"},
                      ScriptSrcCase{"ExistingDirectiveGetsSelfFirst",
                                    "script-src 'unsafe-inline'; img-src data:",
                                    {"'sha256-a'"},
                                    "script-src 'self' 'unsafe-inline' 'sha256-a'; img-src data:"},
                      ScriptSrcCase{"LooseSpacingIsNormalised",
                                    "  default-src   'self' ;; img-src data:  ",
                                    {},
                                    "default-src 'self'; img-src data:; script-src 'self'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pylo
