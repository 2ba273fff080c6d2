// The whole LinkedIn road in the real program: the web client, signed in to the real local API
// server, connects LinkedIn on the connected-accounts page; the user signs in in the LinkedIn
// window on the fake site; the sync runner leases the server's tasks, reads LinkedIn through the
// shell and completes them; a rate limit pauses the account. Driven by WebKitWebDriver; what the
// server stored is read from its database file.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "../integration/linkedin_site_process.hpp"
#include "api_server.hpp"
#include "demo_account.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The port this program's web client was built against (apart from the other end-to-end tests').
constexpr int kRoadApiPort = PYLO_LINKEDIN_E2E_API_PORT;
// The web client of this program runs a sync tick this often (set by its build).
constexpr auto kTick = 1500ms;

// The path the runner asks for a connection list first; LinkedIn's own page orders its query differently.
constexpr const char* kRunnerConnectionList =
    "/voyager/api/relationships/dash/connections?decorationId=com.linkedin.voyager.dash.deco.web.mynetwork."
    "ConnectionListWithProfile-16&q=search&sortType=RECENTLY_ADDED&start=0&count=40";

// The LinkedIn card's text, or null while it is not there.
constexpr const char* kPanelText = R"js(
  const cards = [...document.querySelectorAll('main section')].filter((s) => s.textContent.includes('Netzwerk-Sync läuft nur'));
  return cards.length ? cards[cards.length - 1].textContent : null;)js";

// The API server's database file, read beside the running server (it writes in WAL mode).
class Database {
 public:
  explicit Database(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      std::string message = sqlite3_errmsg(db_);
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The rows of `sql` with `params` bound in order, each an object of column name to value.
  Json rows(const std::string& sql, const std::vector<std::string>& params = {}) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(fmt::format("{}: {}", sql, sqlite3_errmsg(db_)));
    for (std::size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    Json out = Json::array();
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      Json row = Json::object();
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const char* name = sqlite3_column_name(statement, c);
        switch (sqlite3_column_type(statement, c)) {
          case SQLITE_INTEGER:
            row[name] = sqlite3_column_int64(statement, c);
            break;
          case SQLITE_FLOAT:
            row[name] = sqlite3_column_double(statement, c);
            break;
          case SQLITE_NULL:
            row[name] = nullptr;
            break;
          default:
            row[name] = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        }
      }
      out.push_back(std::move(row));
    }
    std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw std::runtime_error(fmt::format("{}: {}", sql, message));
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class LinkedinRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<ScratchHome>("pylo-linkedin-road-e2e");
    site_ = std::make_unique<testing::LinkedinSiteProcess>();
    site_->export_proxy();  // the program reaches the fake site's hosts through it
    api_ = std::make_unique<ApiServer>(kRoadApiPort, home_->root() / "api");
    db_ = std::make_unique<Database>(home_->root() / "api" / "pylo.sqlite");
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    db_.reset();
    api_.reset();
    site_.reset();
    unsetenv("https_proxy");
    unsetenv("no_proxy");
    home_.reset();
  }

  // Signs a new user up from the page and opens the connected-accounts page.
  static void open_connected_accounts(const Session& s) {
    sign_up_in_page(s, kRoadApiPort, "Tess Tester");
    reopen_connected_accounts(s);
  }

  // Loads the client afresh (signed in) and goes to the connected-accounts page.
  static void reopen_connected_accounts(const Session& s) {
    reload_signed_in(s, "/settings/konten");
    wait_for(s, kPanelText, "the LinkedIn panel");
  }

  // Clicks the enabled button on the page whose text starts with `label`.
  static void press(const Session& s, const std::string& label) {
    wait_for(s,
             fmt::format(R"js(
      const button = [...document.querySelectorAll('main button')].find((b) => b.textContent.startsWith({}) && !b.disabled);
      if (!button) return false;
      button.click();
      return true;
    )js",
                         Json(label).dump()),
             "the button " + label);
  }

  // wait_until, with the panel, the toasts and the server's queue in the failure.
  static Json wait_for(const Session& s, const std::string& script, const std::string& what,
                       std::chrono::seconds timeout = 30s) {
    try {
      return wait_until(s, script, what, timeout);
    } catch (const std::exception& e) {
      Json panel, toasts;
      try {
        panel = s.execute(kPanelText);
        toasts = s.execute(kToasts);
      } catch (const std::exception&) {
      }
      throw std::runtime_error(
          fmt::format("{}\npanel: {}\ntoasts: {}\ntasks: {}", e.what(), panel.dump(), toasts.dump(), tasks().dump()));
    }
  }

  // Calls a procedure of the API server as the signed-in page; its answer's value (the wire's "json").
  static Json rpc(const Session& s, const std::string& procedure, const Json& input) {
    auto answer = s.execute_async(fmt::format(R"js(
      const [input, done] = arguments;
      fetch('http://localhost:{}/api/v1/rpc/{}', {{
        method: 'POST',
        headers: {{'content-type': 'application/json', authorization: 'Bearer ' + localStorage.getItem('pylo.session-token')}},
        body: JSON.stringify({{json: input}}),
      }}).then((r) => r.json().then((body) => done({{status: r.status, body}})), (e) => done({{status: 0, body: String(e)}}));)js",
                                              kRoadApiPort, procedure),
                                  Json::array({input}));
    if (answer["status"] != 200) throw std::runtime_error(procedure + " failed: " + answer.dump());
    return answer["body"]["json"];
  }

  // Waits until `sql` (with `params`) has a row; the rows, or a failure naming `what` and the queue.
  static Json wait_for_rows(const std::string& sql, const std::vector<std::string>& params, const std::string& what,
                            std::chrono::seconds timeout = 30s) {
    Json rows;
    if (!eventually([&] { return !(rows = db_->rows(sql, params)).empty(); }, timeout))
      throw std::runtime_error(fmt::format("timed out waiting for {}; tasks: {}", what, tasks().dump()));
    return rows;
  }

  // The test user's queue (the server's demo data has queues of its own).
  static Json tasks() {
    return db_->rows(
        "SELECT id, kind, status, error_code, lease_owner FROM sync_task WHERE connected_account_id = ? "
        "ORDER BY created_at, rowid",
        {account_});
  }

  // The fake site's requests for LinkedIn's internal API by a reader of people (lists and profiles).
  static Json people_reads() {
    Json out = Json::array();
    for (const auto& r : site_->control("requests=1")) {
      const std::string path = r["path"];
      if (path.starts_with("/voyager/api/relationships/") || path.starts_with("/voyager/api/identity/"))
        out.push_back(r);
    }
    return out;
  }

  static inline std::unique_ptr<ScratchHome> home_;
  static inline std::unique_ptr<testing::LinkedinSiteProcess> site_;
  static inline std::unique_ptr<ApiServer> api_;
  static inline std::unique_ptr<Database> db_;
  static inline std::unique_ptr<WebDriverServer> server_;
  static inline std::string account_;  // the test user's LinkedIn connection
};

