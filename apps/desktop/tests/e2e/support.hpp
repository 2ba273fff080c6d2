#pragma once
// Shared pieces of the end-to-end tests against the local API server: a scratch home for the
// program, waiting on a condition in the page, and the program's own API port.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/core.h>
#include <unistd.h>

#include "../waiting.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {

// The port the end-to-end program's API base address names.
constexpr int kApiPort = PYLO_E2E_API_PORT;

// A temporary directory holding the program's XDG directories (set for this process and all it
// starts); removed with the object.
class ScratchHome {
 public:
  explicit ScratchHome(const std::string& name)
      : root_(std::filesystem::temp_directory_path() / fmt::format("{}-{}", name, getpid())) {
    std::filesystem::remove_all(root_);
    for (const char* dir : {"data", "cache", "config", "run"}) std::filesystem::create_directories(root_ / dir);
    std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  const std::filesystem::path& root() const { return root_; }
  // Makes this the user's home, with the download folder named as a desktop session names it;
  // gives that folder.
  std::filesystem::path make_home_with_downloads() const {
    setenv("HOME", root_.c_str(), 1);
    std::ofstream(root_ / "config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << (root_ / "Downloads").string() << "\"\n";
    return root_ / "Downloads";
  }
  // Makes `exec` (with the address as its last argument) the default handler of these URL
  // schemes for programs started from here.
  void set_default_handler(const std::string& exec, std::initializer_list<std::string_view> schemes) const {
    std::filesystem::create_directories(root_ / "data" / "applications");
    std::ofstream entry(root_ / "data" / "applications" / "pylo-e2e-handler.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Pylo E2E Handler\nNoDisplay=true\nExec=" << exec
          << " %u\nMimeType=";
    std::ofstream defaults(root_ / "config" / "mimeapps.list");
    defaults << "[Default Applications]\n";
    for (auto scheme : schemes) {
      entry << "x-scheme-handler/" << scheme << ";";
      defaults << "x-scheme-handler/" << scheme << "=pylo-e2e-handler.desktop\n";
    }
    entry << "\n";
  }

 private:
  std::filesystem::path root_;
};

// A file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Evaluates `script` (which returns a value) in the page until the value is neither null nor
// false, and gives it; throws with `what` and the last value when `timeout` passes first. Page
// loads in between are expected, so a failing evaluation counts as "not yet".
inline Json wait_until(const Session& s, const std::string& script, const std::string& what,
                       std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Json last;
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      last = s.execute(script);
      if (!last.is_null() && last != Json(false)) return last;
    } catch (const std::exception& e) {
      last = e.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error(fmt::format("timed out waiting for {}; last: {}", what, last.dump()));
}

using test_support::eventually;

// The texts of the toasts shown now.
constexpr const char* kToasts =
    "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent);";

// Gives a text field `element` the value `text` as the page's own input would (a controlled field
// follows). WebKitWebDriver's typing is unsupported in a program's window; tests that need real
// keystrokes type on the display's keyboard.
inline void fill(const Session& s, const Json& element, const std::string& text) {
  s.execute(R"js(
    const [field, text] = arguments;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
    field.dispatchEvent(new Event('input', {bubbles: true}));)js",
            Json::array({element, text}));
}

// Clicks the first element matching `css`. (WebKitWebDriver refuses its own element click in a
// program's window, so the click is the element's.)
inline void click(const Session& s, const std::string& css) {
  s.execute("document.querySelector(arguments[0]).click();", Json::array({css}));
}

}  // namespace pylo::e2e
