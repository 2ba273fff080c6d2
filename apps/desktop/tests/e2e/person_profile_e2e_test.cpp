// The person profile in the real program against the real local API server and its demo person:
// an attribute edited through the page's prompt, a chat export chosen through the file input, and
// the month fields of the dialog that asks whether the person worked at a company.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "api_server.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAnna = "anna.becker@nordlicht.example";
constexpr const char* kPerson = "Greta Sommerfeld";

// The enabled button in `scope` (a selector) whose text is `label`, as a script expression.
std::string button(const std::string& label, const std::string& scope = "main") {
  return fmt::format("[...document.querySelectorAll({} + ' button')].find((b) => b.textContent === {} && !b.disabled)",
                     Json(scope).dump(), Json(label).dump());
}

// Clicks the button once it is there.
void press(const Session& s, const std::string& label, const std::string& scope = "main") {
  wait_until(s, fmt::format("const b = {}; if (!b) return false; b.click(); return true;", button(label, scope)),
             "the button " + label);
}

std::string wait_for_toast(const Session& s, const std::string& text) {
  return wait_until(s,
                    fmt::format("const t = (() => {{ {} }})(); return t.includes({}) && {};", kToasts,
                                Json(text).dump(), Json(text).dump()),
                    "the toast " + text)
      .get<std::string>();
}

class PersonProfileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<ScratchHome>("pylo-person-e2e");
    api_ = std::make_unique<ApiServer>(kApiPort, home_->root() / "api");
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    api_.reset();
    home_.reset();
  }

  // A fresh program, signed in as the demo user, on the demo person's profile.
  void SetUp() override {
    session_ = std::make_unique<Session>(*server_, PYLO_DESKTOP_E2E);
    sign_in(*session_, kApiPort, kAnna, demo_password(home_->root() / "api"));
    auto found = rpc(*session_, kApiPort, "people/list", {{"search", kPerson}, {"networkChannel", "all"}});
    for (const auto& p : found)
      if (p["displayName"] == kPerson) person_id_ = p["id"];
    ASSERT_FALSE(person_id_.empty()) << found.dump();
    go_to(*session_, "/personen/" + person_id_);
    wait_until(*session_,
               fmt::format("const h = document.querySelector('main h1'); return !!h && h.textContent === {};",
                           Json(kPerson).dump()),
               "the profile's heading");
  }
  void TearDown() override {
    if (HasFailure()) {
      const auto shot = home_->root().parent_path() /
                        fmt::format("{}.png", ::testing::UnitTest::GetInstance()->current_test_info()->name());
      session_->screenshot(shot.string());
      ADD_FAILURE() << "the window at the failure: " << shot;
    }
    session_.reset();
  }

  Json profile() const { return rpc(*session_, kApiPort, "people/get", {{"id", person_id_}}); }

  static inline std::unique_ptr<ScratchHome> home_;
  static inline std::unique_ptr<ApiServer> api_;
  static inline std::unique_ptr<WebDriverServer> server_;
  std::unique_ptr<Session> session_;
  std::string person_id_;
};

TEST_F(PersonProfileTest, AnAttributeIsEditedThroughThePageSPrompt) {
  const Session& s = *session_;
  auto attribute = [&](const std::string& label) {
    const auto fields = profile()["recordFields"];
    for (const auto& field : fields)
      if (field["label"] == label) return field["display"];
    return Json();
  };
  ASSERT_EQ(attribute("Ticketgröße"), "250000");
  struct Case {
    const char* reason;
    const char* typed;
    const char* toast;
    const char* stored;  // what the server holds afterwards, and the page shows
  };
  const Case cases[] = {
      {"a word is no number: nothing is sent", "viel", "„Ticketgröße“ braucht eine Zahl, zum Beispiel 1250 oder 12,5.",
       "250000"},
      {"a decimal comma is read as the decimal point", "12,5", "Gespeichert.", "12.5"},
  };
  std::string shown = "250000";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Clicked after the script returns: the prompt holds the page until it is answered.
    s.execute(fmt::format("setTimeout(() => {}.click());", button(shown)));
    ASSERT_TRUE(eventually([&] { return s.dialog_text() == "Ticketgröße"; })) << "no prompt";
    s.answer_dialog(true, c.typed);
    wait_for_toast(s, c.toast);
    shown = c.stored;
    wait_until(s, "return !!" + button(shown) + ";", "the attribute's value on the page");
    EXPECT_EQ(attribute("Ticketgröße"), c.stored);
  }
}