TEST_F(LinkedinRoadTest, ConnectsSignsInSyncsThroughTheShellAndPausesOnARateLimit) {
  Session s(*server_, PYLO_DESKTOP_LINKEDIN_E2E);
  open_connected_accounts(s);

  // Connect: the LinkedIn window opens on the sign-in page, whose form the fake site fills and
  // sends by itself; the panel notices the signed-in session and turns active. Its checks that
  // land in a page being replaced are run again by the next page, so this takes seconds, well
  // short of the 45 s a lost check would wait.
  site_->control("autologin=1");
  press(s, "LinkedIn verbinden");
  wait_for(s,
           "const t = document.querySelector('main').textContent;"
           "return t.includes('Online') && t.includes('Erneut durchsuchen') && !t.includes('Warte auf LinkedIn');",
           "the active LinkedIn connection");
  site_->control("autologin=0");
  auto toasts = s.execute(kToasts);
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), Json("LinkedIn-Session aktiv — Sync startet")), toasts.end())
      << toasts;
  auto connections_of_user = rpc(s, "linkedin/connectionStatus", Json::object());
  ASSERT_EQ(connections_of_user.size(), 1u) << connections_of_user;
  EXPECT_EQ(connections_of_user[0]["status"], "active");
  EXPECT_EQ(connections_of_user[0]["externalAccountId"], "urn:li:fs_miniProfile:ACoAAME");
  account_ = connections_of_user[0]["id"];
  const std::string& account = account_;
  // Signed in, the window was put away; it keeps the session on the feed.
  auto window = s.execute_async(
      "const done = arguments[0];"
      "window.__PYLO_IPC__.invoke('linkedin_session_status', {}).then(done, (e) => done(String(e)));");
  EXPECT_EQ(window,
            Json({{"windowOpen", true}, {"href", "https://www.linkedin.test/feed/"}, {"urlLooksLoggedIn", true}}));

  // The runner leases the connection list, reads it through the shell's request in the session
  // and completes it: the server keeps one observation per connection.
  wait_for_rows(
      "SELECT id FROM sync_task WHERE connected_account_id = ? AND kind = 'connections_page' AND status = 'done'",
      {account}, "the connection list");
  auto connections = db_->rows(
      "SELECT external_id, display_name, headline, vanity_name, picture_url, task_id IS NOT NULL AS from_task "
      "FROM external_observation WHERE connected_account_id = ? AND record_kind = 'connection' ORDER BY external_id",
      {account});
  auto observed = [](const char* id, const char* name, const char* headline, const char* vanity) {
    return Json({{"external_id", fmt::format("urn:li:fsd_profile:{}", id)},
                 {"display_name", name},
                 {"headline", headline},
                 {"vanity_name", vanity},
                 {"picture_url", fmt::format("https://media.licdn.test/dms/image/{}/photo-400.png", id)},
                 {"from_task", 1}});
  };
  EXPECT_EQ(
      connections,
      Json::array({observed("ACoAAB1", "Mara Lindqvist", "Head of Partnerships at Nordlicht GmbH", "mara-lindqvist"),
                   observed("ACoAAB2", "Jonas Okafor", "Founder · Kiln Robotics", "jonas-okafor"),
                   observed("ACoAAB3", "Inès Moreau", "CFO at Atelier Sept", "ines-moreau")}));
  // The list was read by the shell (no page's referrer) with the session's cookie and CSRF token.
  auto reads = people_reads();
  auto list =
      std::find_if(reads.begin(), reads.end(), [](const Json& r) { return r["path"] == kRunnerConnectionList; });
  ASSERT_NE(list, reads.end()) << reads;
  EXPECT_NE((*list)["cookie"].get<std::string>().find("li_at="), std::string::npos) << *list;
  EXPECT_TRUE((*list)["csrf"].is_string() && (*list)["csrf"].get<std::string>().starts_with("ajax:")) << *list;
  EXPECT_TRUE((*list)["referer"].is_null()) << *list;

  // The profiles it queued follow, one per tick, with their positions.
  wait_for_rows(
      "SELECT 1 WHERE (SELECT count(*) FROM sync_task WHERE connected_account_id = ?1 AND kind = 'enrich_profile' "
      "AND status = 'done') = 3 AND NOT EXISTS (SELECT 1 FROM sync_task WHERE connected_account_id = ?1 "
      "AND status IN ('pending', 'leased'))",
      {account}, "the three profiles");
  auto profiles = db_->rows(
      "SELECT external_id, display_name, experience_json FROM external_observation "
      "WHERE connected_account_id = ? AND record_kind = 'profile' ORDER BY external_id",
      {account});
  ASSERT_EQ(profiles.size(), 3u) << profiles;
  EXPECT_EQ(profiles[0]["display_name"], "Mara Lindqvist");
  EXPECT_EQ(
      Json::parse(profiles[0]["experience_json"].get<std::string>()),
      Json::parse(
          R"([{"title":"Head of Partnerships","companyName":"Nordlicht GmbH","startedOn":"2021-4","endedOn":null,"current":true},
                            {"title":"Partner Manager","companyName":"Brightwave AG","startedOn":"2017-9","endedOn":"2021-3","current":false}])"));
  wait_for(s,
           "return document.querySelector('main').textContent.includes('3 Verbindungen · 3 Profile · 0 zur Prüfung');",
           "the progress of the sync");
  const auto artifacts = fs::path(PYLO_REPO_ROOT) / "e2e" / "artifacts";
  fs::create_directories(artifacts);
  s.screenshot((artifacts / "desktop-linkedin-active.png").string());

  // A new walk of the list meets LinkedIn's rate limit: the account pauses for a day and the
  // task waits for the pause's end.
  site_->control("connections=429");
  site_->control("clear=1");
  press(s, "Erneut durchsuchen");
  auto limited = wait_for_rows(
      "SELECT id, status FROM sync_task WHERE connected_account_id = ? AND kind = 'connections_page' "
      "AND error_code = 'rate_limit:429'",
      {account}, "the rate-limited connection list");
  EXPECT_EQ(limited[0]["status"], "pending");
  const std::string limited_task = limited[0]["id"];
  auto settings =
      Json::parse(db_->rows("SELECT settings_json FROM connected_account WHERE id = ?", {account})[0]["settings_json"]
                      .get<std::string>());
  EXPECT_EQ(settings["pauseReason"], "cooldown");
  EXPECT_TRUE(settings["cooldownUntil"].is_string()) << settings;
  wait_for(s, "return document.querySelector('main').textContent.includes('Pausiert wegen Block/Limit — weiter ab');",
           "the pause in the panel");

  // While the pause lasts, ticks come and go and nothing is leased or read.
  const auto watch_until = std::chrono::steady_clock::now() + 4 * kTick;
  while (std::chrono::steady_clock::now() < watch_until) {
    auto leased =
        db_->rows("SELECT id, kind FROM sync_task WHERE connected_account_id = ? AND status = 'leased'", {account});
    ASSERT_TRUE(leased.empty()) << leased;
    std::this_thread::sleep_for(100ms);
  }
  auto during = people_reads();
  ASSERT_EQ(during.size(), 1u) << during;  // the one answered with 429
  EXPECT_EQ(during[0]["path"], kRunnerConnectionList);

  // The pause ends (here: lifted through the API before its time); once the page knows, the same
  // task is leased again and read.
  site_->control("connections=0");
  rpc(s, "linkedin/updateSettings",
      {{"id", account}, {"settings", {{"cooldownUntil", nullptr}, {"pauseReason", nullptr}}}});
  reopen_connected_accounts(s);
  wait_for_rows("SELECT 1 FROM sync_task WHERE id = ? AND status = 'done'", {limited_task},
                "the connection list read after the pause");
  EXPECT_EQ(people_reads().size(), 2u);
}

}  // namespace
}  // namespace pylo::e2e
