#include "lib/toolkit/downloads.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

namespace pylo::toolkit {
namespace {

namespace fs = std::filesystem;

TEST(Downloads, SafeFileNameKeepsThePageInsideTheFolder) {
  struct Case {
    const char* reason;
    std::string suggested;
    std::string expected;
  };
  const Case cases[] = {
      {"a plain name stays", "Liste Kunden 2026.csv", "Liste Kunden 2026.csv"},
      {"folder parts go", "../../.config/autostart/x.desktop", "x.desktop"},
      {"backslashes are folder parts too", "..\\..\\evil.csv", "evil.csv"},
      {"a name that is only a parent reference", "..", "download"},
      {"no hidden file", ".bashrc", "bashrc"},
      {"trailing dots and blanks go", "report.csv. . ", "report.csv"},
      {"control characters go", std::string("a\nb\tc\x01.csv"), "abc.csv"},
      {"nothing left", "", "download"},
      {"only a slash", "/", "download"},
      {"non-ASCII stays", "Grüße 😀.csv", "Grüße 😀.csv"},
      {"bytes that are not UTF-8 become U+FFFD", std::string("a\xC3.csv"), "a\xEF\xBF\xBD.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.suggested), c.expected) << c.reason;

  // Cut to the longest name a file system takes, never inside a character.
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "ü";
  std::string cut = safe_file_name(long_name);
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_EQ(cut, long_name.substr(0, 254));
}

class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / fmt::format("pylo-downloads-test-{}", getpid());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(DownloadFolder, ReservesAFreshFileAndNeverTakesAnExistingOne) {
  std::ofstream(folder_ / "export.csv") << "earlier";
  auto second = reserve_download_file(folder_, "export.csv");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->filename(), "export (2).csv");
  auto third = reserve_download_file(folder_, "../export.csv");
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(third->filename(), "export (3).csv");
  std::ifstream earlier(folder_ / "export.csv");
  std::string text;
  std::getline(earlier, text);
  EXPECT_EQ(text, "earlier");

  // A link in the folder is a taken name, not a way out of it.
  fs::create_symlink("/tmp/pylo-nowhere", folder_ / "linked.csv");
  auto beside = reserve_download_file(folder_, "linked.csv");
  ASSERT_TRUE(beside) << beside.error();
  EXPECT_EQ(beside->filename(), "linked (2).csv");

  // No extension, and a long name that needs room for the number.
  EXPECT_EQ(reserve_download_file(folder_, "README")->filename(), "README");
  EXPECT_EQ(reserve_download_file(folder_, "README")->filename(), "README (2)");
  std::string long_name(300, 'x');
  auto first_long = reserve_download_file(folder_, long_name + ".csv");
  auto second_long = reserve_download_file(folder_, long_name + ".csv");
  ASSERT_TRUE(first_long && second_long);
  EXPECT_EQ(first_long->filename().string().size(), 255u);
  EXPECT_TRUE(second_long->filename().string().ends_with("x (2).csv")) << *second_long;
  EXPECT_EQ(second_long->filename().string().size(), 255u);
}

TEST_F(DownloadFolder, DownloadsAtTheSameTimeGetFilesOfTheirOwn) {
  std::vector<std::thread> threads;
  std::vector<fs::path> paths(16);
  for (std::size_t i = 0; i < paths.size(); ++i)
    threads.emplace_back([&, i] { paths[i] = reserve_download_file(folder_, "same.csv").value_or(fs::path()); });
  for (auto& t : threads) t.join();
  std::set<fs::path> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), paths.size());
  EXPECT_FALSE(distinct.contains(fs::path()));
}

}  // namespace
}  // namespace pylo::toolkit
