// What a page of the program can do beyond the command bridge, in the real program's window:
// script dialogs, files chosen and dropped, downloads, the clipboard and links to other programs.
// Pointer input that a user gives (a click the page may copy on, a drag from another program)
// comes through the X server with xdotool; the clipboard is read back with xclip.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "pointer.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {
namespace {

namespace fs = std::filesystem;

std::string clipboard_text() {
  std::string out;
  // The time limit keeps a selection owner that does not answer from hanging the test; xclip's own
  // errors are dropped and show up as empty or short text.
  FILE* pipe = popen("timeout 5 xclip -selection clipboard -o 2>/dev/null", "r");
  if (pipe == nullptr) return out;
  char buf[256];
  // Appends exactly the bytes read, since the buffer is not null-terminated.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  pclose(pipe);
  return out;
}

class PageFacilitiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come first: opened_log() dereferences home_, and the handler and its log live below it.
    home_ = std::make_unique<ScratchHome>("pylo-page-facilities");
    home_->make_home_with_downloads();
    // The scratch home's handler of mail, phone and web addresses notes each address it is given.
    fs::create_directories(opened_log().parent_path());
    const fs::path handler = opened_log().parent_path() / "open-link.sh";
    // The handler appends its first argument as one line, so the log keeps growing over the suite.
    // The log's path sits in single quotes in the script and must not contain one.
    std::ofstream(handler) << "#!/bin/sh\necho \"$1\" >>'" << opened_log().string() << "'\n";
    // A freshly written file is not executable; this sets the owner's read, write and execute
    // rights and no others.
    fs::permissions(handler, fs::perms::owner_all);
    home_->set_default_handler(handler.string(), {"mailto", "tel", "https"});
    server_ = std::make_unique<WebDriverServer>();
  }
  static void TearDownTestSuite() {
    // Released in the reverse order of creation, so the home outlasts the server.
    server_.reset();
    home_.reset();
  }
  void SetUp() override {
    session_ = std::make_unique<Session>(*server_, PYLO_DESKTOP_FIXTURE);
    // The tests replace the document's body, so they wait for the load to finish. The check of
    // readyState covers a page that loaded before the listener could be added.
    session_->execute_async(
        "const done = arguments[0];"
        "if (document.readyState === 'complete') done(); else addEventListener('load', () => done());");
  }
  void TearDown() override { session_.reset(); }

  static fs::path opened_log() { return home_->root() / "links" / "opened.log"; }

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
    // Empty when the dialog gets no text, as for confirm and alert or a cancelled prompt.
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
    // Not a fatal check: the dialog is still answered after a wrong message, which frees the page
    // for the next case.
    EXPECT_TRUE(eventually([&] { return s.dialog_text() == c.message; }));
    s.answer_dialog(c.accept, c.typed);
    // An alert returns undefined, which is mapped to null here. A value still "pending" would mean
    // that the call never returned, and it matches no expected result.
    EXPECT_EQ(s.execute("return window.__answer === undefined ? null : window.__answer;"), c.result);
  }
}

TEST_F(PageFacilitiesTest, AFileInputReceivesTheChosenFile) {
  const Session& s = *session_;
  // The downloads test looks through this same folder afterwards and admits this file name there.
  const fs::path chat = home_->root() / "Chat mit Ada.txt";
  std::ofstream(chat) << "[01.02.26, 10:00] Ada: Hallo";
  // The name and text are stored together once the text has been read, so a non-null __chosen is
  // complete.
  s.execute(
      "document.body.innerHTML = '<input type=file id=chat accept=.txt,.zip>';"
      "window.__chosen = null;"
      "document.getElementById('chat').onchange = (e) => e.target.files[0].text().then("
      "  (text) => { window.__chosen = { name: e.target.files[0].name, text }; });");
  s.choose_file(s.execute("return document.getElementById('chat');"), chat.string());
  auto chosen = wait_until(s, "return window.__chosen;", "the chosen file");
  EXPECT_EQ(chosen["name"], "Chat mit Ada.txt");
  EXPECT_EQ(chosen["text"], "[01.02.26, 10:00] Ada: Hallo");
}

