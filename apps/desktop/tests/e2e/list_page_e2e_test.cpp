// A list's page in the real program against the real local API server: the CSV export lands in
// the download folder, a card is dragged between board columns, and a CSV file dropped from
// another program reaches the import card. Pointer input comes through the X server (xdotool).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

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
using namespace std::chrono_literals;

// Exercises one seeded list end to end. The suite set-up looks up the list's id over the API and
// stores a board view for it; each test then gets a new Session on that page and steers it with
// pointer input. Scripts run in the page tell what it shows, while saved files and the server's
// answers confirm the outcome. The demo suite and the list id are static and shared, so a change
// made on the server by one test is not undone for the next. Pages, files and server settle at
// their own pace, so checks poll through wait_until or eventually.
constexpr const char* kSeedRound = "Investoren Seed-Runde";
// The attribute value stands in single quotes because the import test places this selector inside
// a double-quoted script string.
constexpr const char* kDropArea = "input[type=file][aria-label='CSV-Datei wählen oder hierher ziehen']";

class ListPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_ = std::make_unique<DemoSuite>("pylo-list-page-e2e", kApiPort);
    suite_->home.make_home_with_downloads();
    const auto lists = suite_->anna.call("lists/list", {{"filter", "all"}});
    // Without a break, the last list of this name wins if there are several.
    for (const auto& list : lists)
      if (list["name"] == kSeedRound) list_id_ = list["id"].get<std::string>();
    // Stops the set-up here, so no view is created for an empty id.
    ASSERT_FALSE(list_id_.empty()) << "the demo data has no list " << kSeedRound;
    // The tests depend on this view: its name is part of the menu button's label in
    // choose_in_view_menu, and grouping by stage gives the board columns whose data-group is a
    // stage id.
    suite_->anna.call("views/create",
                      {{"listId", list_id_},
                       {"name", "Pipeline"},
                       {"defaultLayout", "board"},
                       {"layoutConfig",
                        {{"table", {{"columns", {"name", "company"}}, {"groupBy", nullptr}}},
                         {"board", {{"title", "name"}, {"groupBy", "stage"}, {"sumField", nullptr}}}}}});
    // A member whose name a spreadsheet would run as a formula.
    suite_->anna.call("lists/quickAdd", {{"listId", list_id_}, {"name", "=HYPERLINK(1)"}});
  }
  static void TearDownTestSuite() { suite_.reset(); }

  // The program signed in as Anna, on the seed round's board at 1440×900.
  void SetUp() override {
    session_ = std::make_unique<Session>(suite_->webdriver, PYLO_DESKTOP_E2E);
    const Session& s = *session_;
    s.post("/window/rect", {{"width", 1440}, {"height", 900}});
    suite_->anna.open_signed_in(s, "/listen/" + list_id_);
    // Waits for a card inside a column, not just for the columns, because the drag test picks its
    // card right away.
    wait_until(s, "return document.querySelectorAll('section[data-group] [data-card]').length > 0;", "the board");
  }
  void TearDown() override { session_.reset(); }

  // Opens the displayed view's menu and chooses `entry`, with clicks as a user gives them. In two
  // full runs, where this is the first test that clicks, the click did not open the menu (never when
  // run alone, cause not found); a user would click again.
  void choose_in_view_menu(const PagePointer& pointer, const std::string& entry) const {
    // Json(...).dump() turns the entry into a quoted and escaped script string; the comparison is
    // with the whole trimmed text.
    const std::string shown = fmt::format(
        "return [...document.querySelectorAll('[role=menuitemradio]')].some((i) => i.textContent.trim() === {});",
        Json(entry).dump());
    bool open = false;
    // Clicks again only after the entry has stayed away for 5 s, so a menu that never opens costs
    // about 15 s of waiting.
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
      PagePointer::click(pointer.centre_of("button[aria-label='Aktionen für Pipeline']"));
      open = eventually([&] { return session_->execute(shown) == true; }, 5s);
    }
    // Thrown rather than asserted: a fatal assertion would only leave this helper and let the
    // calling test go on.
    if (!open) throw std::runtime_error("the menu entry " + entry + " did not show");
    PagePointer::click(pointer.centre_of("[role=menuitemradio]", entry));
  }

  void screenshot(const std::string& name) const {
    const auto artifacts = fs::path(PYLO_REPO_ROOT) / "e2e" / "artifacts";
    fs::create_directories(artifacts);
    session_->screenshot((artifacts / name).string());
  }

  static inline std::unique_ptr<DemoSuite> suite_;
  static inline std::string list_id_;
  std::unique_ptr<Session> session_;
};

