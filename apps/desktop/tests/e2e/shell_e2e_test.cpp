// The real program under the test run's display, driven by WebKitWebDriver.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

// One driver server and one scratch home serve the whole suite, while each test opens its own
// Session, naming either the program or the fixture as what it runs.
class ProgramTest : public ::testing::Test {
 protected:
  // The process id in the directory name keeps two test processes running at once out of each
  // other's files.
  static void SetUpTestSuite() {
    // Every program started here keeps its files in a scratch home.
    home_ = std::filesystem::temp_directory_path() / fmt::format("pylo-e2e-{}", getpid());
    std::filesystem::create_directories(home_);
    // A child process gets the environment as it stands when it is started, so both variables are
    // set before the server is created. The final 1 replaces a value already set, such as the
    // developer's own data directory.
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    // The server is static and would otherwise live until the process exits; it is destroyed here
    // so that it goes before the directory is deleted.
    server_.reset();
    std::filesystem::remove_all(home_);
  }
  static void wait_for_load(const Session& s) {
    // A page that is already complete has had its load event, and a listener added then would
    // never be called, so the state is checked first. The driver appends its callback after the
    // script's own arguments; with none given it is arguments[0].
    s.execute_async(
        "const done = arguments[0];"
        "if (document.readyState === 'complete') done(); else addEventListener('load', () => done());");
  }

  static inline std::unique_ptr<WebDriverServer> server_;
  static inline std::filesystem::path home_;
  std::string program_ = PYLO_DESKTOP;
  std::string fixture_ = PYLO_DESKTOP_FIXTURE;
};

TEST_F(ProgramTest, MainWindowShowsTheEmbeddedPageAtItsSizeAndNoSmallerThanItsMinimum) {
  Session s(*server_, program_);
  wait_for_load(s);
  // The page loaded is index.html (the client then names its address "/" and routes on).
  EXPECT_EQ(s.execute("return performance.getEntriesByType('navigation')[0].name;"), "pylo-app://localhost/index.html");
  EXPECT_EQ(s.get("/title"), "Pylo");
  auto rect = s.get("/window/rect");
  EXPECT_EQ(rect["width"], 1280);
  EXPECT_EQ(rect["height"], 800);
  // The page's viewport equals the window rectangle, so nothing in the window takes room from the
  // page.
  EXPECT_EQ(s.execute("return [innerWidth, innerHeight]"), Json({1280, 800}));

  // The page is the web client's own file, byte for byte, from the program's origin.
  std::ifstream file(std::filesystem::path(PYLO_WEB_DIST) / "index.html", std::ios::binary);
  std::string on_disk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A failed fetch also calls done, with an object that has no text, so the comparison below fails
  // at once instead of the script running into a timeout.
  auto served = s.execute_async(
      "const done = arguments[0];"
      "fetch('/index.html').then(r => r.text()).then(t => done({text: t, lang: document.documentElement.lang}),"
      " e => done({error: String(e)}));");
  EXPECT_EQ(served["text"], on_disk);
  EXPECT_EQ(served["lang"], "de");

  // Both requested sides lie below the minimum, so 500 by 300 must come out as 960 by 600.
  auto shrunk = s.post("/window/rect", {{"width", 500}, {"height", 300}});
  EXPECT_EQ(shrunk["width"], 960);
  EXPECT_EQ(shrunk["height"], 600);
  EXPECT_EQ(s.execute("return [innerWidth, innerHeight]"), Json({960, 600}));
}

TEST_F(ProgramTest, ServedPolicyRefusesInlineScriptEvalAndFetchOutsideConnectSrc) {
  ConnectionCounter outside;
  Session s(*server_, program_);
  wait_for_load(s);
  // The listener is added before the three attempts so that it sees each report. The fetch outcome
  // becomes a string either way, 'sent' or the error's name, and settle then looks every 20 ms.
  // After 10 seconds it answers with whatever has arrived, so a missing report shows up as a
  // failed expectation that prints the list.
  auto probe = s.execute_async(R"js(
    const [port, done] = arguments;
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
    const inline = document.createElement('script');
    inline.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(inline);
    let evalError = null;
    try { eval('1 + 1'); } catch (e) { evalError = e.name; }
    // Violation reports come as events of their own, later under load: wait for all three.
    const reported = () => ['script-src-elem', 'script-src', 'connect-src'].every((d) => violations.includes(d));
    const started = Date.now();
    const settle = (fetchResult) => reported() || Date.now() - started > 10000
      ? done({ inlineRan: window.__inlineRan === true, evalError, fetchResult, violations })
      : setTimeout(() => settle(fetchResult), 20);
    fetch(`http://127.0.0.1:${port}/outside`).then(() => 'sent', (e) => e.name).then(settle);
  )js",
                               Json::array({outside.port()}));
  EXPECT_EQ(probe["inlineRan"], false);
  EXPECT_EQ(probe["evalError"], "EvalError");
  EXPECT_EQ(probe["fetchResult"], "TypeError");
  auto v = probe["violations"];
  EXPECT_NE(std::find(v.begin(), v.end(), "script-src-elem"), v.end()) << v;
  EXPECT_NE(std::find(v.begin(), v.end(), "script-src"), v.end()) << v;  // eval
  EXPECT_NE(std::find(v.begin(), v.end(), "connect-src"), v.end()) << v;
  // A TypeError alone would also come from a refused connection or a cross-origin refusal after
  // sending. The count of zero shows that the request never reached the listening port.
  EXPECT_EQ(outside.accepted(), 0);
}

