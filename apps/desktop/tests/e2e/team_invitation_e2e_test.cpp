// A team invitation made in the real program and taken up in a colleague's browser: the link names
// the web client's public address (the browser build beside the program, talking to the same API
// server), and whoever opens it there joins the team.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "api_server.hpp"
#include "demo_account.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

namespace fs = std::filesystem;

// The public web address the end-to-end program's links name: the browser build is served there.
constexpr int kWebPort = PYLO_E2E_WEB_PORT;

// Runs `command`; what it printed on its standard output, or a failure naming `what`.
std::string run_and_read(const std::string& command, const std::string& what) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start " + what);
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error(what + " failed: " + out);
  return out;
}

class TeamInvitationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_ = std::make_unique<DemoSuite>(
        "pylo-team-invitation-e2e", kApiPort,
        std::map<std::string, std::string>{{"PYLO_API_EXTRA_ORIGINS", fmt::format("http://localhost:{}", kWebPort)}});
  }
  static void TearDownTestSuite() { suite_.reset(); }

  static inline std::unique_ptr<DemoSuite> suite_;
};

TEST_F(TeamInvitationTest, AColleagueJoinsInTheBrowserByALinkMadeInTheProgram) {
  Session s(suite_->webdriver, PYLO_DESKTOP_E2E);
  suite_->anna.open_signed_in(s, "/settings/team");
  wait_until(s,
             "const b = [...document.querySelectorAll('main button')].find((b) => b.textContent === "
             "'Einladungslink erstellen' && !b.disabled); if (!b) return false; b.click(); return true;",
             "the button that creates a link");
  // The created box shows the link at once; copying it is a click of its own.
  const auto link = wait_until(s,
                               "const c = document.querySelector('main code');"
                               "return document.querySelector('main').textContent.includes('Link erstellt.') && "
                               "!!c && c.textContent;",
                               "the created link")
                        .get<std::string>();
  EXPECT_TRUE(
      std::regex_match(link, std::regex(fmt::format(R"(http://localhost:{}/einladung/[\w-]{{20,}})", kWebPort))))
      << link;
  const auto artifacts = fs::path(PYLO_REPO_ROOT) / "e2e" / "artifacts";
  fs::create_directories(artifacts);
  s.screenshot((artifacts / "desktop-team-invitation.png").string());

  // The colleague: a new user in Chromium, on the browser build the link leads to.
  const auto answer = Json::parse(run_and_read(
      fmt::format("cd '{}' && pnpm --silent --filter e2e exec tsx desktop/join-invitation.ts '{}' {} '{}' '{}' '{}'",
                  PYLO_REPO_ROOT, PYLO_E2E_BROWSER_WEB_DIST, kWebPort, suite_->api.url(), link,
                  (artifacts / "browser-team-joined.png").string()),
      "the colleague's browser"));
  EXPECT_EQ(answer["said"], "Du bist jetzt Mitglied von Nordlicht Partner.") << answer.dump();
  EXPECT_EQ(answer["errors"], Json::array()) << answer.dump();

  Json names = Json::array();
  for (const auto& member : suite_->anna.call("team/members", Json::object())) names.push_back(member["name"]);
  EXPECT_NE(std::find(names.begin(), names.end(), Json("Gustav Gast")), names.end()) << names.dump();
  // The program's team page lists the new member.
  s.post("/refresh", Json::object());
  wait_until(s, "return document.querySelector('main').textContent.includes('Gustav Gast');",
             "the new member on the team page");
}

}  // namespace
}  // namespace pylo::e2e
