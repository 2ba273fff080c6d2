#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/agent_process.hpp"

namespace pylo::shell {
namespace {

namespace fs = std::filesystem;

TEST(AgentCommandLine, RecognisesOnlyOurAgent) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"node", "/opt/pylo/share/pylo-desktop/pylo-sync.mjs"}, true},
      {{"/usr/bin/node", "pylo-sync.mjs"}, true},
      {{"nodejs", "--enable-source-maps", "./pylo-sync.mjs"}, true},
      {{"/usr/bin/pnpm", "--filter", "sync-agent", "start"}, true},
      {{"pnpm", "--filter=sync-agent", "start"}, true},
      {{"node", "server.mjs"}, false},
      {{"node", "pylo-sync.mjs.bak"}, false},
      {{"vim", "pylo-sync.mjs"}, false},
      {{"pnpm", "--filter", "api-server", "start"}, false},
      {{"pnpm", "sync-agent"}, false},
      {{"sleep", "30"}, false},
      {{}, false},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args.front() + " " + (args.size() > 1 ? args[1] : ""));
    EXPECT_EQ(is_agent_command_line(args), expected);
  }
}

TEST(AgentKillArgs, TargetAlwaysFollowsDoubleDash) {
  // Without "--" procps kill reads "-TERM -4242" as a signal to every process (-1).
  EXPECT_EQ(kill_command_args("-TERM", 4242, true), (std::vector<std::string>{"-TERM", "--", "-4242"}));
  EXPECT_EQ(kill_command_args("-0", 4242, false), (std::vector<std::string>{"-0", "--", "4242"}));
}

class AgentLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("agent-layout-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "repo/apps/desktop/src/shell");
    fs::create_directories(root_ / "repo/web/src");
    fs::create_directories(root_ / "elsewhere/src");
    std::ofstream(root_ / "repo/pnpm-workspace.yaml") << "packages: []\n";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(AgentLayout, WorkspaceRootFoundOnlyFromTheDesktopAppOrASourceFolder) {
  const std::pair<fs::path, std::optional<fs::path>> cases[] = {
      {root_ / "repo/apps/desktop", root_ / "repo"},
      {root_ / "repo/apps/desktop/", root_ / "repo"},
      {root_ / "repo/apps/desktop/src", root_ / "repo"},
      {root_ / "repo/web/src", root_ / "repo"},
      {root_ / "repo", std::nullopt},  // the rule does not apply: the shell's own directory is used
      {root_ / "repo/apps/desktop/src/shell", std::nullopt},
      {root_ / "elsewhere/src", std::nullopt},  // applies, but no workspace above it
  };
  for (const auto& [cwd, expected] : cases) {
    SCOPED_TRACE(cwd.string());
    EXPECT_EQ(find_workspace_root(cwd), expected);
  }
}

TEST_F(AgentLayout, InstalledScriptWinsOverTheWorkspacePackage) {
  const fs::path resources = root_ / "share/pylo-desktop";
  fs::create_directories(resources);

  auto dev = choose_agent_command(resources, root_ / "repo/apps/desktop");
  EXPECT_EQ(dev.program, "pnpm");
  EXPECT_EQ(dev.args, (std::vector<std::string>{"--filter", "sync-agent", "start"}));
  EXPECT_EQ(dev.cwd, root_ / "repo");

  std::ofstream(resources / "pylo-sync.mjs") << "";
  auto installed = choose_agent_command(resources, root_ / "repo/apps/desktop");
  EXPECT_EQ(installed.program, "node");
  EXPECT_EQ(installed.args, (std::vector<std::string>{(resources / "pylo-sync.mjs").string()}));
  EXPECT_EQ(installed.cwd, std::nullopt);

  EXPECT_EQ(choose_agent_command({}, root_ / "repo").program, "pnpm");
}

}  // namespace
}  // namespace pylo::shell
