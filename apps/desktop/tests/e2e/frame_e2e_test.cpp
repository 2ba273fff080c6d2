// The web client's frame in the real program, against the real local API server behind a
// forwarding server on the program's API port, driven by WebKitWebDriver.
#include <memory>
#include <optional>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "api_server.hpp"
#include "demo_account.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHealth = "/api/v1/health";
// Yields the title's text once there is one, not just true, so a test can wait for the page and
// compare its heading in one step.
constexpr const char* kSignInTitle =
    "return location.pathname === '/login' && document.querySelector('h1') && document.querySelector('h1').textContent";

// All tests share one home, API server, proxy and WebDriver server, while each opens its own
// Session. The program's fixed port kApiPort belongs to the proxy and the real server sits on a
// free port behind it, so a test can watch, hold or fail the program's requests.
class FrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<ScratchHome>("pylo-frame-e2e");
    int api_port = free_port();
    api_ = std::make_unique<ApiServer>(api_port, home_->root() / "api");
    proxy_ = std::make_unique<ApiProxy>(kApiPort, fmt::format("http://127.0.0.1:{}", api_port));
    server_ = std::make_unique<WebDriverServer>();
  }
  // Reverse order of the setup: the proxy goes before the server it forwards to, and the home
  // last, because the API server keeps its data in it.
  static void TearDownTestSuite() {
    server_.reset();
    proxy_.reset();
    api_.reset();
    home_.reset();
  }
  // The proxy outlives each test, so its state is reset here, even after an assertion ended a test
  // early. Otherwise a leftover 503 or held request would spill into the next test.
  void TearDown() override {
    proxy_->release_held();
    proxy_->set_health_status(std::nullopt);
    proxy_->set_down(false);
  }

  static inline std::unique_ptr<ScratchHome> home_;
  static inline std::unique_ptr<ApiServer> api_;
  static inline std::unique_ptr<ApiProxy> proxy_;
  static inline std::unique_ptr<WebDriverServer> server_;
  const std::string program_ = PYLO_DESKTOP_E2E;
};

TEST_F(FrameTest, RendersFromTheEmbeddedFilesAndMovesBetweenPagesWithoutAPolicyRefusal) {
  Session s(*server_, program_);
  // Signed out, the window's start page leads to the sign-in page, which will return to "/".
  EXPECT_EQ(wait_until(s, kSignInTitle, "the sign-in page"), "Willkommen zurück");
  // %2F is the encoded "/", the path to return to.
  EXPECT_EQ(s.get("/url"), "pylo-app://localhost/login?redirect=%2F");

  // The violation listener is installed before the imports and the page change, so refusals they
  // cause are collected. Importing each module again shows whether it loads, since allSettled
  // keeps the failures instead of stopping at the first. Every path ends in done: a timeout or
  // exception arrives as an error field.
  auto frame = s.execute_async(R"js(
    const done = arguments[0];
    const violations = [];
    document.addEventListener('securitypolicyviolation',
      (e) => violations.push(`${e.effectiveDirective} ${e.blockedURI}`), true);
    const until = (test) => new Promise((resolve, reject) => {
      const started = Date.now();
      const poll = () => test() ? resolve() : Date.now() - started > 20000 ? reject(new Error('timed out')) : setTimeout(poll, 50);
      poll();
    });
    const title = () => document.querySelector('h1') && document.querySelector('h1').textContent;
    (async () => {
      const modules = [...document.querySelectorAll('script[type=module][src], link[rel=modulepreload]')]
        .map((el) => el.src || el.href);
      const imported = await Promise.allSettled(modules.map((u) => import(u)));
      const sheets = [...document.querySelectorAll('link[rel=stylesheet]')]
        .map((l) => { try { return l.sheet ? l.sheet.cssRules.length : -1; } catch (e) { return -2; } });
      await document.fonts.ready;
      const mulish = [...document.fonts].filter((f) => f.family.includes('Mulish') && f.status === 'loaded').length;
      // A lazily loaded page and back again.
      document.querySelector('a[href^="/signup"]').click();
      await until(() => title() === 'Konto erstellen');
      history.back();
      await until(() => title() === 'Willkommen zurück');
      done({
        modules: modules.length,
        failedModules: imported.filter((r) => r.status !== 'fulfilled').map((r) => String(r.reason)),
        sheets, mulish,
        background: getComputedStyle(document.body).backgroundColor,
        theme: document.documentElement.dataset.theme,
        violations,
      });
    })().catch((e) => done({ error: String(e), violations }));
  )js");
  // Checked first, because an error result lacks the fields read below.
  ASSERT_FALSE(frame.contains("error")) << frame.dump();
  EXPECT_GE(frame["modules"].get<int>(), 1);
  EXPECT_EQ(frame["failedModules"], Json::array());
  ASSERT_FALSE(frame["sheets"].empty());
  // A sheet that is not loaded reports -1 and one whose rules cannot be read reports -2, so both
  // fail here just as an empty sheet with 0 rules does. The check for an empty list above keeps
  // this loop from passing without looking at anything.
  for (const auto& rules : frame["sheets"]) EXPECT_GT(rules.get<int>(), 0) << frame["sheets"];
  EXPECT_GE(frame["mulish"].get<int>(), 1) << "the self-hosted font did not load";
  EXPECT_EQ(frame["theme"], "light");
  EXPECT_EQ(frame["background"], "rgb(246, 246, 247)");
  EXPECT_EQ(frame["violations"], Json::array());
}

