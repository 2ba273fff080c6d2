// Desktop sign-in in the real program against the real local API server: the Google button opens
// the system browser (a test handler that follows the local consent page and starts the program
// with the returned pylo: link), links given at start, and the session after a restart.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "api_server.hpp"
#include "support.hpp"
#include "webdriver.hpp"

extern char** environ;

namespace pylo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kExchange = "/api/v1/desktop-auth/exchange";
constexpr const char* kGetSession = "/api/auth/get-session";
const std::string kFixtures = PYLO_E2E_FIXTURES;
const std::string kProgram = PYLO_DESKTOP_E2E;

std::string run_and_read(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error(command + " failed");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Starts a desktop Google sign-in at the API server as the program would, and follows the consent
// as the user would in the browser: gives the pylo: link the server returns.
std::string callback_link(const std::string& api, const std::string& email) {
  Json start = {{"provider", "google"},
                {"callbackURL", api + "/api/v1/desktop-auth/complete?next=%2F"},
                {"disableRedirect", true}};
  auto answer = http("POST", api + "/api/auth/sign-in/social", &start);
  if (answer.status != 200) throw std::runtime_error("sign-in/social: " + answer.body.dump());
  return run_and_read(
      fmt::format("'{}/follow-consent.sh' '{}' '{}' 'E2E'", kFixtures, answer.body["url"].get<std::string>(), email));
}

// The user the API server knows for a bearer token (null when the token holds no session).
Json session_user(const std::string& api, const std::string& token) {
  CURL* curl = curl_easy_init();
  std::string body;
  const std::string url = api + kGetSession;
  const std::string auth = "Authorization: Bearer " + token;
  curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, size * n);
        return size * n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) throw std::runtime_error(curl_easy_strerror(rc));
  auto session = Json::parse(body, nullptr, false);
  return session.is_object() ? session["user"] : Json();
}

class SignInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<ScratchHome>("pylo-signin-e2e");
    browser_log_ = home_->root() / "browser.log";
    // The scratch home's default browser is the test handler.
    home_->set_default_handler(fmt::format("{}/system-browser.sh {} {}", kFixtures, kProgram, browser_log_.string()),
                               {"http", "https"});
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    home_.reset();
  }

  // The API server on the program's own port, as the Google sign-in needs (its callbacks name it).
  void serve_directly() { api_ = std::make_unique<ApiServer>(kApiPort, home_->root() / "api"); }
  // The API server elsewhere, with the forwarding server on the program's port.
  void serve_through_proxy() {
    int port = free_port();
    api_ = std::make_unique<ApiServer>(port, home_->root() / "api");
    proxy_ = std::make_unique<ApiProxy>(kApiPort, fmt::format("http://127.0.0.1:{}", port));
  }
  void TearDown() override {
    proxy_.reset();
    api_.reset();
    std::filesystem::remove_all(home_->root() / "api");
  }

  static inline std::unique_ptr<ScratchHome> home_;
  static inline std::filesystem::path browser_log_;
  static inline std::unique_ptr<WebDriverServer> server_;
  std::unique_ptr<ApiServer> api_;
  std::unique_ptr<ApiProxy> proxy_;
};

TEST_F(SignInTest, GoogleButtonSignsInThroughTheSystemBrowserAndTheRunningProgram) {
  serve_directly();
  Session s(*server_, kProgram);
  wait_until(s, "return location.pathname === '/login' && !!document.querySelector('form');", "the sign-in page");
  s.execute(
      "[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Weiter mit Google')).click();");

  auto opened = wait_until(s, std::string("const t = (() => {") + kToasts + "})(); return t.length > 0 && t;",
                           "the browser notice");
  EXPECT_EQ(opened, Json::array({"Browser geöffnet — nach dem Anmelden kehrst du hierher zurück."}));
  EXPECT_EQ(s.execute("return location.pathname;"), "/login");

  // The handler followed the consent and handed the link over; the program exchanged the code,
  // said so and loaded the signed-in client.
  auto signed_in = wait_until(s,
                              std::string("const t = (() => {") + kToasts +
                                  "})(); return location.pathname === '/netzwerk' && t.includes('Angemeldet.') && "
                                  "localStorage.getItem('pylo.session-token');",
                              "the signed-in client", 60s);
  auto user = session_user(api_->url(), signed_in.get<std::string>());
  EXPECT_EQ(user["email"], "e2e@pylo.test");
  auto log = read_file(browser_log_);
  EXPECT_NE(log.find(fmt::format("open http://localhost:{}/dev/google/authorize?", kApiPort)), std::string::npos)
      << log;
  EXPECT_NE(log.find("link pylo://auth/callback?code="), std::string::npos) << log;

  const auto artifacts = std::filesystem::path(PYLO_REPO_ROOT) / "e2e" / "artifacts";
  std::filesystem::create_directories(artifacts);
  s.screenshot((artifacts / "desktop-signed-in.png").string());
}

