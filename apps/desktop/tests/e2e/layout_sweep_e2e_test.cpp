// The browser tests' layout sweep once in the program's own window (WebKitGTK, classic scroll
// bars, its own fonts) at the size it opens with and the smallest it allows: every route, signed in
// as the demo user, with nothing scrolling sideways, cut or squeezed, covered or out of the window.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "api_server.hpp"
#include "demo_account.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

TEST(LayoutSweepTest, EveryRouteFitsTheWindowAtItsOpeningAndSmallestSize) {
  DemoSuite suite("pylo-layout-sweep-e2e", kApiPort);
  Session s(suite.webdriver, PYLO_DESKTOP_E2E);
  suite.anna.open_signed_in(s, "/netzwerk");
  wait_until(s, "return !!document.querySelector('main tbody tr');", "the people table");

  // The sweep itself lives with the browser tests; it drives this session over WebDriver.
  const std::string command = fmt::format(
      "cd '{}' && pnpm --silent --filter e2e exec tsx desktop/layout-sweep.ts '{}' '{}' '{}' 1280x800 960x600",
      PYLO_REPO_ROOT, s.url(), suite.api.url(), suite.anna.token());
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << out;

  const auto faults = Json::parse(out)["faults"];
  EXPECT_EQ(faults, Json::array()) << faults.dump(2);
}

}  // namespace
}  // namespace pylo::e2e