TEST_F(PersonProfileTest, AChatExportChosenInTheProgramLandsInTheConversation) {
  const Session& s = *session_;
  // The demo data's own interactions come and go meanwhile; the messages are told by their texts.
  auto texts = [&] {
    std::set<Json> out;
    for (const auto& row : rpc(s, kApiPort, "people/conversation", {{"personId", person_id_}, {"limit", 500}})["rows"])
      if (!row["text"].is_null()) out.insert(row["text"]);
    return out;
  };
  const auto earlier = texts();
  // The action menu opens on a pointer press, as a user's click begins.
  wait_until(s,
             "const b = " + button("Mehr") +
                 "; if (!b) return false;"
                 "b.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, button: 0, pointerType: 'mouse'}));"
                 "return true;",
             "the action menu");
  wait_until(s,
             "const item = [...document.querySelectorAll('[role=menuitemradio]')]"
             "  .find((i) => i.textContent.includes('WhatsApp-Chat importieren'));"
             "if (!item) return false; item.click(); return true;",
             "the chat import entry");
  auto file_input = wait_until(s, "return document.querySelector('[role=dialog] input[type=file]');", "the dialog");
  const fs::path chat = fs::path(PYLO_E2E_FIXTURES) / "WhatsApp Chat mit Greta Sommerfeld.txt";
  s.type(file_input, chat.string());
  wait_until(s,
             fmt::format("return document.querySelector('[role=dialog]').textContent.includes({});",
                         Json(chat.filename().string()).dump()),
             "the chosen file's name");
  fill(s, s.execute("return document.querySelector('[role=dialog] input:not([type=file])');"), "Anna Becker");
  press(s, "Importieren", "[role=dialog]");

  wait_for_toast(s, "3 Nachrichten importiert");
  wait_until(s, "return !document.querySelector('[role=dialog]');", "the dialog to close");
  auto conversation = rpc(s, kApiPort, "people/conversation", {{"personId", person_id_}, {"limit", 500}});
  Json imported = Json::array();
  for (const auto& row : conversation["rows"])
    if (!row["text"].is_null() && !earlier.contains(row["text"]))
      imported.push_back({row["kind"], row["direction"], row["text"]});
  // Newest first; text beyond ASCII and a message over two lines arrive as written.
  EXPECT_EQ(imported, Json::parse(R"([
    ["whatsapp", "outbound", "Grüße an das Team in Övelgönne!"],
    ["whatsapp", "inbound", "Ja, gern.\nIch bringe die Zahlen mit 📈"],
    ["whatsapp", "outbound", "Hallo Greta, passt dir Donnerstag für das Term Sheet?"]
  ])"))
      << conversation.dump();

  // The conversation tab shows them.
  s.execute(
      "[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.startsWith('Interaktionen')).click();");
  wait_until(s,
             "const panel = document.querySelector('[role=tabpanel]');"
             "return !!panel && panel.textContent.includes('Grüße an das Team in Övelgönne!');",
             "the imported messages in the conversation");
}

// The same profile, typed at on the display's keyboard: nothing else may run beside it.
class PersonProfileKeyboardTest : public PersonProfileTest {
 protected:
  // Clicks with the display's pointer in the middle of `element` (or `left` pixels into it).
  static void click_with_pointer(const Session& s, const Json& element, std::optional<int> left = std::nullopt) {
    auto at = s.execute(R"js(
      const [element, left] = arguments;
      element.scrollIntoView({block: 'center'});
      const r = element.getBoundingClientRect();
      return [Math.round(screenX + (outerWidth - innerWidth) + r.x + (left ?? r.width / 2)),
              Math.round(screenY + (outerHeight - innerHeight) + r.y + r.height / 2)];)js",
                        Json::array({element, left ? Json(*left) : Json()}));
    ASSERT_EQ(sh(fmt::format("xdotool mousemove {} {} click 1", at[0].get<int>(), at[1].get<int>())), 0)
        << "xdotool is needed (./scripts/setup.sh)";
  }
  // Types `text` (without single quotes) on the display's keyboard.
  static void type_on_keyboard(const std::string& text) {
    ASSERT_EQ(sh(fmt::format("xdotool type --delay 60 '{}'", text)), 0);
  }
  static void press_key(const std::string& key) { ASSERT_EQ(sh("xdotool key " + key), 0); }
  static int sh(const std::string& command) { return std::system(command.c_str()); }
};

// WebKitGTK draws a month input as month and year parts in the system's order, without a picker:
// a user types the month, a separator and the year.
TEST_F(PersonProfileKeyboardTest, TheWorkedAtDialogTakesMonthsTypedIntoItsMonthFields) {
  const Session& s = *session_;
  press(s, "E-Mail hinzufügen");
  auto address = wait_until(s, "return document.querySelector('main input[aria-label=\"E-Mail hinzufügen\"]');",
                            "the address field");
  click_with_pointer(s, address);
  type_on_keyboard("greta@nordwind-cargo.example");
  ASSERT_EQ(s.execute("return arguments[0].value;", Json::array({address})), "greta@nordwind-cargo.example");
  press_key("Return");
  wait_until(s,
             "const d = document.querySelector('[role=dialog]');"
             "return !!d && d.querySelector('h2').textContent === 'Bei Nordwind Cargo gearbeitet?';",
             "the question whether she worked there");
  struct Field {
    const char* label;
    const char* typed;
    const char* value;
  };
  const Field fields[] = {{"Von", "03.2021", "2021-03"}, {"Bis (leer = bis heute)", "11/2023", "2023-11"}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.label);
    auto input = s.execute(
        "return [...document.querySelectorAll('[role=dialog] label')].find((l) => "
        "l.textContent.startsWith(arguments[0]))"
        ".control;",
        Json::array({f.label}));
    ASSERT_EQ(s.execute("return arguments[0].type;", Json::array({input})), "month");
    click_with_pointer(s, input, 12);  // on the month part
    type_on_keyboard(f.typed);
    EXPECT_TRUE(eventually([&] { return s.execute("return arguments[0].value;", Json::array({input})) == f.value; },
                           std::chrono::seconds(5)))
        << s.execute("return arguments[0].value;", Json::array({input}));
  }
  const auto artifacts = fs::path(PYLO_REPO_ROOT) / "e2e" / "artifacts";
  fs::create_directories(artifacts);
  s.screenshot((artifacts / "desktop-worked-at-dialog.png").string());
  press(s, "Ja, Station speichern", "[role=dialog]");
  wait_until(s, "return !document.querySelector('[role=dialog]');", "the dialog to close");
  Json station;
  const auto stations = profile()["facts"]["companies"];
  for (const auto& c : stations)
    if (c["name"] == "Nordwind Cargo") station = c;
  EXPECT_EQ(station["since"], "2021-03") << station.dump();
  EXPECT_EQ(station["until"], "2023-11");
  EXPECT_EQ(station["current"], false);
}

}  // namespace
}  // namespace pylo::e2e
