// The WhatsApp panel in the real program against the real local API server and the sync-agent
// stand-in, which the program starts, watches, stops and resets; driven by WebKitWebDriver.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
namespace fs = std::filesystem;

// The panel's own check of the agent runs this often.
constexpr auto kAgentCheckInterval = 30s;

// The page's text of the WhatsApp panel, or null while it is not there.
constexpr const char* kPanelText = R"js(
  const heading = [...document.querySelectorAll('h2')].find((h) => h.textContent === 'WhatsApp');
  return heading ? heading.parentElement.textContent : null;
)js";

class WhatsAppAgentTest : public ::testing::Test {
 protected:
  // The agent's port is fixed: one test run at a time uses it.
  testing::FixedPortTurn agent_port_turn_{8787};

  static void SetUpTestSuite() {
    home_ = std::make_unique<ScratchHome>("pylo-whatsapp-e2e");
    api_ = std::make_unique<ApiServer>(kApiPort, home_->root() / "api");
    // The stand-in's simulated phone scans a shown code after 3 s.
    setenv("SYNC_AGENT_PAIR_AFTER_MS", "3000", 1);
    // Started from the desktop sources, the program runs the agent through the workspace's package runner.
    previous_dir_ = fs::current_path();
    fs::current_path(fs::path(PYLO_REPO_ROOT) / "apps" / "desktop");
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    fs::current_path(previous_dir_);
    api_.reset();
    home_.reset();
  }

  // Signs a new user up from the page and opens the connected-accounts page.
  static void open_connected_accounts(const Session& s) {
    sign_up_in_page(s, kApiPort, "Wanda Agent");
    reload_signed_in(s, "/settings/konten");
    wait_until(s, kPanelText, "the WhatsApp panel");
  }

  // Clicks the enabled button whose text starts with `label`: on the page, or in the confirmation dialog.
  static void press(const Session& s, const std::string& label, bool in_dialog = false) {
    wait_until(s,
               fmt::format(R"js(
      const scope = {} ? document.querySelector('[role=alertdialog], [role=dialog]') : document.querySelector('main');
      const button = scope && [...scope.querySelectorAll('button')].find((b) => b.textContent.startsWith({}) && !b.disabled);
      if (!button) return false;
      button.click();
      return true;
    )js",
                           in_dialog, Json(label).dump()),
               "the button " + label);
  }
  static void confirm(const Session& s, const std::string& label) { press(s, label, true); }

  // wait_until, with the page's text and the agent's log in the failure.
  static Json wait_for(const Session& s, const std::string& script, const std::string& what,
                       std::chrono::seconds timeout = 30s) {
    try {
      return wait_until(s, script, what, timeout);
    } catch (const std::exception& e) {
      std::string log;
      if (auto dir = agent_dir()) {
        std::ifstream in(*dir / "agent.log");
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (log.size() > 2000) log = log.substr(log.size() - 2000);
      }
      Json page;
      try {
        page = s.execute("return document.querySelector('main') && document.querySelector('main').textContent;");
      } catch (const std::exception&) {
      }
      throw std::runtime_error(fmt::format("{}\npage: {}\nagent log:\n{}", e.what(), page.dump(), log));
    }
  }

  static std::optional<fs::path> agent_dir() {
    for (const auto& entry : fs::recursive_directory_iterator(home_->root() / "data")) {
      if (entry.is_directory() && entry.path().filename() == "whatsapp-agent") return entry.path();
    }
    return std::nullopt;
  }

  static pid_t agent_pid() {
    auto dir = agent_dir();
    if (!dir) return -1;
    std::ifstream in(*dir / "agent.pid");
    pid_t pid = -1;
    in >> pid;
    return pid;
  }

  static std::string panel(const Session& s) { return s.execute(kPanelText).get<std::string>(); }

  static inline std::unique_ptr<ScratchHome> home_;
  static inline std::unique_ptr<ApiServer> api_;
  static inline std::unique_ptr<WebDriverServer> server_;
  static inline fs::path previous_dir_;
  const std::string program_ = PYLO_DESKTOP_E2E;
};