TEST_F(ListPageTest, ExportLandsInTheDownloadFolderAndASecondExportGetsANameOfItsOwn) {
  const Session& s = *session_;
  PagePointer pointer(s);
  const fs::path downloads = suite_->home.root() / "Downloads";
  const std::regex exported(R"(^Investoren-Seed-Runde-\d{4}-\d{2}-\d{2}( \(2\))?\.csv$)");
  // Lists whatever is in the folder, or nothing while the folder does not exist yet. A leftover or
  // temporary file counts too, so no other test of the suite may save here.
  auto saved = [&] {
    std::vector<fs::path> files;
    if (fs::exists(downloads))
      for (const auto& entry : fs::directory_iterator(downloads)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  };
  // A whole export ends with the last row's line break.
  auto complete = [&](std::size_t count) {
    // Asks for the exact number of files and a finished ending in each, so the second round cannot
    // pass on the first export's file alone.
    auto files = saved();
    return files.size() == count && std::all_of(files.begin(), files.end(), [](const fs::path& f) {
             const auto text = read_file(f);
             return text.size() > 2 && text.ends_with("\r\n");
           });
  };
  // The second export starts only once the first file is whole, which makes its name already
  // taken.
  for (std::size_t count = 1; count <= 2; ++count) {
    SCOPED_TRACE(fmt::format("export {}", count));
    choose_in_view_menu(pointer, "CSV exportieren");
    ASSERT_TRUE(eventually([&] { return complete(count); }, 20s)) << saved().size() << " files";
  }
  // The loop has ended with two files, so both indexes below exist.
  const auto files = saved();
  for (const auto& f : files) EXPECT_TRUE(std::regex_match(f.filename().string(), exported)) << f;
  // "Name (2).csv" sorts before "Name.csv".
  const fs::path first = files[1];
  const fs::path second = files[0];
  // stem() removes only the extension: "Name.csv" must be joined by "Name (2).csv", with the same
  // date in both.
  EXPECT_EQ(second.filename().string(), first.stem().string() + " (2).csv");

  const std::string text = read_file(first);
  // The file opens with the UTF-8 byte order mark, followed directly by the header row.
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBFName;E-Mail;")) << text.substr(0, 80);
  // The preceding line break proves the apostrophe is the first character of the row's first cell,
  // ahead of the formula name added in the set-up.
  EXPECT_NE(text.find("\r\n'=HYPERLINK(1);"), std::string::npos) << "the formula cell is not neutralised";
  EXPECT_EQ(read_file(second), text);
  // Each row ends in a line break, header included: a header and 3 members give 4 breaks, so 3
  // rows. This holds as long as no exported cell contains a line break.
  const auto rows = std::count(text.begin(), text.end(), '\n') - 1;
  wait_until(
      s,
      fmt::format("return [...document.querySelectorAll('[data-sonner-toast]')]"
                  "  .some((t) => t.textContent.includes('{} Zeilen exportiert und im Download-Ordner gespeichert.'));",
                  rows),
      "the export's notice");
}

TEST_F(ListPageTest, ACardDraggedOntoAnotherColumnMovesIntoThatStage) {
  const Session& s = *session_;
  const auto stages = suite_->anna.call("lists/stages", {{"listId", list_id_}});
  std::string from_stage;
  std::string to_stage;
  for (const auto& stage : stages["stages"]) {
    if (stage["name"] == "Erstkontakt") from_stage = stage["id"];
    if (stage["name"] == "Gespräch") to_stage = stage["id"];
  }
  ASSERT_FALSE(from_stage.empty() || to_stage.empty()) << stages.dump();
  // Takes the first card of the starting column. An empty column yields null, and the conversion
  // to a string then throws and ends the test.
  const std::string card =
      s.execute(fmt::format("const c = document.querySelector("
                            "'section[data-group=\"{}\"] [data-card]'); return c && c.dataset.card;",
                            from_stage))
          .get<std::string>();
  // Names the card without its column, so the same selector finds it before and after the move.
  const std::string card_css = fmt::format("[data-card=\"{}\"]", card);

  PagePointer pointer(s);
  // Both points are measured before the button goes down. The header is the target because it does
  // not depend on the column having cards.
  PagePointer::drag(pointer.centre_of(card_css),
                    pointer.centre_of(fmt::format("section[data-group=\"{}\"] header", to_stage)));
  wait_until(s, fmt::format("return !!document.querySelector('section[data-group=\"{}\"] {}');", to_stage, card_css),
             "the card in its new column");
  // Asks the server anew on each call. A card without an assignment gives an empty string, which
  // cannot equal to_stage, asserted non-empty above.
  auto stage_of_card = [&] {
    const auto now = suite_->anna.call("lists/stages", {{"listId", list_id_}});
    for (const auto& a : now["assignments"])
      if (a["subjectId"] == card) return a["stageId"].get<std::string>();
    return std::string();
  };
  // The page may show the move before the server has stored it, hence the second wait.
  EXPECT_TRUE(eventually([&] { return stage_of_card() == to_stage; }, 10s)) << stage_of_card();
  screenshot("desktop-board-after-drag.png");
}

TEST_F(ListPageTest, ACsvFileDroppedFromAnotherProgramOpensTheMappingGrid) {
  const Session& s = *session_;
  // Kept outside Downloads, where the export test counts files.
  const fs::path csv = suite_->home.root() / "Investoren.csv";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // dragged. Binary mode keeps the bytes as written.
  std::ofstream(csv, std::ios::binary) << "\xEF\xBB\xBFName;E-Mail;Ticket\r\nAda Nord;ada@nord.example;2,5\r\n"
                                          "Bo Süd;;\r\n";
  PagePointer pointer(s);
  choose_in_view_menu(pointer, "Importieren");
  wait_until(s, fmt::format("return !!document.querySelector(\"{}\");", kDropArea), "the import card");
  DragFileSource source(csv);
  ASSERT_TRUE(eventually([&] { return source.shown(); }, 20s)) << "the drag source did not open";
  // A drag can get lost before it starts (the first of a fresh X session); a user would drag again.
  const auto detected =
      "return [...document.querySelectorAll('p')].some((p) => p.textContent.startsWith('2 Zeilen erkannt.'));";
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    // Measured again for each attempt, in case the card has moved on the page.
    const ScreenPoint area = pointer.centre_of(kDropArea);
    DragFileSource::drag_to(area.x, area.y);
    shown = eventually([&] { return s.execute(detected) == true; }, 5s);
  }
  ASSERT_TRUE(shown) << "the dropped file did not reach the import card";
  // Collects each column's label with the value its select has chosen: known headers are matched
  // to fields, and "Ticket" is left at "ignore".
  const auto mapping = s.execute(
      "return Object.fromEntries([...document.querySelectorAll('select[aria-label^=\"Zuordnung für\"]')]"
      "  .map((select) => [select.getAttribute('aria-label'), select.value]));");
  EXPECT_EQ(mapping["Zuordnung für Name"], "name");
  EXPECT_EQ(mapping["Zuordnung für E-Mail"], "email");
  EXPECT_EQ(mapping["Zuordnung für Ticket"], "ignore");
  // The drop must not have navigated away from the list.
  EXPECT_EQ(s.execute("return location.pathname;"), "/listen/" + list_id_);
  screenshot("desktop-import-dropped.png");
}

}  // namespace
}  // namespace pylo::e2e
