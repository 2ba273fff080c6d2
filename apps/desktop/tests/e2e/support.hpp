#pragma once
// Shared pieces of the end-to-end tests against the local API server: a scratch home for the
// program, waiting on a condition in the page, and the program's own API port.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include <fmt/core.h>
#include <unistd.h>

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

 private:
  std::filesystem::path root_;
};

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

// Waits until `condition` holds; false when `timeout` passes first.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// The texts of the toasts shown now.
constexpr const char* kToasts =
    "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent);";

// The demo users' password, from the note the API server writes beside its database in `api_dir`.
inline std::string demo_password(const std::filesystem::path& api_dir) {
  std::ifstream in(api_dir / "demo-login.txt");
  const std::string note((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch match;
  if (!std::regex_search(note, match, std::regex(R"(Password \(both\): (\S+))")))
    throw std::runtime_error("no demo password in " + note);
  return match[1];
}

// Signs `email` in at the API server on `api_port` from the sign-in page, as its form would, and
// loads the client afresh with the session where the client keeps it.
inline void sign_in(const Session& s, int api_port, const std::string& email, const std::string& password) {
  wait_until(s, "return document.readyState === 'complete' && location.pathname === '/login'", "the sign-in page");
  auto token = s.execute_async(
      R"js(
    const [url, email, password, done] = arguments;
    fetch(url, {method: 'POST', headers: {'content-type': 'application/json'}, body: JSON.stringify({email, password})})
      .then((r) => done(r.headers.get('set-auth-token')), (e) => done(String(e)));)js",
      Json::array({fmt::format("http://localhost:{}/api/auth/sign-in/email", api_port), email, password}));
  if (!token.is_string()) throw std::runtime_error("the sign-in of " + email + " failed: " + token.dump());
  s.execute("localStorage.setItem('pylo.session-token', arguments[0]);", Json::array({token}));
  s.post("/url", {{"url", "pylo-app://localhost/index.html"}});
  wait_until(s,
             "return document.readyState === 'complete' && location.pathname !== '/login' && "
             "!!document.querySelector('main')",
             "the signed-in start page");
}

// Moves the client to `path` as its own links do, without loading it afresh.
inline void go_to(const Session& s, const std::string& path) {
  s.execute("history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));",
            Json::array({path}));
}

// Calls a procedure of the API server on `api_port` as the page's signed-in user; the answer's
// value (the wire's "json").
inline Json rpc(const Session& s, int api_port, const std::string& procedure, const Json& input) {
  auto answer =
      s.execute_async(R"js(
    const [url, input, done] = arguments;
    fetch(url, {
      method: 'POST',
      headers: {'content-type': 'application/json', authorization: 'Bearer ' + localStorage.getItem('pylo.session-token')},
      body: JSON.stringify({json: input}),
    }).then((r) => r.json().then((body) => done({status: r.status, body})), (e) => done({status: 0, body: String(e)}));)js",
                      Json::array({fmt::format("http://localhost:{}/api/v1/rpc/{}", api_port, procedure), input}));
  if (answer["status"] != 200) throw std::runtime_error(procedure + " failed: " + answer.dump());
  return answer["body"]["json"];
}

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
