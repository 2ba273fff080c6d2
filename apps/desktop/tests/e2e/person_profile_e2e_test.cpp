// The person profile in the real program against the real local API server and its demo person:
// an attribute edited through the page's prompt, a chat export chosen through the file input, and
// the month fields of the dialog that asks whether the person worked at a company.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "api_server.hpp"
#include "demo_account.hpp"
#include "pointer.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

namespace fs = std::filesystem;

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
    suite_ = std::make_unique<DemoSuite>("pylo-person-e2e", kApiPort);
    const auto found = suite_->anna.call("people/list", {{"search", kPerson}, {"networkChannel", "all"}});
    for (const auto& p : found)
      if (p["displayName"] == kPerson) person_id_ = p["id"].get<std::string>();
    ASSERT_FALSE(person_id_.empty()) << found.dump();
  }
  static void TearDownTestSuite() { suite_.reset(); }

  // A fresh program, signed in as the demo user, on the demo person's profile.
  void SetUp() override {
    session_ = std::make_unique<Session>(suite_->webdriver, PYLO_DESKTOP_E2E);
    const Session& s = *session_;
    suite_->anna.open_signed_in(s, "/personen/" + person_id_);
    wait_until(s,
               fmt::format("const h = document.querySelector('main h1'); return !!h && h.textContent === {};",
                           Json(kPerson).dump()),
               "the profile's heading");
  }
  void TearDown() override {
    if (HasFailure()) {
      const auto shot = suite_->home.root().parent_path() /
                        fmt::format("{}.png", ::testing::UnitTest::GetInstance()->current_test_info()->name());
      session_->screenshot(shot.string());
      ADD_FAILURE() << "the window at the failure: " << shot << "; toasts: " << session_->execute(kToasts).dump();
    }
    session_.reset();
  }

  static Json profile() { return suite_->anna.call("people/get", {{"id", person_id_}}); }

  static inline std::unique_ptr<DemoSuite> suite_;
  static inline std::string person_id_;
  std::unique_ptr<Session> session_;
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
    const char* stored;  // what the server holds afterwards
    const char* shown;   // and how the German page writes it
  };
  const Case cases[] = {
      {"a word is no number: nothing is sent", "viel", "„Ticketgröße“ braucht eine Zahl, zum Beispiel 1250 oder 12,5.",
       "250000", "250.000"},
      {"a decimal comma is read as the decimal point", "12,5", "Gespeichert.", "12.5", "12,5"},
  };
  std::string shown = "250.000";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Clicked after the script returns: the prompt holds the page until it is answered.
    s.execute(fmt::format("setTimeout(() => {}.click());", button(shown)));
    ASSERT_TRUE(eventually([&] { return s.dialog_text() == "Ticketgröße"; })) << "no prompt";
    s.answer_dialog(true, c.typed);
    wait_for_toast(s, c.toast);
    shown = c.shown;
    wait_until(s, "return !!" + button(shown) + ";", "the attribute's value on the page");
    EXPECT_EQ(attribute("Ticketgröße"), c.stored);
  }
}

TEST_F(PersonProfileTest, AChatExportChosenInTheProgramLandsInTheConversation) {
  const Session& s = *session_;
  // The demo data's own interactions come and go meanwhile; the messages are told by their texts.
  auto texts = [&] {
    std::set<Json> out;
    for (const auto& row : suite_->anna.call("people/conversation", {{"personId", person_id_}, {"limit", 500}})["rows"])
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
  s.choose_file(file_input, chat.string());
  wait_until(s,
             fmt::format("return document.querySelector('[role=dialog]').textContent.includes({});",
                         Json(chat.filename().string()).dump()),
             "the chosen file's name");
  fill(s, s.execute("return document.querySelector('[role=dialog] input:not([type=file])');"), "Anna Becker");
  press(s, "Importieren", "[role=dialog]");

  wait_for_toast(s, "3 Nachrichten importiert");
  wait_until(s, "return !document.querySelector('[role=dialog]');", "the dialog to close");
  auto conversation = suite_->anna.call("people/conversation", {{"personId", person_id_}, {"limit", 500}});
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
  // Types `text` (without single quotes) on the display's keyboard.
  static void type_on_keyboard(const std::string& text) {
    ASSERT_EQ(sh(fmt::format("xdotool type --delay 60 '{}'", text)), 0) << "xdotool is needed (./scripts/setup.sh)";
  }
  static void press_key(const std::string& key) { ASSERT_EQ(sh("xdotool key " + key), 0); }
};

// WebKitGTK draws a month input as month and year parts in the system's order, without a picker:
// a user types the month, a separator and the year.
TEST_F(PersonProfileKeyboardTest, TheWorkedAtDialogTakesMonthsTypedIntoItsMonthFields) {
  const Session& s = *session_;
  press(s, "E-Mail hinzufügen");
  constexpr const char* kAddress = "main input[aria-label='E-Mail hinzufügen']";
  wait_until(s, fmt::format("return !!document.querySelector({});", Json(kAddress).dump()), "the address field");
  // The field has the focus once shown; the pointer, moved into the window, gives it the keyboard.
  PagePointer pointer(s);
  // The address as a paste would give it (typed, its letters landed out of order now and then).
  fill(s, s.execute(fmt::format("return document.querySelector({});", Json(kAddress).dump())),
       "greta@nordwind-cargo.example");
  press_key("Return");
  wait_until(s,
             "const d = document.querySelector('[role=dialog]');"
             "return !!d && d.querySelector('h2').textContent === 'Bei Nordwind Cargo gearbeitet?';",
             "the question whether she worked there");
  // Clicks land where the fields are once the dialog has grown to its size.
  wait_until(s,
             "return document.querySelector('[role=dialog]').getAnimations({subtree: true})"
             ".every((a) => a.playState === 'finished');",
             "the dialog's opening");
  struct Field {
    const char* label;
    const char* typed;
    const char* value;
  };
  const Field fields[] = {{"Von", "03.2021", "2021-03"}, {"Bis (leer = bis heute)", "11/2023", "2023-11"}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.label);
    const auto field = fmt::format("[role=dialog] input[id='{}']",
                                   s.execute("return [...document.querySelectorAll('[role=dialog] label')].find((l) => "
                                             "l.textContent.startsWith(arguments[0])).htmlFor;",
                                             Json::array({f.label}))
                                       .get<std::string>());
    // The field asked afresh each time: the dialog renders anew as the fields change.
    auto of_field = [&](const std::string& expression) {
      return s.execute("const field = document.querySelector(arguments[0]); return " + expression + ";",
                       Json::array({field}));
    };
    ASSERT_EQ(of_field("field.type"), "month");
    // On the month part, at the field's left.
    auto at = pointer.centre_of(field);
    at.x -= of_field("Math.round(field.getBoundingClientRect().width / 2) - 14").get<int>();
    PagePointer::click(at);
    type_on_keyboard(f.typed);
    EXPECT_TRUE(eventually([&] { return of_field("field.value") == f.value; }, std::chrono::seconds(5)))
        << of_field("field.value");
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