TEST_F(PageFacilitiesTest, DownloadsLandInTheDownloadFolderUnderAFreshNameOfTheirOwn) {
  const Session& s = *session_;
  const fs::path downloads = home_->root() / "Downloads";
  fs::create_directories(downloads);
  // Takes the name in advance, so the first case has to be given a number.
  std::ofstream(downloads / "Liste.csv") << "earlier";
  // Name and text come in as script arguments, which spares any quoting of line breaks or umlauts.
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
  // The order matters: the first case takes "Liste (2).csv", so the second, stripped of its folder
  // parts to "Liste.csv", ends up as "Liste (3).csv".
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
    // Compares the content, not mere existence, so a file that is still being written is polled
    // again.
    EXPECT_TRUE(eventually([&] { return read_file(saved) == c.text; }, std::chrono::seconds(10)))
        << saved << " holds \"" << read_file(saved) << "\"";
  }
  // The numbered copies must have left the earlier file untouched.
  EXPECT_EQ(read_file(downloads / "Liste.csv"), "earlier");
  // Nothing was written beside the download folder.
  for (const auto& entry : fs::directory_iterator(home_->root()))
    EXPECT_FALSE(entry.is_regular_file() && entry.path().filename() != "Chat mit Ada.txt") << entry.path();
  EXPECT_FALSE(fs::exists(home_->root() / ".profile"));
}

TEST_F(PageFacilitiesTest, TheClipboardTakesWhatThePageCopiesOnAClick) {
  const Session& s = *session_;
  // The button spans 400 by 300 from the page's corner, so the pointer position 200,150 used below
  // is its centre while the page's corner is also the screen's. A refused copy records the error's
  // name instead of "copied".
  s.execute(R"js(
    document.body.innerHTML = '<button id=copy style="position:fixed;left:0;top:0;width:400px;height:300px">Link kopieren</button>';
    window.__copied = null;
    document.getElementById('copy').onclick = () => navigator.clipboard.writeText(window.__link).then(
      () => { window.__copied = 'copied'; }, (e) => { window.__copied = e.name; });
  )js");
  // Without a user's click WebKit refuses the write.
  s.execute("window.__link = 'https://app.pylo.example/join/nicht'; document.getElementById('copy').click();");
  EXPECT_EQ(wait_until(s, "return window.__copied;", "the refused copy"), "NotAllowedError");

  // Clears the earlier outcome, or the next wait would return "NotAllowedError" at once. The
  // different link shows which of the two writes reached the clipboard.
  s.execute("window.__link = 'https://app.pylo.example/join/abc123'; window.__copied = null;");
  // The pause lets the pointer's move arrive before the click. This press comes from the X server,
  // so WebKit takes it as the user's.
  ASSERT_EQ(sh("xdotool mousemove 200 150 sleep 0.2 click 1"), 0) << "xdotool is needed (./scripts/setup.sh)";
  EXPECT_EQ(wait_until(s, "return window.__copied;", "the copy on a click"), "copied");
  // Read by another program, so it proves more than the page's own report.
  EXPECT_EQ(clipboard_text(), "https://app.pylo.example/join/abc123");
}