TEST_F(SignInTest, CallbackWithoutCodeShowsTheFailureAndSendsNothing) {
  serve_through_proxy();
  Session s(*server_, kProgram, {"pylo://auth/callback?next=%2Fheute"});
  auto toasts = wait_until(s, std::string("const t = (() => {") + kToasts + "})(); return t.length > 0 && t;",
                           "the failure notice");
  EXPECT_EQ(toasts, Json::array({"Anmeldung über den Browser ist fehlgeschlagen."}));
  EXPECT_EQ(s.execute("return [location.pathname, localStorage.getItem('pylo.session-token')];"),
            Json::array({"/login", nullptr}));
  EXPECT_TRUE(proxy_->seen(kExchange).empty());
}

TEST_F(SignInTest, TwoCallbackLinksAtStartAreExchangedOneAfterTheOther) {
  serve_through_proxy();
  const std::string first = callback_link(api_->url(), "erste@pylo.test");
  const std::string second = callback_link(api_->url(), "zweite@pylo.test");
  // Each exchange is held a while, so that one started during another would be seen.
  proxy_->hold(kExchange);
  Session s(*server_, kProgram, {first, second});
  for (std::size_t answered = 0; answered < 2; ++answered) {
    ASSERT_TRUE(eventually([&] { return proxy_->held_now() == 1; })) << "exchange " << answered + 1;
    // Not a wait for anything: the time a second exchange, started alongside, would need to arrive.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(proxy_->held_now(), 1);
    proxy_->release_held();
    ASSERT_TRUE(proxy_->wait_for(kExchange, answered + 1, 30s));
    proxy_->hold(kExchange);
  }
  proxy_->release_held();
  auto exchanges = proxy_->seen(kExchange);
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_EQ(proxy_->most_at_once(kExchange), 1);
  for (const auto& e : exchanges) EXPECT_EQ(e.status, 200) << e.response_body;
  EXPECT_NE(exchanges[0].request_body, exchanges[1].request_body);

  // The program keeps the last session, and both codes are used up.
  const auto last = Json::parse(exchanges[1].response_body)["token"];
  wait_until(s,
             fmt::format("return location.pathname === '/netzwerk' && "
                         "localStorage.getItem('pylo.session-token') === {};",
                         last.dump()),
             "the second session in the signed-in client");
  EXPECT_EQ(session_user(api_->url(), last.get<std::string>())["email"], "zweite@pylo.test");
  for (const auto& link : {first, second}) {
    Json body = {{"code", link.substr(link.find("code=") + 5, link.find('&') - link.find("code=") - 5)}};
    EXPECT_EQ(http("POST", api_->url() + kExchange, &body).status, 400) << link;
  }
}

// Started as a user starts it (no WebDriver, whose pages keep nothing on disk): the session the
// first run signs in with is still there after a restart.
TEST_F(SignInTest, SessionSurvivesARestart) {
  serve_through_proxy();
  const std::string link = callback_link(api_->url(), "bleibt@pylo.test");
  auto run_program = [&](std::vector<std::string> args, std::size_t sessions_seen) {
    std::vector<char*> argv = {const_cast<char*>(kProgram.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, kProgram.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // A session check answered with the session means the client found its token.
    bool signed_in = eventually(
        [&] {
          auto checks = proxy_->seen(kGetSession);
          return checks.size() > sessions_seen &&
                 Json::parse(checks.back().response_body, nullptr, false).contains("user");
        },
        60s);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return signed_in;
  };

  ASSERT_TRUE(run_program({link}, 0)) << "the first run did not sign in";
  ASSERT_EQ(proxy_->seen(kExchange).size(), 1u);
  auto token = Json::parse(proxy_->seen(kExchange).front().response_body)["token"].get<std::string>();

  const auto checks_before = proxy_->seen(kGetSession).size();
  ASSERT_TRUE(run_program({}, checks_before)) << "the restarted program is signed out";
  auto last = proxy_->seen(kGetSession).back();
  EXPECT_EQ(last.request_headers.at("authorization"), "Bearer " + token);
  EXPECT_EQ(Json::parse(last.response_body)["user"]["email"], "bleibt@pylo.test");
  EXPECT_EQ(proxy_->seen(kExchange).size(), 1u);
}

}  // namespace
}  // namespace pylo::e2e
