/*
 * Checks how the agent's process is recognised, signalled and started. Recognition and kill
 * arguments are tested as plain functions on argument lists, so no process is started or
 * signalled. The choice of start command looks at real files, so that test builds a small
 * directory tree and removes it at the end.
 */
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

// Both the program and its arguments must fit: an editor with the script open is not the agent,
// and neither is pnpm without the filter for sync-agent.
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
    // The empty row needs its own label, since front() on an empty vector is undefined.
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args.front() + " " + (args.size() > 1 ? args[1] : ""));
    EXPECT_EQ(is_agent_command_line(args), expected);
  }
}

// The last argument selects the process group, which puts a minus before the id.
TEST(AgentKillArgs, TargetAlwaysFollowsDoubleDash) {
  // Without "--" procps kill reads "-TERM -4242" as a signal to every process (-1).
  EXPECT_EQ(kill_command_args("-TERM", 4242, true), (std::vector<std::string>{"-TERM", "--", "-4242"}));
  EXPECT_EQ(kill_command_args("-0", 4242, false), (std::vector<std::string>{"-0", "--", "4242"}));
}

TEST(AgentLayout, TheAgentIsTheScriptAmongTheResourcesWhereverTheProgramWasStartedFrom) {
  // The process id in the name keeps test runs at the same time apart.
  const fs::path root = fs::temp_directory_path() / ("agent-layout-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "share/pylo-desktop");
  // A checkout as the working directory counts for nothing: a launcher starts the program anywhere.
  std::ofstream(root / "pnpm-workspace.yaml") << "packages: []\n";
  const fs::path resources = root / "share/pylo-desktop";

  // Asked before the script exists, so the error must name the path that was looked for.
  auto missing = choose_agent_command(resources);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find((resources / "pylo-sync.mjs").string()), std::string::npos) << missing.error();
  EXPECT_FALSE(choose_agent_command({})) << "no resource folder at all";

  // The temporary stream closes at the end of this statement, so the empty file is there for the
  // next call.
  std::ofstream(resources / "pylo-sync.mjs") << "";
  auto installed = choose_agent_command(resources);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(installed->program, "node");
  EXPECT_EQ(installed->args, (std::vector<std::string>{(resources / "pylo-sync.mjs").string()}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace pylo::shell