TEST_F(ProgramTest, ServedPolicyAdmitsThePagesModuleScripts) {
  Session s(*server_, program_);
  wait_for_load(s);
  // Importing an already loaded module resolves only when the policy admitted it.
  auto modules = s.execute_async(R"js(
    const done = arguments[0];
    const urls = [...document.querySelectorAll('script[type=module][src], link[rel=modulepreload]')]
      .map((el) => el.src || el.href);
    Promise.allSettled(urls.map((u) => import(u))).then((r) =>
      done({ count: urls.length, failed: r.filter((x) => x.status !== 'fulfilled').map((x) => String(x.reason)) }));
  )js");
  // With no matching elements the list of failures would be empty too, so this keeps the next
  // check from passing on nothing.
  EXPECT_GE(modules["count"], 1);
  EXPECT_EQ(modules["failed"], Json::array());
}

// The fixture page: an inline script in the file itself, an entry module that records policy
// violations and loads two chunks with identical content, and a same-origin frame.
TEST_F(ProgramTest, FixturePageRunsItsModulesButNotItsInlineScriptAndFramesGetNoBridge) {
  Session s(*server_, fixture_);
  wait_for_load(s);
  // The script polls every 20 ms until the fixture's lazy result is there, and only then adds the
  // frame. The frame has the page's origin, so its window can be inspected from here; handlers
  // yields 'undefined' if any step of the property chain is missing.
  auto state = s.execute_async(R"js(
    const done = arguments[0];
    const wait = () => (window.fixture && window.fixture.lazy ? Promise.resolve() : new Promise((r) => setTimeout(() => wait().then(r), 20)));
    wait().then(() => {
      const frame = document.createElement('iframe');
      frame.src = '/about.html';
      frame.onload = () => {
        const w = frame.contentWindow;
        const handlers = (x) => typeof (x.webkit && x.webkit.messageHandlers && x.webkit.messageHandlers.pylo);
        window.__PYLO_IPC__.invoke('no_such_command', { bytes: new Uint8Array([1, 2]) }).then(
          () => 'resolved', (e) => e).then((refusal) => done({
            fixture: window.fixture, inlineRan: window.fixtureInlineRan === true,
            topBridge: typeof window.__PYLO_IPC__, frameBridge: typeof w.__PYLO_IPC__,
            topHandler: handlers(window), frameHandler: handlers(w), refusal }));
      };
      document.body.appendChild(frame);
    });
  )js");
  EXPECT_EQ(state["fixture"]["moduleRan"], true);
  EXPECT_EQ(state["fixture"]["lazy"], Json({42, 42}));
  EXPECT_EQ(state["inlineRan"], false);
  EXPECT_EQ(state["topBridge"], "object");
  EXPECT_EQ(state["frameBridge"], "undefined");
  // The page reaches the bridge object, yet the message handler called pylo is not visible to its
  // scripts, in the top window or in the frame.
  EXPECT_EQ(state["topHandler"], "undefined");
  EXPECT_EQ(state["frameHandler"], "undefined");
  // A command nobody answers is refused with a text.
  ASSERT_TRUE(state["refusal"].is_string()) << state["refusal"];
  EXPECT_FALSE(state["refusal"].get<std::string>().empty());
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct StartFailure {
  const char* name;
  const char* program;
  bool without_display;
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }

class StartFailureTest : public ::testing::TestWithParam<StartFailure> {};

// The program runs as a direct child without the driver, its error output going into a pipe. The
// parent reads that to the end, then collects the exit status and compares both with the case.
TEST_P(StartFailureTest, EndsWithStatus101BeforeAnyWindow) {
  const auto& c = GetParam();
  std::string program = c.program;
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    // This runs in the child after the fork, so the test process keeps its display for other
    // tests.
    if (c.without_display) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. The status 127 cannot be mistaken for the expected 101, and
    // _exit leaves without running the exit handlers or flushing the buffers copied from the test
    // process.
    _exit(127);
  }
  // The parent must give up its own write end, or the read loop would never see the end of the
  // pipe.
  close(err[1]);
  std::string stderr_text;
  char buf[4096];
  // Reading comes before waitpid because a child that fills the pipe would block on writing and
  // never exit.
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) stderr_text.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status, so this is checked before the status is read.
  ASSERT_TRUE(WIFEXITED(status)) << stderr_text;
  EXPECT_EQ(WEXITSTATUS(status), 101) << stderr_text;
  EXPECT_NE(stderr_text.find(c.message), std::string::npos) << stderr_text;
}

// The first case runs the broken build with the display left in place, the second the ordinary
// program without one. The generator at the end gives names such as
// Start/StartFailureTest.EndsWithStatus101BeforeAnyWindow/ContextBuildFails.
INSTANTIATE_TEST_SUITE_P(
    Start, StartFailureTest,
    ::testing::Values(StartFailure{"ContextBuildFails", PYLO_DESKTOP_BROKEN, false,
                                   "failed to create the generated application context: development address:"},
                      StartFailure{"ApplicationBuildFails", PYLO_DESKTOP, true,
                                   "Pylo-Toolkit-Anwendung konnte nicht gestartet werden: cannot open a display"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pylo::e2e
