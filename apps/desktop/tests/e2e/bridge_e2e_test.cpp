// The command bridge in the real program under the test run's display, driven by WebKitWebDriver:
// commands, refusals, the HTTP facility against a loopback server and deep links.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "../integration/loopback_server.hpp"
#include "webdriver.hpp"

// Passed to posix_spawn so that later starts see the XDG directories set for the suite.
extern char** environ;

namespace pylo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBodySize = 5 * 1024 * 1024;

// The shifted term makes neighbouring blocks of 256 bytes differ, so a lost block shows: byte 0 is
// 0, byte 1 is 31, and byte 256 is (7936 + 1) & 255 = 1. The page script in the large-body test
// repeats this formula, and the two must change together.
unsigned char body_byte(std::size_t i) { return static_cast<unsigned char>((i * 31 + (i >> 8)) & 255); }

// Waits until the program's first page has loaded: a call made earlier would reach the page before
// the bridge's page half is there.
void wait_for_load(const Session& s) {
  // The state is checked first because the load event does not fire again on a loaded page; a
  // listener alone would then leave the call waiting.
  s.execute_async(
      "const done = arguments[0];"
      "if (document.readyState === 'complete') done(); else addEventListener('load', () => done());");
}

// The suite shares one driver server and one set of directories, while each test opens its own
// session. The variables are set before the driver starts because a process takes its environment
// at launch and passes it on to what it starts.
class BridgeProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps the directories of simultaneous test runs apart.
    home_ = std::filesystem::temp_directory_path() / fmt::format("pylo-bridge-e2e-{}", getpid());
    std::filesystem::create_directories(home_ / "run");
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
    // The test-scope program admits this loopback address through its HTTP facility.
    scope_port_ = free_port();
    setenv("PYLO_TEST_API_BASE", fmt::format("http://127.0.0.1:{}", scope_port_).c_str(), 1);
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    // The driver ends before the directories it was given are removed.
    server_.reset();
    std::filesystem::remove_all(home_);
  }

  static inline std::unique_ptr<WebDriverServer> server_;
  static inline std::filesystem::path home_;
  static inline int scope_port_ = 0;
  const std::string program_ = PYLO_DESKTOP_TEST_SCOPE;
};

TEST_F(BridgeProgramTest, MainWindowInvokesCommandsAndIsRefusedTheLinkedinWindowsOne) {
  Session s(*server_, program_, {});
  wait_for_load(s);
  // An invocation is answered as `ok` with `value` on success and as `ok` false with `error` on
  // refusal; the tests below read both shapes.
  auto running = s.invoke("whatsapp_agent_running");
  EXPECT_EQ(running, Json({{"ok", true}, {"value", false}}));

  auto report = s.invoke("linkedin_report_result", {{"id", "r1"}, {"payload", nullptr}});
  EXPECT_FALSE(report["ok"].get<bool>());
  // The wording matters: it tells a refusal by permission from a complaint about the arguments,
  // which the next call provokes.
  EXPECT_NE(report["error"].get<std::string>().find("not allowed"), std::string::npos) << report.dump();

  // The main window may call this command, so the failure comes from the number given as `apiUrl`,
  // and the message must name both argument and command.
  auto bad = s.invoke("start_whatsapp_agent", {{"apiUrl", 1}});
  EXPECT_NE(bad["error"].get<std::string>().find("invalid args `apiUrl` for command `start_whatsapp_agent`"),
            std::string::npos)
      << bad.dump();
}

TEST_F(BridgeProgramTest, HttpFacilityCarriesALargeBodyAndRefusesAddressesOutsideItsScope) {
  std::string body(kBodySize, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(body_byte(i));
  // Listens on the port admitted through PYLO_TEST_API_BASE. `outside` has the same host and
  // another port, so its refusal hinges on the port alone.
  testing::LoopbackServer api(
      [&](const testing::HttpRequestSeen&) {
        return testing::HttpReply{200, {}, body, {}};
      },
      scope_port_);
  ConnectionCounter outside;
  Session s(*server_, program_, {});
  wait_for_load(s);

  // Each piece ends in a marker byte: 1 ends the loop and that piece is not counted, while other
  // values follow data. A piece of 1001 bytes ending in 0 thus adds 1000 to `total`. The position
  // `total + i` runs on across pieces, so lost, doubled or swapped data shows up in `wrong`.
  auto fetched = s.execute_async(R"js(
    const [url, done] = arguments;
    const ipc = window.__PYLO_IPC__;
    (async () => {
      const rid = await ipc.invoke('plugin:http|fetch', {clientConfig: {method: 'GET', url, headers: [], data: null}});
      const head = await ipc.invoke('plugin:http|fetch_send', {rid});
      let total = 0, wrong = 0, pieces = 0;
      for (;;) {
        const piece = new Uint8Array(await ipc.invoke('plugin:http|fetch_read_body', {rid: head.rid}));
        if (piece[piece.length - 1] === 1) break;
        for (let i = 0; i < piece.length - 1; i++) {
          const n = total + i;
          if (piece[i] !== ((n * 31 + (n >> 8)) & 255)) wrong++;
        }
        total += piece.length - 1;
        pieces++;
      }
      done({status: head.status, total, wrong, pieces});
    })().catch((e) => done({error: String(e)}));
  )js",
                                 Json::array({fmt::format("http://127.0.0.1:{}/blob", scope_port_)}));
  EXPECT_EQ(fetched["status"], 200) << fetched.dump();
  EXPECT_EQ(fetched["total"], kBodySize);
  EXPECT_EQ(fetched["wrong"], 0);
  // More than one piece shows that the body travelled in parts and that the position was carried
  // across a boundary.
  EXPECT_GT(fetched["pieces"].get<int>(), 1);

  auto refused = s.invoke("plugin:http|fetch", {{"clientConfig",
                                                 {{"method", "GET"},
                                                  {"url", fmt::format("http://127.0.0.1:{}/x", outside.port())},
                                                  {"headers", Json::array()},
                                                  {"data", nullptr}}}});
  EXPECT_FALSE(refused["ok"].get<bool>());
  EXPECT_NE(refused["error"].get<std::string>().find("not allowed"), std::string::npos) << refused.dump();
  // Leaves time for a connection made in the background to be accepted; read at once, a count of 0
  // could merely mean too early.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(outside.accepted(), 0);
}