TEST_F(PageFacilitiesTest, LinksToOtherProgramsOpenThereOnTheUsersClickAndThePageStays) {
  const Session& s = *session_;
  // Builds a new link from the given attributes and marks the window; the mark would be lost if
  // another page replaced this one.
  const char* show_link = R"js(
    document.body.innerHTML = '<a id=link style="position:fixed;left:0;top:0;width:400px;height:300px">Link</a>';
    const link = document.getElementById('link');
    for (const [name, value] of Object.entries(arguments[0])) link.setAttribute(name, value);
    window.__stillHere = true;
  )js";
  auto opened = [] { return read_file(opened_log()); };
  struct Case {
    const char* reason;
    Json attributes;
    const char* opened;
  };
  const Case cases[] = {
      {"an e-mail address goes to the mail program", {{"href", "mailto:ada@example.com"}}, "mailto:ada@example.com"},
      {"a phone number goes to the phone program", {{"href", "tel:+4930123456"}}, "tel:+4930123456"},
      {"a website for a new tab goes to the browser",
       {{"href", "https://example.com/firma"}, {"target", "_blank"}, {"rel", "noopener noreferrer"}},
       "https://example.com/firma"},
  };
  // Mirrors the whole log. After two cases it is the mailto line followed by the tel line, so an
  // address opened twice or out of turn fails as well.
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    s.execute(show_link, Json::array({c.attributes}));
    ASSERT_EQ(sh("xdotool mousemove 200 150 sleep 0.2 click 1"), 0) << "xdotool is needed (./scripts/setup.sh)";
    expected += std::string(c.opened) + "\n";
    EXPECT_TRUE(eventually([&] { return opened() == expected; }, std::chrono::seconds(10))) << opened();
    // One comparison covers both questions: the script gives false when the mark is gone, and the
    // address otherwise.
    EXPECT_EQ(s.execute("return window.__stillHere === true && location.href;"), "pylo-app://localhost/index.html");
  }

  // A script's click opens nothing; the user's click after it shows that it has been decided on.
  s.execute(show_link, Json::array({{{"href", "mailto:script@example.com"}}}));
  s.execute("document.getElementById('link').click();");
  // Replaces the script-clicked link with a different address, so the two can be told apart in the
  // log.
  s.execute(show_link, Json::array({{{"href", "tel:+4940987"}}}));
  ASSERT_EQ(sh("xdotool mousemove 200 150 sleep 0.2 click 1"), 0);
  // The script's mailto address is left out on purpose: had it been opened, its line would keep
  // the log from ever matching.
  expected += "tel:+4940987\n";
  EXPECT_TRUE(eventually([&] { return opened() == expected; }, std::chrono::seconds(10))) << opened();
  EXPECT_EQ(s.execute("return window.__stillHere === true && location.href;"), "pylo-app://localhost/index.html");
}

TEST_F(PageFacilitiesTest, AFileDroppedFromAnotherProgramReachesAFileInputAndNeverReplacesThePage) {
  const Session& s = *session_;
  // The downloads test accepts no file in the home's root except the chat, so this one may only be
  // written after that test has run.
  const fs::path csv = home_->root() / "Kontakte.csv";
  std::ofstream(csv) << "Name;Firma\nAda;Nordlicht\n";
  // The input covers 300 to 600 across and 120 to 420 down. The drop at 450,280 therefore lands
  // inside it, and the one at 120,300 lies to its left.
  s.execute(R"js(
    document.body.innerHTML = '<input type=file id=drop accept=.csv ' +
      'style="position:fixed;left:300px;top:120px;width:300px;height:300px">';
    window.__dropped = null;
    const input = document.getElementById('drop');
    input.onchange = () => input.files[0].text().then((text) => { window.__dropped = { name: input.files[0].name, text }; });
  )js");
  DragFileSource source(csv);
  ASSERT_TRUE(eventually([&] { return source.shown(); }, std::chrono::seconds(20))) << "the drag source did not open";
  // A drag can get lost before it starts (the first of a fresh X session, the one after a drop
  // that went nowhere); a user would drag again.
  auto drop_onto_input = [&] {
    // Filled inside the polling condition and tested by the loop, so eventually's own result is
    // not needed. After three attempts of up to 3 s each it is returned as null, which the callers
    // assert on.
    Json dropped;
    for (int attempt = 0; attempt < 3 && dropped.is_null(); ++attempt) {
      DragFileSource::drag_to(450, 280);
      eventually([&] { return !(dropped = s.execute("return window.__dropped;")).is_null(); }, std::chrono::seconds(3));
    }
    return dropped;
  };
  Json dropped = drop_onto_input();
  ASSERT_FALSE(dropped.is_null()) << "the dropped file did not reach the page";
  EXPECT_EQ(dropped["name"], "Kontakte.csv");
  EXPECT_EQ(dropped["text"], "Name;Firma\nAda;Nordlicht\n");

  // Dropped where the page takes no file, WebKit would open the file in place of the program.
  // Another drop onto the input afterwards shows that the page has handled the drops before it.
  s.execute("window.__stillHere = true; window.__dropped = null; document.getElementById('drop').value = '';");
  // The input was emptied just before, because choosing the same file again fires no change event
  // while it is still selected.
  DragFileSource::drag_to(120, 300);
  ASSERT_FALSE(drop_onto_input().is_null()) << "the drop after the one beside the input did not arrive";
  // Checked only after the later drop has arrived; any sooner, a replacement of the page might
  // still be under way.
  EXPECT_EQ(s.execute("return window.__stillHere === true && location.href;"), "pylo-app://localhost/index.html");
}

}  // namespace
}  // namespace pylo::e2e
