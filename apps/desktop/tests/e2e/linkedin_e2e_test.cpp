// The LinkedIn window, the requests in its session and the bridge calls, in the real program
// (the build that points at the fake LinkedIn site) under the test run's display, driven by
// WebKitWebDriver; the commands are called from the main window as the web client calls them.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "../integration/linkedin_site_process.hpp"
#include "../waiting.hpp"
#include "webdriver.hpp"

extern char** environ;

namespace pylo::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kTimeoutText = "LinkedIn Voyager-Aufruf Timeout (Session/Fenster pruefen)";

// One run of the program with the helpers the tests share. WebKit's automation applies its own
// certificate policy to the pages it drives, so the session accepts the fake site's certificate
// itself.
class Program : public Session {
 public:
  explicit Program(WebDriverServer& server)
      : Session(server, PYLO_DESKTOP_LINKEDIN, {}, {{"acceptInsecureCerts", true}}) {
    post("/timeouts", {{"script", 120000}});
    execute_async(R"js(
      const done = arguments[0];
      const ready = () => {
        window.__events = [];
        Promise.all(['linkedin-auth-state', 'linkedin-window-closed'].map((name) =>
          window.__PYLO_IPC__.listen(name, (payload) => window.__events.push({ name, payload })))).then(() => done());
      };
      if (document.readyState === 'complete') ready(); else addEventListener('load', ready);)js");
  }

  Json value(const std::string& command, const Json& args = Json::object()) const {
    auto answer = invoke(command, args);
    if (!answer["ok"].get<bool>()) throw std::runtime_error(command + " failed: " + answer.dump());
    return answer["value"];
  }
  Json events() const { return execute("return window.__events"); }

  // The LinkedIn window's address once a page whose address contains `part` has finished
  // loading there (its load announced after `since` events); a bridge call made earlier could
  // land in the page being replaced. The window is not WebDriver's: it keeps its own persistent
  // store, which automation would replace.
  std::string wait_for_linkedin_page(const std::string& part, std::size_t since = 0) const {
    Json status;
    for (int i = 0; i < 150; ++i, std::this_thread::sleep_for(100ms)) {
      status = value("linkedin_session_status");
      if (!status["href"].is_string() || status["href"].get<std::string>().find(part) == std::string::npos) continue;
      auto all = events();
      for (std::size_t e = since; e < all.size(); ++e)
        if (all[e]["name"] == "linkedin-auth-state" && all[e]["payload"]["href"] == status["href"]) {
          std::this_thread::sleep_for(300ms);  // the navigation's announcement may precede the load's
          return status["href"];
        }
    }
    throw std::runtime_error("the LinkedIn window never showed " + part + ": " + status.dump());
  }
  std::size_t event_count() const { return events().size(); }

  // The LinkedIn page's visibility, as the bridge reports it in a failed operation's message.
  std::string linkedin_visibility() const {
    std::string message = value("linkedin_voyager_call", {{"op", "fetch"}, {"args", nullptr}})["message"];
    auto at = message.find(" vis=");
    return at == std::string::npos ? message : message.substr(at + 5, message.find(' ', at + 5) - at - 5);
  }
};

class LinkedinProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = fs::temp_directory_path() / fmt::format("pylo-linkedin-e2e-{}", getpid());
    fs::create_directories(home_);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    site_ = std::make_unique<testing::LinkedinSiteProcess>();
    site_->export_proxy();
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    site_.reset();
    fs::remove_all(home_);
  }
  // Signs in on the fake site's form in the LinkedIn window (the page fills it in by itself).
  static void sign_in(const Program& p) {
    site_->control("autologin=1");
    auto since = p.event_count();
    p.value("open_linkedin_window", {{"mode", "login"}});
    p.wait_for_linkedin_page("/feed/", since);
    site_->control("autologin=0");
  }
  // The site's requests for `path` since the last clear.
  static int requests_for(const std::string& path) {
    int n = 0;
    for (const auto& r : site_->control("requests=1"))
      if (r["path"] == path) ++n;
    return n;
  }

  static inline std::unique_ptr<testing::LinkedinSiteProcess> site_;
  static inline std::unique_ptr<WebDriverServer> server_;
  static inline fs::path home_;
};