// Starts the program again with `link` and collects how it ended and what it wrote on stderr.
struct SecondStart {
  // Stays -1 when the spawn fails or the program has to be killed; a real exit status lies between
  // 0 and 255.
  int status = -1;
  std::string stderr_text;
};
SecondStart start_again(const std::string& program, const std::string& link) {
  // A file takes any amount of output, whereas a full pipe would block the program while the loop
  // below just polls for its end.
  const auto err = std::filesystem::temp_directory_path() / fmt::format("pylo-second-start-{}.err", getpid());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(link.c_str()), nullptr};
  pid_t pid = -1;
  SecondStart result;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    // 100 rounds of 100 ms allow about ten seconds. A program still running then leaves `status`
    // at -1, whose low seven bits are not zero, so WIFEXITED is false and the kill branch follows.
    int status = -1;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
    if (WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    } else {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(err);
  result.stderr_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(err);
  return result;
}

TEST_F(BridgeProgramTest, HandedOverLinksArriveWholeOrNotAtAll) {
  Session s(*server_, program_, {});
  wait_for_load(s);
  // The script reports back after the listener is registered, so no link sent by a later start can
  // slip past it. Each event's payload is pushed whole, and as a payload is itself a list of
  // links, the expectation is a nested array.
  s.execute_async(
      "const done = arguments[0]; window.__links = [];"
      "window.__PYLO_IPC__.listen('deep-link://new-url', (p) => window.__links.push(p)).then(() => done());");

  // Too long to hand over: refused as a whole, with a message, and this start opens nothing.
  const std::string too_long = "pylo://auth/callback?state=" + std::string(70 * 1024, 'x') + "&code=secret";
  auto refused = start_again(program_, too_long);
  // Status 1 together with this text marks the refused branch of run(); a start that failed while
  // building the application would end with 101.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.stderr_text.find("was not given the links"), std::string::npos) << refused.stderr_text;

  // A link the page cannot make sense of is still handed over (the page decides), not opened in
  // a second program.
  auto malformed = start_again(program_, "pylo://%zz");
  // run() ends with 0 when the running program has taken the links.
  EXPECT_EQ(malformed.status, 0) << malformed.stderr_text;

  Json links;
  // The second start may end before the page has received the event, so the page is asked up to 50
  // times at 100 ms, about five seconds.
  for (int i = 0; i < 50; ++i) {
    links = s.execute_async("arguments[0](window.__links);");
    if (!links.empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  // The malformed link came after the refused one: had that been delivered, it would be first.
  EXPECT_EQ(links, Json::array({Json::array({"pylo://%zz"})}));
}

// Covers both ways a link comes in: one given at the first start is kept for the page to ask for,
// and one from a later start arrives as an event.
TEST_F(BridgeProgramTest, StartLinkIsCurrentAndALaterLinkReachesTheRunningProgram) {
  Session s(*server_, program_, {"pylo://auth/callback?code=e2e&next=%2F"});
  wait_for_load(s);
  auto current = s.invoke("plugin:deep-link|get_current");
  EXPECT_EQ(current, Json({{"ok", true}, {"value", {"pylo://auth/callback?code=e2e&next=%2F"}}}));

  s.execute_async(
      "const done = arguments[0]; window.__links = [];"
      "window.__PYLO_IPC__.listen('deep-link://new-url', (p) => window.__links.push(p)).then(() => done());");

  // A second start with a link hands it over and ends without a window of its own.
  const std::string link = "pylo://netzwerk?search=x";
  std::vector<char*> argv = {const_cast<char*>(program_.c_str()), const_cast<char*>(link.c_str()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = -1;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
  // An exit status has meaning only after a normal exit, so the test stops here if the second
  // start is still running or was ended by a signal.
  ASSERT_TRUE(WIFEXITED(status)) << "the second start did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  Json links;
  for (int i = 0; i < 50; ++i) {
    links = s.execute_async("arguments[0](window.__links);");
    if (!links.empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  // The list holds the later link alone: the start link is not sent to the listener again.
  EXPECT_EQ(links, Json::array({Json::array({link})}));
}

}  // namespace
}  // namespace pylo::e2e
