// The program among the desktop's others, against the real local API server as the demo user:
// idle when nothing happens, ended with its main window, back after its page crashed, and every
// pylo: link it takes landing in the client.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "demo_account.hpp"
#include "support.hpp"
#include "webdriver.hpp"

extern char** environ;

namespace pylo::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kProgram = PYLO_DESKTOP_E2E;

// The processes below `root` that run `program` itself (WebKit starts its web processes inside a
// sandbox of nested bwrap processes).
std::vector<pid_t> processes_below(pid_t root, const std::string& program) {
  std::vector<std::pair<pid_t, pid_t>> all;  // pid, parent
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_file(entry.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && state != "Z") all.emplace_back(std::stoi(id), parent);
  }
  std::vector<pid_t> below{root};
  std::vector<pid_t> found;
  for (std::size_t i = 0; i < below.size(); ++i)
    for (auto [pid, parent] : all)
      if (parent == below[i]) {
        below.push_back(pid);
        std::string cmdline = read_file(fs::path("/proc") / std::to_string(pid) / "cmdline");
        if (fs::path(cmdline.substr(0, cmdline.find('\0'))).filename() == program) found.push_back(pid);
      }
  return found;
}

// Starts the program again with `link`, as the desktop does for a pylo: link; its exit status.
int start_with_link(const std::string& link) {
  std::vector<char*> argv = {const_cast<char*>(kProgram.c_str()), const_cast<char*>(link.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, kProgram.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = -1;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return WEXITSTATUS(status);
}

constexpr const char* kSignedInWithDock =
    "return location.pathname === '/netzwerk' && document.querySelectorAll('main tbody tr').length > 0 && "
    "!!document.querySelector('[data-sync-dock]')";

class DesktopCitizenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { suite_ = std::make_unique<DemoSuite>("pylo-citizen-e2e", kApiPort); }
  static void TearDownTestSuite() { suite_.reset(); }

  static inline std::unique_ptr<DemoSuite> suite_;
};

TEST_F(DesktopCitizenTest, SignedInWithTheSyncDockShownNothingKeepsAnimating) {
  Session s(suite_->webdriver, kProgram);
  suite_->anna.open_signed_in(s, "/netzwerk");
  wait_until(s, kSignedInWithDock, "the network screen with the sync dock");
  // Once loaded, nothing moves: an endless animation (a pulsing dot) keeps the program drawing
  // frames, a core's worth, for as long as it runs.
  const bool settled = eventually(
      [&] { return s.execute("return document.getAnimations().every((a) => a.playState !== 'running')") == true; },
      20s);
  EXPECT_TRUE(settled) << s.execute(R"js(
      return document.getAnimations().filter((a) => a.playState === 'running')
        .map((a) => `${a.animationName || a.id} on ${a.effect && a.effect.target && a.effect.target.className}`);)js");
}

TEST_F(DesktopCitizenTest, UnderReducedMotionTheSyncDockDoesNotMove) {
  // The desktop's "no animations" setting, which WebKit passes to pages as reduced motion.
  const fs::path settings = suite_->home.root() / "config" / "gtk-4.0" / "settings.ini";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "[Settings]\ngtk-enable-animations=false\n";
  struct Remove {
    fs::path file;
    ~Remove() { fs::remove(file); }
  } remove{settings};
  Session s(suite_->webdriver, kProgram);
  suite_->anna.open_signed_in(s, "/netzwerk");
  wait_until(s, kSignedInWithDock, "the network screen with the sync dock");
  EXPECT_EQ(s.execute("return matchMedia('(prefers-reduced-motion: reduce)').matches"), true);
  EXPECT_EQ(s.execute("return document.querySelector('[data-sync-dock]').getAnimations({subtree: true}).length"), 0);
}

// WebKit ends the automation session with the page's web process, so what the page then shows is
// looked at in the bridge's own test; here the program itself brings a new web process up.
TEST_F(DesktopCitizenTest, ACrashedPageGetsANewWebProcess) {
  Session s(suite_->webdriver, kProgram);
  suite_->anna.open_signed_in(s, "/netzwerk");
  wait_until(s, kSignedInWithDock, "the network screen");
  const pid_t program = suite_->webdriver.program_pid(kProgram);
  ASSERT_GT(program, 0);
  const auto pages = processes_below(program, "WebKitWebProcess");
  ASSERT_EQ(pages.size(), 1u) << "one window, one web process";
  kill(pages.front(), SIGKILL);
  EXPECT_TRUE(eventually([&] {
    auto now = processes_below(program, "WebKitWebProcess");
    return now.size() == 1 && now.front() != pages.front();
  })) << "the window was left with its dead page";
  // The session went with the old web process: the program is ended here.
  kill(program, SIGTERM);
  EXPECT_TRUE(eventually([&] { return suite_->webdriver.program_pid(kProgram) != program; }));
}

struct Landing {
  const char* why;
  const char* link;
  const char* path;  // where the client shows it
  bool not_found;    // on the client's own view of an address with no screen
};
void PrintTo(const Landing& c, std::ostream* os) { *os << c.link; }

TEST_F(DesktopCitizenTest, EveryLinkTheProgramTakesLandsInTheClient) {
  const Landing cases[] = {
      {"a known screen", "pylo://heute", "/heute", false},
      {"a bare percent sign is no escape; the address is taken as it is", "pylo://netzwerk?q=100%", "/netzwerk", false},
      {"a broken escape in the path", "pylo://netzwerk/%zz", "/netzwerk/%zz", true},
      {"no such screen", "pylo://gibt-es-nicht", "/gibt-es-nicht", true},
  };
  Session s(suite_->webdriver, kProgram);
  suite_->anna.open_signed_in(s, "/heute");
  wait_until(s, "return !!document.querySelector('main h1')", "the today screen");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    s.execute("window.__before = true; return null;");
    ASSERT_EQ(start_with_link(c.link), 0) << "the start did not hand the link over";
    Json landed;
    try {
      landed = wait_until(s,
                          fmt::format(R"js(
        if (window.__before || document.readyState !== 'complete' || !document.querySelector('main')) return null;
        const pathname = decodeURI(location.pathname);
        if (pathname !== {}) return null;
        return {{notFound: !!document.querySelector('[data-not-found]'),
                 nav: !!document.querySelector('nav a[href]'), text: document.body.innerText.slice(0, 200)}};)js",
                                      Json(c.path).dump()),
                          "the link's screen");
    } catch (const std::exception& e) {
      ADD_FAILURE()
          << e.what()
          << s.execute("return location.href + ' ' + !!window.__before + ' ' + document.body.innerText.slice(0, 300)");
      continue;
    }
    EXPECT_EQ(landed["notFound"], c.not_found) << landed.dump();
    EXPECT_EQ(landed["nav"], true) << "the client's navigation is there: " << landed.dump();
  }
}