TEST_F(FrameTest, PlatformFetchReachesTheApiServerFromTheShellNotFromThePage) {
  Session s(*server_, program_);
  wait_until(s, kSignInTitle, "the sign-in page");
  // The health check and the session guard call the API server at start.
  ASSERT_TRUE(proxy_->wait_for(kHealth, 1, 30s));
  ASSERT_TRUE(proxy_->wait_for("/api/auth/get-session", 1, 30s));
  // Both waits above have succeeded, so each list has at least one entry and front() is valid.
  for (const auto& seen : {proxy_->seen(kHealth).front(), proxy_->seen("/api/auth/get-session").front()}) {
    SCOPED_TRACE(seen.path);
    EXPECT_EQ(seen.status, 200);
    // A page's own request to another origin always names its origin; the HTTP facility's does not.
    EXPECT_FALSE(seen.request_headers.contains("origin")) << seen.request_headers.at("origin");
    // A request without a user agent passes as well; only one that names WebKit's engine counts as
    // coming from the page.
    EXPECT_EQ(seen.request_headers.count("user-agent") ? seen.request_headers.at("user-agent").find("AppleWebKit")
                                                       : std::string::npos,
              std::string::npos);
  }

  // The same address fetched by the page itself, for contrast.
  auto page = s.execute_async(
      "const [url, done] = arguments;"
      "fetch(url, {cache: 'no-store'}).then((r) => done(r.status), (e) => done(String(e)));",
      Json::array({fmt::format("http://localhost:{}{}?from=page", kApiPort, kHealth)}));
  EXPECT_EQ(page, 200);
  // Read after the fetch has finished, so the newest health request is expected to be the page's
  // own, unlike front() above.
  auto from_page = proxy_->seen(kHealth).back();
  ASSERT_TRUE(from_page.request_headers.contains("origin"));
  EXPECT_EQ(from_page.request_headers.at("origin"), "pylo-app://localhost");
}

TEST_F(FrameTest, StoredDarkThemeAppliesAtStart) {
  Session s(*server_, program_);
  wait_until(s, kSignInTitle, "the sign-in page");
  s.execute(R"js(localStorage.setItem('pylo.ui', JSON.stringify({
    state: {theme: 'dark', sidebarOpen: true, rightRailOpen: true, lastContactFilter: ''}, version: 0}));)js");
  // The setting was written behind the running client's back; the reload makes it start with the
  // stored value.
  s.post("/refresh", Json::object());
  wait_until(s, kSignInTitle, "the sign-in page after the reload");
  auto looks = s.execute(
      "return {theme: document.documentElement.dataset.theme, background: "
      "getComputedStyle(document.body).backgroundColor};");
  EXPECT_EQ(looks["theme"], "dark");
  // Differs from the light background, rgb(246, 246, 247), so this shows the styles follow the
  // theme and not just the attribute.
  EXPECT_EQ(looks["background"], "rgb(19, 20, 23)");
}

