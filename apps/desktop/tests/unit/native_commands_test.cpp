#include "shell/native_commands.hpp"

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shell/linkedin_bridge_script.hpp"

namespace pylo::shell {
namespace {

std::set<std::string> quoted_after(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.insert((*it)[1]);
  return found;
}

// The names in the web client's list of native commands.
std::set<std::string> web_client_commands() {
  std::ifstream in(std::string(PYLO_REPO_ROOT) + "/web/src/platform/bridges.ts");
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto begin = source.find("export const nativeCommand = {");
  const auto end = source.find("} as const;", begin);
  if (begin == std::string::npos || end == std::string::npos) return {};
  return quoted_after(source.substr(begin, end - begin), std::regex(R"re(:\s*"([^"]*)")re"));
}

TEST(NativeCommands, TheWebClientAndTheLinkedinPageCallExactlyTheShellsCommands) {
  const auto web = web_client_commands();
  ASSERT_FALSE(web.empty()) << "no list of native commands in web/src/platform/bridges.ts";
  const auto linkedin_page =
      quoted_after(std::string(kLinkedinBridgeScript), std::regex(R"re(ipc\.invoke\('([^']*)')re"));

  std::set<std::string> called = web;
  called.insert(linkedin_page.begin(), linkedin_page.end());
  const std::set<std::string> native(command::kAll.begin(), command::kAll.end());
  EXPECT_EQ(called, native);
  EXPECT_EQ(linkedin_page, std::set<std::string>{std::string(command::kLinkedinReportResult)})
      << "the LinkedIn page may call no command of the main window's";
}

}  // namespace
}  // namespace pylo::shell
