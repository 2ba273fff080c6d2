#include "shell/permission_tables.hpp"

#include <gtest/gtest.h>

#include "lib/toolkit/facility_commands.hpp"

namespace pylo::shell {
namespace {

using toolkit::PermissionTable;

const PermissionSettings kSettings{"https://api.pylo.test/pylo", "linkedin.test", false};

PermissionTable table(const PermissionSettings& settings = kSettings) {
  auto resolved = build_permission_table(settings);
  EXPECT_TRUE(resolved) << resolved.error();
  return *resolved;
}

enum Page { kOwn, kLinkedinWww, kLinkedinBare, kLinkedinHttp, kOtherSite, kLookAlike, kUserInfo, kDevServer };
const char* page_url(Page page) {
  switch (page) {
    case kOwn:
      return "pylo-app://localhost/index.html";
    case kLinkedinWww:
      return "https://www.linkedin.test/mynetwork/";
    case kLinkedinBare:
      return "https://linkedin.test/feed";
    case kLinkedinHttp:
      return "http://www.linkedin.test/feed";
    case kOtherSite:
      return "https://example.com/";
    case kLookAlike:
      return "https://www.linkedin.test.example.com/";
    case kUserInfo:
      return "https://www.linkedin.test@example.com/";
    case kDevServer:
      return "http://localhost:5174/";
  }
  return "";
}

bool allowed(const PermissionTable& t, std::string_view command, const char* window, Page page) {
  return t.check(std::string(command), window, page_url(page)).has_value();
}

TEST(PermissionTables, NativeCommandMatrix) {
  auto t = table();
  const Page pages[] = {kOwn,       kLinkedinWww, kLinkedinBare, kLinkedinHttp,
                        kOtherSite, kLookAlike,   kUserInfo,     kDevServer};
  for (auto command : kNativeCommands) {
    bool report = command == "linkedin_report_result";
    for (Page page : pages) {
      bool from_linkedin_site = page == kLinkedinWww || page == kLinkedinBare;
      EXPECT_EQ(allowed(t, command, "main", page), !report && page == kOwn) << command << " main " << page_url(page);
      EXPECT_EQ(allowed(t, command, "linkedin", page), report && (page == kOwn || from_linkedin_site))
          << command << " linkedin " << page_url(page);
      EXPECT_FALSE(allowed(t, command, "other", page)) << command;
    }
  }
}

TEST(PermissionTables, FacilityCommandsByWindow) {
  auto t = table();
  using namespace toolkit::facility;
  for (const char* command : {kHttpFetch, kHttpFetchSend, kHttpFetchReadBody, kHttpFetchCancel, kHttpFetchCancelBody,
                              kOpenerOpenUrl, kDeepLinkGetCurrent}) {
    EXPECT_TRUE(allowed(t, command, "main", kOwn)) << command;
    EXPECT_FALSE(allowed(t, command, "main", kOtherSite)) << command;
    EXPECT_FALSE(allowed(t, command, "linkedin", kOwn)) << command;
    EXPECT_FALSE(allowed(t, command, "linkedin", kLinkedinWww)) << command;
  }
  for (const char* command : {kEventListen, kEventUnlisten}) {
    EXPECT_TRUE(allowed(t, command, "main", kOwn));
    EXPECT_TRUE(allowed(t, command, "linkedin", kLinkedinWww));
    EXPECT_FALSE(allowed(t, command, "linkedin", kOtherSite));
  }
  EXPECT_FALSE(allowed(t, "plugin:opener|reveal_item_in_dir", "main", kOwn));
  EXPECT_FALSE(allowed(t, "Whatsapp_agent_running", "main", kOwn));
}

TEST(PermissionTables, DevelopmentServerCountsAsOwnOnlyInDevelopmentBuilds) {
  auto dev = kSettings;
  dev.development = true;
  EXPECT_FALSE(allowed(table(), "whatsapp_agent_running", "main", kDevServer));
  EXPECT_TRUE(allowed(table(dev), "whatsapp_agent_running", "main", kDevServer));
}

TEST(PermissionTables, HttpScope) {
  auto scope = table().check(toolkit::facility::kHttpFetch, "main", page_url(kOwn));
  ASSERT_TRUE(scope);
  struct Case {
    const char* url;
    bool admitted;
  };
  const Case cases[] = {
      {"https://api.pylo.test/pylo/api/v1/rpc/people/list", true},
      {"HTTPS://API.PYLO.TEST:443/pylo/api/v1/health", true},
      {"http://localhost:3000/api/v1/rpc/me/get", true},
      {"http://localhost:3000", true},
      {"http://localhost:3000/a/../b?x=1", true},
      // another port, scheme or host on the loopback interface
      {"http://localhost:3001/api", false},
      {"https://localhost:3000/api", false},
      {"http://127.0.0.1:3000/api", false},
      {"http://[::1]:3000/api", false},
      {"http://api.pylo.test/pylo/x", false},
      {"https://api.pylo.test:8443/pylo/x", false},
      // look-alike hosts and user info
      {"http://localhost:3000.evil.example/", false},
      {"http://localhost.evil.example:3000/", false},
      {"https://api.pylo.test.evil.example/pylo/x", false},
      {"https://evil.example/https://api.pylo.test/pylo/x", false},
      {"http://user@localhost:3000/", false},
      {"http://localhost:3000@evil.example/", false},
      // leaving the base path
      {"https://api.pylo.test/pylo/../admin", false},
      {"https://api.pylo.test/pylo/%2e%2e/admin", false},
      {"https://api.pylo.test/pylo/.%2E/admin", false},
      {"https://api.pylo.test/pylox/", false},
      {"https://api.pylo.test/pylo", false},
      {"https://api.pylo.test/", false},
  };
  for (const auto& c : cases) {
    auto url = toolkit::parse_url(c.url);
    bool admitted = url && scope->admits(*url);
    EXPECT_EQ(admitted, c.admitted) << c.url;
  }
}

TEST(PermissionTables, ManifestHasAllowAndDenyPerCommand) {
  auto manifest = app_manifest();
  ASSERT_EQ(manifest.permissions.size(), 26u);
  EXPECT_EQ(manifest.permissions[8].identifier, "allow-linkedin-report-result");
  EXPECT_EQ(manifest.permissions[8].allow, std::vector<std::string>{"linkedin_report_result"});
  EXPECT_EQ(manifest.permissions[21].identifier, "deny-start-whatsapp-agent");
  EXPECT_EQ(manifest.permissions[21].deny, std::vector<std::string>{"start_whatsapp_agent"});
  EXPECT_TRUE(manifest.default_set.empty());
}

TEST(PermissionTable, DenyWinsAndDefectsAreReported) {
  auto manifests = toolkit::toolkit_manifests();
  manifests.push_back(app_manifest());
  toolkit::Capability both{
      "c", {"main"}, true, {}, {{"allow-hide-linkedin-window", {}}, {"deny-hide-linkedin-window", {}}}};
  auto t = PermissionTable::resolve(manifests, {both}, {"pylo-app://localhost"});
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->check("hide_linkedin_window", "main", "pylo-app://localhost/").has_value());

  toolkit::Capability unknown{"c", {"main"}, true, {}, {{"allow-no-such-command", {}}}};
  EXPECT_FALSE(PermissionTable::resolve(manifests, {unknown}, {"pylo-app://localhost"}));
  toolkit::Capability bad_window{"c", {"ma in"}, true, {}, {}};
  EXPECT_FALSE(PermissionTable::resolve(manifests, {bad_window}, {"pylo-app://localhost"}));
  toolkit::Capability bad_remote{"c", {"main"}, false, {"https://Linkedin.test/*"}, {}};
  EXPECT_FALSE(PermissionTable::resolve(manifests, {bad_remote}, {"pylo-app://localhost"}));
  EXPECT_FALSE(build_permission_table({"not a url", "linkedin.test", false}));
}

}  // namespace
}  // namespace pylo::shell