TEST_F(FrameTest, OfflineGateCoversTheWindowWhileHealthAnswers503AndItsRetryRecovers) {
  // Set before the program starts, so that its very first health check already gets the 503.
  proxy_->set_health_status(503);
  Session s(*server_, program_);
  // A fragment with its own return statements, so each use wraps it in a function and tests the
  // result. It gives 'none' without a gate, otherwise the gate's title and the button's aria-busy
  // value.
  const std::string gate =
      "const g = document.querySelector('[role=alertdialog]');"
      "return g ? {title: g.querySelector('h2').textContent, busy: g.querySelector('button').getAttribute('aria-busy')}"
      "         : 'none';";
  auto shown = wait_until(s, "const r = (() => {" + gate + "})(); return r !== 'none' && r;", "the offline gate");
  EXPECT_EQ(shown["title"], "Du bist offline");

  // While a retry's check is on its way the button shows its spinner; a 503 keeps the gate.
  proxy_->hold(kHealth);
  click(s, "[role=alertdialog] button");
  // Waiting until the check is held proves that the click sent one, and keeps the button busy for
  // as long as the next step needs to see it.
  ASSERT_TRUE(eventually([] { return proxy_->held_now() == 1; })) << "the retry sent no health check";
  // The page may paint the spinner a moment after the request left; the check is held meanwhile.
  EXPECT_EQ(wait_until(s, "const r = (() => {" + gate + "})(); return r !== 'none' && r.busy === 'true';",
                       "the retry's spinner"),
            true);
  proxy_->release_held();
  // The gate must still be present and no longer busy. Had it vanished, the fragment would give
  // 'none' and this wait would not be met.
  auto after = wait_until(s, "const r = (() => {" + gate + "})(); return r !== 'none' && r.busy !== 'true' && r;",
                          "the retry to end");
  EXPECT_EQ(after["title"], "Du bist offline");

  // Once the API answers again, the next retry lifts the gate.
  proxy_->set_health_status(std::nullopt);
  click(s, "[role=alertdialog] button");
  // Here 'none' is the wanted result, the opposite of the waits above.
  EXPECT_EQ(wait_until(s, "return (() => {" + gate + "})() === 'none';", "the gate to lift"), true);
  EXPECT_EQ(wait_until(s, kSignInTitle, "the sign-in page under the gate"), "Willkommen zurück");
}

TEST_F(FrameTest, AScreenOpenedWhileTheApiWasAwayShowsItsDataOnceTheApiIsBack) {
  // Signs in at the API server's own address, past the proxy. The token works in the program too,
  // since the proxy forwards to that same server.
  const DemoAccount anna(api_->url(), home_->root() / "api", "anna.becker@nordlicht.example");
  Session s(*server_, program_);
  anna.open_signed_in(s, "/heute");
  wait_until(s, "return !!document.querySelector('main h1')", "the today screen");

  // The API goes away before the move to the new screen, so that screen's first load of its data
  // fails. The move is made inside the running client, without reloading the page.
  proxy_->set_down(true);
  s.execute("history.pushState({}, '', '/netzwerk'); dispatchEvent(new PopStateEvent('popstate')); return null;");
  wait_until(s, "return !!document.querySelector('[role=alertdialog]')", "the offline gate", 60s);
  // Under the gate the screen holds its failure.
  wait_until(s, "return document.querySelector('main').textContent.includes('Personen konnten nicht geladen werden')",
             "the network screen's failure", 60s);

  // The API has to be back before the click, or the retry would meet the same failure. Nothing
  // navigates or reloads after this, so the rows can only come from the open screen fetching its
  // data again.
  proxy_->set_down(false);
  click(s, "[role=alertdialog] button");
  wait_until(s, "return document.querySelectorAll('main tbody tr').length > 0", "the network rows", 60s);
}

}  // namespace
}  // namespace pylo::e2e