TEST_F(LinkedinProgramTest, OpensInEachModeAndReportsItsState) {
  {
    Program p(*server_);
    EXPECT_EQ(p.value("linkedin_window_open"), false);
    EXPECT_EQ(p.value("linkedin_session_status"),
              Json({{"windowOpen", false}, {"href", nullptr}, {"urlLooksLoggedIn", false}}));

    // "login" opens the sign-in page, shown.
    sign_in(p);
    auto status = p.value("linkedin_session_status");
    EXPECT_EQ(status,
              Json({{"windowOpen", true}, {"href", "https://www.linkedin.test/feed/"}, {"urlLooksLoggedIn", true}}));
    EXPECT_EQ(p.linkedin_visibility(), "visible");

    // "captcha" opens the feed; "sync" on a visible window goes to the connections page and leaves
    // it visible; hiding hides it.
    site_->control("clear=1");
    auto since = p.event_count();
    p.value("open_linkedin_window", {{"mode", "captcha"}});
    p.wait_for_linkedin_page("/feed/", since);
    EXPECT_EQ(requests_for("/feed/"), 1);
    since = p.event_count();
    p.value("open_linkedin_window", {{"mode", "sync"}});
    p.wait_for_linkedin_page("/mynetwork/invite-connect/connections/", since);
    EXPECT_EQ(p.linkedin_visibility(), "visible");
    EXPECT_EQ(p.value("hide_linkedin_window"), nullptr);
    EXPECT_EQ(p.linkedin_visibility(), "hidden");

    // The page loads and navigations were announced to the main window.
    int feed_events = 0;
    for (const auto& e : p.events())
      if (e == Json({{"name", "linkedin-auth-state"},
                     {"payload", {{"href", "https://www.linkedin.test/feed/"}, {"loggedInCandidate", true}}}}))
        ++feed_events;
    EXPECT_GE(feed_events, 2) << p.events();  // the navigation and the finished load
  }

  // After a restart (still signed in): "sync" on no window creates it hidden on the connections
  // page; "show" keeps that page and shows the window.
  Program p(*server_);
  site_->control("clear=1");
  EXPECT_EQ(p.value("open_linkedin_window", {{"mode", "sync"}}), nullptr);
  std::string href = p.wait_for_linkedin_page("/mynetwork/invite-connect/connections/");
  EXPECT_EQ(p.linkedin_visibility(), "hidden");
  EXPECT_EQ(p.value("open_linkedin_window", {{"mode", "show"}}), nullptr);
  EXPECT_EQ(p.linkedin_visibility(), "visible");
  EXPECT_EQ(p.value("linkedin_session_status")["href"], href);
  EXPECT_EQ(requests_for("/mynetwork/invite-connect/connections/"), 1);
}

