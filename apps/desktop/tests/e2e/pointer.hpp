#pragma once
// Pointer input as a user gives it, through the X server with xdotool: the display's one pointer,
// so tests that use it run alone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {

// Runs a shell command line under the test's display; its exit status.
inline int sh(const std::string& command) { return std::system(command.c_str()); }

// Another program's window from which one file can be dragged; it opens at the screen's top
// left corner, above the program's window.
class DragFileSource {
 public:
  explicit DragFileSource(const std::filesystem::path& file) {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string script = std::string(PYLO_E2E_FIXTURES) + "/drag-file-source.py";
      execl("/usr/bin/python3", "python3", script.c_str(), file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~DragFileSource() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  DragFileSource(const DragFileSource&) = delete;
  DragFileSource& operator=(const DragFileSource&) = delete;
  bool shown() const { return sh("xdotool search --onlyvisible --name '^drag-file-source$' >/dev/null") == 0; }
  // Presses on the window and lets go at (x, y) of the screen, moving in steps as a hand would.
  static void drag_to(int x, int y) {
    sh(
        fmt::format("xdotool mousemove 100 50 sleep 0.3 mousedown 1 sleep 0.2 mousemove 120 60 sleep 0.2 "
                    "mousemove {} {} sleep 0.2 mousemove {} {} sleep 0.3 mouseup 1",
                    (100 + x) / 2, (50 + y) / 2, x, y));
  }

 private:
  pid_t pid_ = -1;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Where the page's elements are on the screen: the page's origin is found once by moving the
// pointer and reading where the page saw it.
class PagePointer {
 public:
  explicit PagePointer(const Session& s) : s_(s) {
    s_.execute(
        "window.__pointerSeen = [];"
        "addEventListener('mousemove', (e) => { window.__pointerSeen.push([e.clientX, e.clientY]); });");
    // Two moves a known step apart: the page's last two points show that step, whatever came before.
    const ScreenPoint a{700, 500};
    const ScreenPoint b{a.x + 40, a.y + 30};
    sh(fmt::format("xdotool mousemove {} {} sleep 0.2 mousemove {} {}", a.x, a.y, b.x, b.y));
    auto seen = wait_until(s_,
                           fmt::format("const p = window.__pointerSeen, n = p.length;"
                                       "return n > 1 && p[n - 1][0] - p[n - 2][0] === {} && "
                                       "p[n - 1][1] - p[n - 2][1] === {} && p[n - 1];",
                                       b.x - a.x, b.y - a.y),
                           "the pointer in the page");
    origin_ = {b.x - seen[0].get<int>(), b.y - seen[1].get<int>()};
  }

  // The middle of the first element matching `css` (with the text `text`, when given), brought
  // into view first.
  ScreenPoint centre_of(const std::string& css, const std::string& text = "") const {
    auto r = s_.execute(
        "const [css, text] = arguments;"
        "const el = [...document.querySelectorAll(css)].find((e) => !text || e.textContent.trim() === text);"
        "if (!el) return null;"
        "el.scrollIntoView({block: 'nearest', inline: 'nearest'});"
        "const b = el.getBoundingClientRect(); return {x: b.left + b.width / 2, y: b.top + b.height / 2};",
        Json::array({css, text}));
    if (r.is_null()) throw std::runtime_error(fmt::format("nothing on the page matches {} {}", css, text));
    return {origin_.x + static_cast<int>(r["x"].get<double>()), origin_.y + static_cast<int>(r["y"].get<double>())};
  }
  static void click(ScreenPoint at) { sh(fmt::format("xdotool mousemove {} {} sleep 0.2 click 1", at.x, at.y)); }
  // Presses at `from` and lets go at `to`, moving in steps as a hand would. The page starts its
  // drag a moment after the first move; the steps after that carry it over, and a last small
  // move over the target lets the page accept the drop before the button is let go.
  static void drag(ScreenPoint from, ScreenPoint to) {
    std::string moves;
    for (int step = 1; step <= 5; ++step)
      moves += fmt::format(" mousemove {} {} sleep 0.15", from.x + (to.x - from.x) * step / 5,
                           from.y + (to.y - from.y) * step / 5);
    sh(
        fmt::format("xdotool mousemove {} {} sleep 0.2 mousedown 1 sleep 0.2 mousemove {} {} sleep 0.6{} "
                    "mousemove {} {} sleep 0.3 mousemove {} {} sleep 0.4 mouseup 1",
                    from.x, from.y, from.x + 12, from.y + 8, moves, to.x + 4, to.y + 4, to.x, to.y));
  }

 private:
  const Session& s_;
  ScreenPoint origin_;
};

}  // namespace pylo::e2e