TEST_F(DesktopCitizenTest, TheSearchShortcutNamesThisKeyboardsKey) {
  Session s(suite_->webdriver, kProgram);
  suite_->anna.open_signed_in(s, "/heute");
  // On Linux the palette opens with Ctrl (in German "Strg"), not with Apple's ⌘.
  EXPECT_EQ(
      wait_until(s, "const k = document.querySelector('aside kbd'); return k && k.textContent;", "the search field"),
      "Strg K");
}

// The desktop entry as the install script writes it, used by the two ways a desktop opens a link:
// xdg-open with no desktop detected (its own reading of the entry) and gio.
TEST_F(DesktopCitizenTest, ALinkOpenedThroughTheDesktopEntryReachesTheRunningProgram) {
  const std::string install =
      fmt::format("{}/scripts/install-desktop-entry.sh {} >/dev/null", PYLO_REPO_ROOT, kProgram);
  ASSERT_EQ(std::system(install.c_str()), 0);
  struct Opener {
    const char* name;
    const char* command;
    const char* path;
  };
  const Opener openers[] = {
      {"xdg-open, generic",
       "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID -u KDE_FULL_SESSION xdg-open",
       "/netzwerk"},
      {"gio", "gio open", "/papierkorb"},
  };
  Session s(suite_->webdriver, kProgram);
  suite_->anna.open_signed_in(s, "/heute");
  wait_until(s, "return !!document.querySelector('main h1')", "the today screen");
  for (const auto& o : openers) {
    SCOPED_TRACE(o.name);
    const std::string command = fmt::format("{} pylo:/{} >/dev/null 2>&1", o.command, o.path);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    wait_until(
        s, fmt::format("return location.pathname === {} && document.readyState === 'complete'", Json(o.path).dump()),
        std::string("the link opened by ") + o.name);
  }
}

TEST_F(DesktopCitizenTest, ClosingTheMainWindowEndsTheProgramWithItsHiddenWindows) {
  auto s = std::make_unique<Session>(suite_->webdriver, kProgram);
  suite_->anna.open_signed_in(*s, "/heute");
  wait_until(*s, "return !!document.querySelector('main h1')", "the today screen");
  // The LinkedIn window at work in the background, as after a sign-in there.
  const Json opened = s->execute_async(R"js(
      const done = arguments[0];
      window.__PYLO_IPC__.invoke('open_linkedin_window', {mode: 'sync'}).then(() => done(true), (e) => done(String(e)));)js");
  ASSERT_EQ(opened, true);
  const pid_t program = suite_->webdriver.program_pid(kProgram);
  ASSERT_GT(program, 0);

  s->close_window();
  EXPECT_TRUE(
      eventually([&] { return kill(program, 0) != 0 || suite_->webdriver.program_pid(kProgram) != program; }, 20s))
      << "the program runs on without a window";
  // Links go to a new start, not to a program nobody sees.
  s.reset();
  EXPECT_EQ(suite_->webdriver.program_pid(kProgram), -1);
}

}  // namespace
}  // namespace pylo::e2e
