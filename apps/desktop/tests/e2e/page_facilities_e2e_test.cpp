// What a page of the program can do beyond the command bridge, in the real program's window:
// script dialogs, files handed to a file input, and downloads.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PageFacilitiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<ScratchHome>("pylo-page-facilities");
    setenv("HOME", home_->root().c_str(), 1);
    // Where the user's download folder is, as a desktop session writes it.
    std::ofstream(home_->root() / "config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << (home_->root() / "Downloads").string() << "\"\n";
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    home_.reset();
  }
  void SetUp() override {
    session_ = std::make_unique<Session>(*server_, PYLO_DESKTOP_FIXTURE);
    session_->execute_async(
        "const done = arguments[0];"
        "if (document.readyState === 'complete') done(); else addEventListener('load', () => done());");
  }
  void TearDown() override { session_.reset(); }

  static inline std::unique_ptr<ScratchHome> home_;
  static inline std::unique_ptr<WebDriverServer> server_;
  std::unique_ptr<Session> session_;
};

TEST_F(PageFacilitiesTest, ScriptDialogsWaitForTheUserInTheWindow) {
  const Session& s = *session_;
  struct Case {
    const char* reason;
    const char* call;
    const char* message;
    std::optional<std::string> typed;
    bool accept;
    Json result;
  };
  const Case cases[] = {
      {"a prompt gives what the user typed", "prompt('Wert für Telefon', '+49')", "Wert für Telefon", "+49 30 1234",
       true, "+49 30 1234"},
      {"a prompt the user cancels gives null", "prompt('Wert für Telefon', '+49')", "Wert für Telefon", std::nullopt,
       false, nullptr},
      {"a confirmed question gives true", "confirm('Liste löschen?')", "Liste löschen?", std::nullopt, true, true},
      {"a declined question gives false", "confirm('Liste löschen?')", "Liste löschen?", std::nullopt, false, false},
      {"an alert is acknowledged", "alert('Gespeichert')", "Gespeichert", std::nullopt, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Opened after the script returns: the dialog holds the page until it is answered.
    s.execute(fmt::format("window.__answer = 'pending'; setTimeout(() => {{ window.__answer = {}; }});", c.call));
    EXPECT_TRUE(eventually([&] {
      try {
        return s.get("/alert/text") == c.message;
      } catch (const std::exception&) {
        return false;
      }
    }));
    if (c.typed) s.post("/alert/text", {{"text", *c.typed}});
    s.post(c.accept ? "/alert/accept" : "/alert/dismiss", Json::object());
    EXPECT_EQ(s.execute("return window.__answer === undefined ? null : window.__answer;"), c.result);
  }
}

TEST_F(PageFacilitiesTest, AFileInputReceivesTheChosenFile) {
  const Session& s = *session_;
  const fs::path chat = home_->root() / "Chat mit Ada.txt";
  std::ofstream(chat) << "[01.02.26, 10:00] Ada: Hallo";
  s.execute(
      "document.body.innerHTML = '<input type=file id=chat accept=.txt,.zip>';"
      "window.__chosen = null;"
      "document.getElementById('chat').onchange = (e) => e.target.files[0].text().then("
      "  (text) => { window.__chosen = { name: e.target.files[0].name, text }; });");
  auto input = s.post("/element", {{"using", "css selector"}, {"value", "#chat"}});
  s.post(fmt::format("/element/{}/value", input.begin().value().get<std::string>()), {{"text", chat.string()}});
  auto chosen = wait_until(s, "return window.__chosen;", "the chosen file");
  EXPECT_EQ(chosen["name"], "Chat mit Ada.txt");
  EXPECT_EQ(chosen["text"], "[01.02.26, 10:00] Ada: Hallo");
}

TEST_F(PageFacilitiesTest, DownloadsLandInTheDownloadFolderUnderAFreshNameOfTheirOwn) {
  const Session& s = *session_;
  const fs::path downloads = home_->root() / "Downloads";
  fs::create_directories(downloads);
  std::ofstream(downloads / "Liste.csv") << "earlier";
  const char* download = R"js(
    const [name, text] = arguments;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
  )js";
  struct Case {
    const char* reason;
    const char* suggested;
    const char* text;
    const char* saved_as;
  };
  const Case cases[] = {
      {"a taken name gets a number", "Liste.csv", "Name;Firma\nAda;Nordlicht\n", "Liste (2).csv"},
      {"folder parts cannot leave the folder", "../../Liste.csv", "zweite", "Liste (3).csv"},
      // WebKit adds the extension of the download's type to a name without one.
      {"a hidden name is made visible", ".profile", "export ohne Namen", "profile.csv"},
      {"non-ASCII names are kept", "Grüße.csv", "ü", "Grüße.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    s.execute(download, Json::array({c.suggested, c.text}));
    const fs::path saved = downloads / c.saved_as;
    EXPECT_TRUE(eventually([&] { return read_file(saved) == c.text; }, std::chrono::seconds(10)))
        << saved << " holds \"" << read_file(saved) << "\"";
  }
  EXPECT_EQ(read_file(downloads / "Liste.csv"), "earlier");
  // Nothing was written beside the download folder.
  for (const auto& entry : fs::directory_iterator(home_->root()))
    EXPECT_FALSE(entry.is_regular_file() && entry.path().filename() != "Chat mit Ada.txt") << entry.path();
  EXPECT_FALSE(fs::exists(home_->root() / ".profile"));
}

}  // namespace
}  // namespace pylo::e2e