TEST_F(WhatsAppAgentTest, ConnectPairsShowsStatsStopsReconnectsAndResets) {
  Session s(*server_, program_);
  open_connected_accounts(s);
  press(s, "WhatsApp verbinden");

  // The agent starts and hands over its pairing code, which the panel draws itself as an image.
  auto qr = wait_for(s,
                     "const img = document.querySelector('img[alt=\"WhatsApp QR\"]');"
                     "return img && img.complete && img.naturalWidth > 0 && img.src;",
                     "the pairing code", 60s);
  EXPECT_TRUE(qr.get<std::string>().starts_with("data:image/svg+xml;")) << qr;
  EXPECT_EQ(s.invoke("whatsapp_agent_running"), Json({{"ok", true}, {"value", true}}));
  auto dir = agent_dir();
  ASSERT_TRUE(dir.has_value());
  EXPECT_TRUE(fs::exists(*dir / "agent.env"));

  // After the scan the code goes; the agent's reports reach the API server and its stats the panel.
  wait_for(s, "return !document.querySelector('img[alt=\"WhatsApp QR\"]');", "the code to go", 30s);
  wait_for(s,
           "const t = document.querySelector('main').textContent;"
           "return /\\+49\\d+ · connected · [1-9]\\d* übertragen/.test(t) && t.includes('aktiv') && t;",
           "the connected account with delivered reports", 60s);

  // Stop: the agent ends, the login stays on disk, and the panel offers to reconnect.
  press(s, "Trennen");
  confirm(s, "Trennen");
  wait_for(s, "return document.querySelector('main').textContent.includes('Erneut verbinden');",
           "the reconnect button");
  EXPECT_EQ(s.invoke("whatsapp_agent_running"), Json({{"ok", true}, {"value", false}}));
  EXPECT_FALSE(fs::exists(*dir / "agent.env"));
  EXPECT_TRUE(fs::exists(*dir / "auth" / "creds.json"));

  // Reconnect works without a new code.
  press(s, "Erneut verbinden");
  wait_for(s, "return /· connected ·/.test(document.querySelector('main').textContent);",
           "the agent to be connected again", 60s);
  EXPECT_EQ(s.execute("return !!document.querySelector('img[alt=\"WhatsApp QR\"]');"), false);

  // Reset: the agent unlinks, the local store is wiped and the server forgets the connection.
  press(s, "Verbindung löschen");
  confirm(s, "Verbindung löschen");
  wait_for(s,
           "const t = document.body.textContent;"
           "return t.includes('WhatsApp-Verbindung gelöscht.') && t.includes('WhatsApp verbinden');",
           "the connect form after the reset", 30s);
  EXPECT_EQ(s.invoke("whatsapp_agent_running"), Json({{"ok", true}, {"value", false}}));
  EXPECT_FALSE(fs::exists(*dir / "auth"));
  EXPECT_FALSE(fs::exists(*dir / "agent.env"));
}

TEST_F(WhatsAppAgentTest, AnAgentKilledFromOutsideIsNoticedWithinTheCheckInterval) {
  Session s(*server_, program_);
  open_connected_accounts(s);
  press(s, "WhatsApp verbinden");
  wait_for(s, "return /· (qr|connecting|connected) ·/.test(document.querySelector('main').textContent);",
           "the agent's status", 60s);
  const pid_t pid = agent_pid();
  ASSERT_GT(pid, 1);

  ASSERT_EQ(kill(-pid, SIGKILL), 0);
  // The panel checks every 30 s; the margin covers the page's own timer and the polling here.
  wait_for(s,
           "const t = document.querySelector('main').textContent;"
           "return /· disconnected/.test(t) && t.includes('Erneut verbinden');",
           "the panel to notice", kAgentCheckInterval + 10s);
  EXPECT_EQ(s.invoke("whatsapp_agent_running"), Json({{"ok", true}, {"value", false}}));
}

}  // namespace
}  // namespace pylo::e2e