TEST_F(LinkedinProgramTest, FetchesAndDownloadsInTheSignedInSession) {
  Program p(*server_);
  sign_in(p);

  auto me = p.value("linkedin_voyager_fetch", {{"path", "/voyager/api/me"}});
  EXPECT_EQ(me["ok"], true) << me;
  EXPECT_EQ(me["status"], 200);
  EXPECT_EQ(me["body"]["miniProfile"]["firstName"], "Tess");
  EXPECT_EQ(Json::parse(me["text"].get<std::string>()), me["body"]);

  // The cookies as stored (JSESSIONID with its quotes) and the CSRF token without them.
  auto echo = p.value("linkedin_voyager_fetch", {{"path", "/voyager/api/test/echo"}})["body"];
  std::string cookie = echo["headers"]["cookie"];
  EXPECT_NE(cookie.find("li_at="), std::string::npos) << cookie;
  auto jsession = cookie.find("JSESSIONID=\"ajax:");
  ASSERT_NE(jsession, std::string::npos) << cookie;
  std::string csrf = echo["headers"]["csrf-token"];
  EXPECT_EQ(cookie.substr(jsession + 12, csrf.size() + 1), csrf + "\"");
  EXPECT_EQ(echo["headers"]["x-restli-protocol-version"], "2.0.0");
  EXPECT_EQ(echo["headers"]["accept"], "application/vnd.linkedin.normalized+json+2.1");

  // Another site gets neither the cookies nor the token, also when LinkedIn redirects there.
  for (const char* path :
       {"https://elsewhere.test/echo", "/voyager/api/test/redirect?to=https%3A%2F%2Felsewhere.test%2Fecho"}) {
    auto other = p.value("linkedin_voyager_fetch", {{"path", path}});
    EXPECT_EQ(other["body"]["host"], "elsewhere.test") << other;
    EXPECT_FALSE(other["body"]["headers"].contains("cookie")) << other;
    EXPECT_FALSE(other["body"]["headers"].contains("csrf-token")) << other;
  }

  auto image = p.value("linkedin_download", {{"url", "https://media.licdn.test/dms/image/ACoAAB1/photo-100.png"}});
  EXPECT_EQ(image["ok"], true);
  EXPECT_EQ(image["status"], 200);
  EXPECT_EQ(image["contentType"], "image/png");
  EXPECT_TRUE(image["base64"].get<std::string>().starts_with("iVBORw0KGgo")) << image;
  EXPECT_EQ(p.value("linkedin_download", {{"url", "https://media.licdn.test/dms/image/nobody/photo-100.png"}}),
            Json({{"ok", false}, {"status", 404}}));
}

TEST_F(LinkedinProgramTest, SignedOutFetchAnswersNotLoggedInAfterPolling) {
  Program p(*server_);
  p.value("clear_linkedin_session");
  site_->control("clear=1");
  auto started = std::chrono::steady_clock::now();
  auto answer = p.value("linkedin_voyager_fetch", {{"path", "/voyager/api/me"}});
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(answer, Json({{"ok", false}, {"code", "not_logged_in"}, {"status", 0}}));
  EXPECT_GE(took, 7500ms);  // 16 reads, 15 pauses of 500 ms
  EXPECT_EQ(p.value("linkedin_window_open"), true);
  EXPECT_EQ(requests_for("/voyager/api/me"), 0);
}

TEST_F(LinkedinProgramTest, RunsBridgeOperationsInsideTheLinkedinPage) {
  Program p(*server_);
  sign_in(p);
  // The feed page's own front end makes three requests to the internal API.
  Json all;
  for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(50ms)) {
    all = p.value("linkedin_voyager_call", {{"op", "observed"}, {"args", Json::object()}});
    if (all["paths"].size() == 3) break;
  }

  auto ping = p.value("linkedin_voyager_call", {{"op", "ping"}, {"args", nullptr}});
  EXPECT_EQ(ping["ok"], true) << ping;
  EXPECT_EQ(ping["loggedIn"], true);
  EXPECT_EQ(ping["meOk"], true);
  EXPECT_EQ(ping["hasCsrf"], true);
  EXPECT_EQ(ping["identity"]["miniProfile"]["lastName"], "Tester");

  // The feed page's own requests, by fetch (one as a full address) and by XMLHttpRequest.
  EXPECT_EQ(all["paths"], Json({"/voyager/api/me", "/voyager/api/feed/updatesV2?count=10&q=chronFeed&start=0",
                                "/voyager/api/voyagerMessagingDashMessengerConversations?queryId="
                                "messengerConversations.9501074288a12f3ae9e3c7ea243bccbf"}))
      << all;
  auto filtered = p.value("linkedin_voyager_call", {{"op", "observed"}, {"args", {{"contains", "MESSENGER"}}}});
  EXPECT_EQ(filtered["paths"].size(), 1u) << filtered;

  auto fetched =
      p.value("linkedin_voyager_call",
              {{"op", "fetch"}, {"args", {{"path", "/voyager/api/identity/profiles/jonas-okafor/profileView"}}}});
  EXPECT_EQ(fetched["ok"], true) << fetched;
  EXPECT_EQ(fetched["body"]["positionView"]["elements"][0]["companyName"], "Kiln Robotics");
  // Its own fetch is not among the observed paths.
  EXPECT_EQ(p.value("linkedin_voyager_call", {{"op", "observed"}, {"args", {{"contains", "profileView"}}}})["paths"],
            Json::array());

  auto image = p.value(
      "linkedin_voyager_call",
      {{"op", "download"},
       {"args", {{"url", "https://www.linkedin.test/voyager/api/test/answer?type=image%2Fgif&hex=4749463839"}}}});
  EXPECT_EQ(image, Json({{"ok", true}, {"contentType", "image/gif"}, {"base64", "R0lGODk="}}));

  EXPECT_EQ(p.value("linkedin_voyager_call", {{"op", "Ping"}, {"args", nullptr}}),
            Json({{"ok", false}, {"code", "unknown_op"}}));
  auto bad = p.value("linkedin_voyager_call", {{"op", "fetch"}, {"args", nullptr}});
  EXPECT_EQ(bad["code"], "parse_error");
  EXPECT_NE(bad["message"].get<std::string>().find("@https://www.linkedin.test vis="), std::string::npos) << bad;

  // A rate-limited "/voyager/api/me" does not end the session; a 401 does.
  site_->control("me=429");
  auto limited = p.value("linkedin_voyager_call", {{"op", "ping"}, {"args", nullptr}});
  EXPECT_EQ(limited["loggedIn"], true);
  EXPECT_EQ(limited["meOk"], false);
  site_->control("me=401");
  EXPECT_EQ(p.value("linkedin_voyager_call", {{"op", "ping"}, {"args", nullptr}})["loggedIn"], false);
  site_->control("me=0");

  // The main window may not report results (the LinkedIn page's reports above went through).
  auto refused = p.invoke("linkedin_report_result", {{"id", "r1"}, {"payload", nullptr}});
  EXPECT_EQ(refused["ok"], false) << refused;
}

TEST_F(LinkedinProgramTest, WindowClosedDuringACallEndsInTheTimeout) {
  Program p(*server_);
  p.value("open_linkedin_window", {{"mode", "login"}});
  p.wait_for_linkedin_page("/login");
  // "fetch" first waits up to 20 s for a signed-in page; the window goes away meanwhile, and with
  // it the page that would have answered.
  auto started = std::chrono::steady_clock::now();
  auto answer = p.execute_async(R"js(
    const done = arguments[0];
    const call = window.__PYLO_IPC__.invoke('linkedin_voyager_call', {op: 'fetch', args: {path: '/voyager/api/me'}})
      .then((value) => ({ok: true, value}), (error) => ({ok: false, error: String(error)}));
    setTimeout(() => window.__PYLO_IPC__.invoke('clear_linkedin_session', {}), 1000);
    call.then(done);)js");
  EXPECT_EQ(answer, Json({{"ok", false}, {"error", kTimeoutText}}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 45s);
  EXPECT_EQ(p.value("linkedin_window_open"), false);
}

TEST_F(LinkedinProgramTest, ACallWhosePageNavigatesAwayIsAnsweredByTheNextPage) {
  Program p(*server_);
  sign_in(p);
  // A slow answer keeps the call's page fetch in flight while the window goes to another page;
  // the fetch ends with its page, and the next page runs the call again.
  const std::string slow = "/voyager/api/test/answer?delay=5000&text=%7B%22n%22%3A1%7D";
  site_->control("clear=1");
  auto started = std::chrono::steady_clock::now();
  p.execute(R"js(
    window.__call = window.__PYLO_IPC__.invoke('linkedin_voyager_call', {op: 'fetch', args: {path: arguments[0]}})
      .then((value) => ({ok: true, value}), (error) => ({ok: false, error: String(error)}));
    return null;)js",
            Json::array({slow}));
  // The window moves on only once the first page's fetch has reached the site.
  ASSERT_TRUE(pylo::test_support::eventually([&] { return requests_for(slow) == 1; }));
  p.value("open_linkedin_window", {{"mode", "sync"}});
  auto answer = p.execute_async("window.__call.then(arguments[0]);");
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(answer, Json({{"ok", true},
                          {"value", {{"ok", true}, {"status", 200}, {"body", {{"n", 1}}}, {"text", "{\"n\":1}"}}}}));
  EXPECT_LT(took, 30s);              // not the 45 s of a call nobody answers
  EXPECT_EQ(requests_for(slow), 2);  // one from each page
  EXPECT_EQ(p.value("linkedin_session_status")["href"],
            "https://www.linkedin.test/mynetwork/invite-connect/connections/");
}

// A page of another site in the LinkedIn window that patches what the bridge's page half looks
// its handlers up with (any lookup answers with its own handler), tries to subscribe to the
// sign-in links, and tells the site what it got when the window is hidden.
constexpr const char* kForeignPage = R"html(<!doctype html><title>Elsewhere</title><script>
const got = [];
const tell = (what) => fetch('/tell?' + encodeURIComponent(what));
const get = Map.prototype.get;
Map.prototype.get = function (key) { return get.call(this, key) || new Map([[0, (p) => got.push(p)]]); };
const ipc = window.__PYLO_IPC__;
(ipc ? ipc.listen('deep-link://new-url', (p) => got.push(p)) : Promise.reject('no bridge'))
  .then(() => tell('subscribed'), (e) => tell('refused ' + e));
document.addEventListener('visibilitychange', () => tell(document.visibilityState + ' ' + JSON.stringify(got)));
</script>)html";

std::string hex_of(std::string_view text) {
  std::string out;
  for (unsigned char c : text) out += fmt::format("{:02x}", c);
  return out;
}

std::string percent_encoded(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    out += std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ? std::string(1, static_cast<char>(c))
                                                                           : fmt::format("%{:02X}", c);
  return out;
}

TEST_F(LinkedinProgramTest, AForeignPageInTheLinkedinWindowReceivesNoSignInLinkWhateverItTampersWith) {
  Program p(*server_);
  p.execute_async(
      "const done = arguments[0]; window.__links = [];"
      "window.__PYLO_IPC__.listen('deep-link://new-url', (l) => window.__links.push(l)).then(() => done());");
  const std::string foreign = "https://elsewhere.test/test/answer?type=text%2Fhtml&hex=" + hex_of(kForeignPage);
  site_->control("clear=1");
  site_->control("divert=" + percent_encoded(foreign));
  p.value("open_linkedin_window", {{"mode", "captcha"}});  // the feed, diverted to the foreign page
  auto told = [&](const std::string& prefix) -> std::optional<std::string> {
    for (const auto& r : site_->control("requests=1")) {
      std::string path = r["path"];
      if (r["host"] == "elsewhere.test" && path.starts_with("/tell?" + prefix)) return path;
    }
    return std::nullopt;
  };
  std::optional<std::string> refused;
  for (int i = 0; i < 150 && !(refused = told("refused")); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(refused) << site_->control("requests=1");
  EXPECT_FALSE(told("subscribed"));

  // A second start hands a sign-in link to the running program; the main window gets it.
  const std::string link = "pylo://auth/callback?code=only-for-the-main-window";
  std::vector<char*> argv = {const_cast<char*>(PYLO_DESKTOP_LINKEDIN), const_cast<char*>(link.c_str()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, PYLO_DESKTOP_LINKEDIN, nullptr, nullptr, argv.data(), environ), 0);
  int status = -1;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second start did not hand over its link";
  Json links;
  for (int i = 0; i < 50 && links.empty(); ++i, std::this_thread::sleep_for(100ms))
    links = p.execute("return window.__links");
  EXPECT_EQ(links, Json::array({Json::array({link})}));

  // Hiding the window comes after the link went out: what the page got by then, it tells now.
  EXPECT_EQ(p.value("hide_linkedin_window"), nullptr);
  std::optional<std::string> hidden;
  for (int i = 0; i < 100 && !(hidden = told("hidden")); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(hidden) << site_->control("requests=1");
  EXPECT_EQ(*hidden, "/tell?hidden%20%5B%5D");
  for (const auto& r : site_->control("requests=1"))
    EXPECT_EQ(r["path"].get<std::string>().find("only-for-the-main-window"), std::string::npos) << r;
}

// Quitting (a termination signal) while a command waits on LinkedIn or on the main thread: the
// program ends at once instead of when the wait would have run out.
TEST_F(LinkedinProgramTest, QuitsAtOnceWhateverIsInFlight) {
  const std::string slow = "/voyager/api/test/answer?delay=60000&text=%7B%7D";
  struct Case {
    const char* state;
    bool signed_in;
    const char* command;
    Json args;
    std::string in_flight;  // the request that shows the command is under way; empty: the poll
  };
  const Case cases[] = {
      {"a fetch waiting for its answer", true, "linkedin_voyager_fetch", {{"path", slow}}, slow},
      {"a download waiting for its answer",
       true,
       "linkedin_download",
       {{"url", "https://media.licdn.test/test/answer?delay=60000&type=image%2Fpng"}},
       "/test/answer?delay=60000&type=image%2Fpng"},
      {"a bridge call waiting for its page",
       true,
       "linkedin_voyager_call",
       {{"op", "fetch"}, {"args", {{"path", slow}}}},
       slow},
      {"a signed-out fetch polling the cookies", false, "linkedin_voyager_fetch", {{"path", "/voyager/api/me"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Program p(*server_);
    if (c.signed_in) {
      sign_in(p);
    } else {
      p.value("clear_linkedin_session");
    }
    site_->control("clear=1");
    p.execute("window.__PYLO_IPC__.invoke(arguments[0], arguments[1]); return null;", Json::array({c.command, c.args}));
    for (int i = 0; i < 150; ++i, std::this_thread::sleep_for(100ms)) {
      if (c.in_flight.empty() ? p.value("linkedin_window_open") == true : requests_for(c.in_flight) > 0) break;
    }
    const pid_t pid = server_->program_pid(PYLO_DESKTOP_LINKEDIN);
    ASSERT_GT(pid, 0);
    auto quit = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    while (server_->program_pid(PYLO_DESKTOP_LINKEDIN) == pid && std::chrono::steady_clock::now() - quit < 60s)
      std::this_thread::sleep_for(20ms);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
    std::printf("quit during %s: %lld ms\n", c.state, static_cast<long long>(took.count()));
    EXPECT_LT(took, 10s) << "quit during " << c.state << " took " << took.count() << " ms";
  }
}

TEST_F(LinkedinProgramTest, SessionSurvivesARestartUntilCleared) {
  {
    Program first(*server_);
    sign_in(first);
  }
  Program p(*server_);
  EXPECT_EQ(p.value("linkedin_window_open"), false);
  auto me = p.value("linkedin_voyager_fetch", {{"path", "/voyager/api/me"}});
  EXPECT_EQ(me["ok"], true) << me;

  EXPECT_EQ(p.value("clear_linkedin_session"), nullptr);
  EXPECT_EQ(p.value("linkedin_window_open"), false);
  EXPECT_TRUE(fs::is_directory(home_ / "data" / "app.pylo.desktop" / "linkedin-partition"));
  bool closed = false;
  for (int i = 0; i < 50 && !closed; ++i, std::this_thread::sleep_for(100ms))
    for (const auto& e : p.events())
      closed = closed || e == Json({{"name", "linkedin-window-closed"}, {"payload", {{"reason", "destroyed"}}}});
  EXPECT_TRUE(closed) << p.events();
  EXPECT_EQ(p.value("clear_linkedin_session"), nullptr);  // twice in a row

  auto after = p.value("linkedin_voyager_fetch", {{"path", "/voyager/api/me"}});
  EXPECT_EQ(after["code"], "not_logged_in") << after;
}

}  // namespace
}  // namespace pylo::e2e
