// The agent commands against real child processes: a small node script stands in for the agent
// script among the resources, in a temporary application data directory.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "../waiting.hpp"
#include "lib/toolkit/app_handle.hpp"
#include "lib/toolkit/process.hpp"
#include "loopback_server.hpp"
#include "shell/agent_files.hpp"
#include "shell/agent_process.hpp"
#include "shell/agent_state.hpp"
#include "shell/commands.hpp"

namespace pylo::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::eventually;
using test_support::port_accepts;

// An application handle with just what the agent commands use: paths and one managed state.
// Main-thread tasks run at once on the calling thread, so no event loop is needed, and asking for
// windows throws so that a test notices it.
class TestApp : public toolkit::AppHandle {
 public:
  explicit TestApp(toolkit::AppPaths paths) : paths_(std::move(paths)) {
    // Has to be registered before any command runs, because the commands and supervised_pid look
    // AgentState up through states().
    states_.manage(std::make_shared<AgentState>());
  }
  const toolkit::AppPaths& paths() const override { return paths_; }
  const toolkit::ManagedStates& states() const override { return states_; }
  void emit(const std::string&, const toolkit::Json&) override {}
  void run_on_main(std::function<void()> task) override { task(); }
  toolkit::WebviewHost& webviews() override { throw std::logic_error("the agent commands open no windows"); }

 private:
  toolkit::AppPaths paths_;
  toolkit::ManagedStates states_;
};

// Agent scripts. Each records the settings it was started with next to the auth folder, so a
// test can tell which launch it is looking at and what it was given.
constexpr const char* kRecordEnv = R"JS(
import fs from 'node:fs';
import path from 'node:path';
const keys = ['PYLO_API_URL', 'PYLO_AGENT_TOKEN', 'PYLO_CONNECTED_ACCOUNT_ID', 'PYLO_WA_AUTH_DIR', 'PYLO_WA_WS_PORT'];
fs.writeFileSync(path.join(path.dirname(process.env.PYLO_WA_AUTH_DIR), 'seen-' + process.pid + '.json'),
  JSON.stringify(Object.fromEntries(keys.map((k) => [k, process.env[k]]))));
console.log('agent up');
)JS";
// The timer keeps node alive, since node exits when a script has nothing left to wait for. With no
// TERM handler, the default action ends the process at once.
const std::string kWellBehaved = std::string(kRecordEnv) + "setInterval(() => {}, 1000);\n";
// Installing a handler replaces node's default of ending on TERM, so only SIGKILL ends this one.
const std::string kIgnoresTerm =
    std::string(kRecordEnv) +
    "process.on('SIGTERM', () => console.log('ignoring TERM'));\nsetInterval(() => {}, 1000);\n";
const std::string kCrashes = std::string(kRecordEnv) + "process.exit(3);\n";
// Starts a helper of its own in its process group and records the helper's pid.
const std::string kStartsHelper =
    std::string(kRecordEnv) +
    "import { spawn } from 'node:child_process';\n"
    "const helper = spawn('sleep', ['30'], { stdio: 'ignore' });\n"
    "fs.writeFileSync(path.join(path.dirname(process.env.PYLO_WA_AUTH_DIR), 'helper.pid'), String(helper.pid));\n"
    "process.on('SIGTERM', () => process.exit(0));\n"
    "setInterval(() => {}, 1000);\n";
// The same, but the agent then crashes and leaves its helper running.
const std::string kCrashesLeavingHelper =
    std::string(kRecordEnv) +
    "import { spawn } from 'node:child_process';\n"
    "const helper = spawn('sleep', ['30'], { stdio: 'ignore' });\n"
    "fs.writeFileSync(path.join(path.dirname(process.env.PYLO_WA_AUTH_DIR), 'helper.pid'), String(helper.pid));\n"
    "setTimeout(() => process.exit(3), 100);\n";
// Leaves out the settings recorder, because OtherProcess starts it without PYLO_WA_AUTH_DIR and
// the recorder would fail on the missing path. The port must equal kAgentPort, which the tests
// poll.
const std::string kListens =
    "import net from 'node:net';\nnet.createServer().listen(8787, '127.0.0.1');\nsetInterval(() => {}, 1000);\n";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Signal 0 delivers nothing and only checks the id. A zombie still counts as existing, so a false
// result also shows that the child was collected; process_ended is the looser check for processes
// that are not the program's children.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

// Gone, or a zombie left to an init that does not collect orphans (as in some containers).
bool process_ended(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  // The state letter follows the last ')' and a space, as in "12 (node) Z". An empty text, from a
  // process already gone, has no ')' and counts as ended.
  return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

// A process this test starts itself, standing for one left behind by an earlier run (or for an
// unrelated one). A waiter collects it when it ends, as init would for an orphan.
class OtherProcess {
 public:
  OtherProcess(fs::path program, std::vector<std::string> args) {
    toolkit::SpawnOptions options;
    options.program = std::move(program);
    options.args = std::move(args);
    // The process leads its own group, so its pid is also the group's id. The cases where a shell
    // exits and leaves something running depend on that.
    options.new_process_group = true;
    auto child = toolkit::spawn(options);
    EXPECT_TRUE(child) << child.error();
    // Taken before the child is moved into the waiter below, after which it can no longer be
    // asked.
    pid_ = child->pid();
    // The async policy matters: a deferred task would not run until waited for, and ended() would
    // then never see the future ready.
    ended_ = std::async(std::launch::async, [c = std::move(*child)]() mutable { (void)c.wait(); });
  }
  ~OtherProcess() {
    // Once the waiter has collected the process its id may belong to another, so the signal goes
    // out only while it is still running.
    if (!ended()) ::kill(pid_, SIGKILL);
    ended_.wait();
  }
  pid_t pid() const { return pid_; }
  bool ended() const { return ended_.wait_for(0s) == std::future_status::ready; }
  bool ends_within(std::chrono::milliseconds d) const { return ended_.wait_for(d) == std::future_status::ready; }

 private:
  pid_t pid_ = -1;
  std::future<void> ended_;
};

class AgentSupervision : public ::testing::Test {
 protected:
  // The agent's port is fixed: one test run at a time uses it.
  testing::FixedPortTurn agent_port_turn_{shell::kAgentPort};

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("agent-supervision-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "resources");
    app_ = std::make_unique<TestApp>(toolkit::AppPaths{
        .data_dir = root_ / "data", .cache_dir = root_ / "cache", .resource_dir = root_ / "resources"});
    // Not created here: a start has to make the folder itself, and tests that put files there
    // beforehand create it first.
    agent_dir_ = root_ / "data" / "whatsapp-agent";
  }
  void TearDown() override {
    // The agent is stopped before its folder is removed, as a live one could still write into it.
    kill_whatsapp_agent(*app_);
    fs::remove_all(root_);
  }

  void use_agent_script(const std::string& source) { std::ofstream(root_ / "resources" / "pylo-sync.mjs") << source; }

  // Gives -1 when agent.pid is missing or holds no valid id; the tests that need a real agent
  // check for that or compare it with supervised_pid.
  pid_t recorded_pid() const { return parse_agent_pid(read_file(agent_dir_ / "agent.pid")).value_or(-1); }

  std::optional<pid_t> supervised_pid() {
    auto guard = app_->state<AgentState>().child.lock();
    // Empty both when the lock is poisoned and when no child is held. The lock is released on
    // return, so a test can call a command straight afterwards.
    if (!guard || !**guard) return std::nullopt;
    return (**guard)->pid();
  }

  // The settings the agent with this pid reported once it was up.
  toolkit::Json seen_by(pid_t pid) {
    // The pid in the name keeps launches apart: after a replacement, the first agent's file is
    // still there beside the second's.
    const fs::path file = agent_dir_ / ("seen-" + std::to_string(pid) + ".json");
    // The file exists for a moment before its content is written, so an empty one is waited out as
    // well.
    EXPECT_TRUE(eventually([&] { return fs::exists(file) && !read_file(file).empty(); }));
    return toolkit::Json::parse(read_file(file));
  }

  fs::path root_;
  fs::path agent_dir_;
  std::unique_ptr<TestApp> app_;
};

TEST_F(AgentSupervision, StartRunStopLeavesLogAndRemovesSettings) {
  use_agent_script(kWellBehaved);
  // The token contains '=', the separator used in agent.env, and must come through whole both in
  // the file and in the agent's environment.
  ASSERT_EQ(start_whatsapp_agent(*app_, "http://localhost:3000", "tok=1", "acc-1"), CommandResult(nullptr));

  const pid_t pid = recorded_pid();
  ASSERT_GT(pid, 1);
  EXPECT_EQ(supervised_pid(), pid);
  EXPECT_EQ(::getpgid(pid), pid) << "the agent leads a process group of its own";
  EXPECT_EQ(whatsapp_agent_running(*app_), CommandResult(true));

  const auto env = agent_dir_ / "agent.env";
  EXPECT_EQ(read_file(env), format_agent_env({"http://localhost:3000", "tok=1", "acc-1"}, agent_dir_ / "auth"));
  struct stat st {};
  ASSERT_EQ(::stat(env.c_str(), &st), 0);
  // The mask drops the file type bits. The file holds the token, so only its owner may read or
  // write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The last two values were not passed to the start command, which has to supply the auth folder
  // and the port itself.
  EXPECT_EQ(seen_by(pid), (toolkit::Json{{"PYLO_API_URL", "http://localhost:3000"},
                                         {"PYLO_AGENT_TOKEN", "tok=1"},
                                         {"PYLO_CONNECTED_ACCOUNT_ID", "acc-1"},
                                         {"PYLO_WA_AUTH_DIR", (agent_dir_ / "auth").string()},
                                         {"PYLO_WA_WS_PORT", "8787"}}));
  // Its settings file comes before its first log line: the stop waits for that line, which the log
  // must keep.
  const auto log = agent_dir_ / "agent.log";
  ASSERT_TRUE(eventually([&] { return read_file(log).find("agent up") != std::string::npos; }));

  const auto before = Clock::now();
  ASSERT_EQ(stop_whatsapp_agent(*app_), CommandResult(nullptr));
  EXPECT_LT(Clock::now() - before, 2s) << "an agent that ends on TERM is not waited on for the grace period";
  // A zombie would still exist here, so the stop must collect the agent and not only signal it.
  EXPECT_FALSE(process_exists(pid));
  EXPECT_FALSE(fs::exists(agent_dir_ / "agent.pid"));
  EXPECT_FALSE(fs::exists(env));
  EXPECT_NE(read_file(log).find("agent up"), std::string::npos);
  EXPECT_EQ(whatsapp_agent_running(*app_), CommandResult(false));
}

TEST_F(AgentSupervision, StopReachesWhatTheAgentStartedInItsGroup) {
  use_agent_script(kStartsHelper);
  ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "t", "acc"));
  const fs::path helper_file = agent_dir_ / "helper.pid";
  // Waits for a number that parses, not just for the file, which can be seen before the pid is
  // written.
  ASSERT_TRUE(eventually([&] { return parse_agent_pid(read_file(helper_file)).has_value(); }));
  const pid_t helper = *parse_agent_pid(read_file(helper_file));
  ASSERT_FALSE(process_ended(helper));

  // The agent exits on TERM without touching its helper, so the helper ends only if the signal
  // goes to the whole group.
  ASSERT_TRUE(stop_whatsapp_agent(*app_));
  EXPECT_TRUE(eventually([&] { return process_ended(helper); }, 1s));
}

TEST_F(AgentSupervision, WhatACrashedAgentLeftInItsGroupIsStoppedByTheStopAndAtExit) {
  use_agent_script(kCrashesLeavingHelper);
  const std::pair<const char*, std::function<void()>> stops[] = {
      {"the stop command", [&] { ASSERT_TRUE(stop_whatsapp_agent(*app_)); }},
      {"the program's exit", [&] { kill_whatsapp_agent(*app_); }},
  };
  for (const auto& [how, stop] : stops) {
    SCOPED_TRACE(how);
    const fs::path helper_file = agent_dir_ / "helper.pid";
    // Without this the second round could read the first round's helper pid and check a process
    // that is already dead.
    fs::remove(helper_file);
    ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "t", "acc"));
    ASSERT_TRUE(eventually([&] { return parse_agent_pid(read_file(helper_file)).has_value(); }));
    const pid_t helper = *parse_agent_pid(read_file(helper_file));
    // The crash is noticed and the agent forgotten; its helper runs on in the agent's group.
    ASSERT_TRUE(eventually([&] { return whatsapp_agent_running(*app_) == CommandResult(false); }));
    // The helper must be alive at this point, or its end after the stop would prove nothing.
    ASSERT_FALSE(process_ended(helper));

    // The agent itself is no longer held as a child by now, so the stop has to reach the group
    // without it.
    stop();
    EXPECT_TRUE(eventually([&] { return process_ended(helper); }, 1s));
  }
}

TEST_F(AgentSupervision, StartWhileRunningReplacesTheAgent) {
  use_agent_script(kWellBehaved);
  ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "first", "acc"));
  const pid_t first = recorded_pid();
  // Waits until the first agent is really up, so that the second start replaces a working agent
  // and not one still loading.
  seen_by(first);

  ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "second", "acc"));
  const pid_t second = recorded_pid();
  EXPECT_NE(second, first);
  // The replaced agent is gone and collected by the time the start returns, so two agents do not
  // run side by side.
  EXPECT_FALSE(process_exists(first));
  EXPECT_EQ(supervised_pid(), second);
  EXPECT_EQ(seen_by(second)["PYLO_AGENT_TOKEN"], "second");
  EXPECT_EQ(parse_agent_env(read_file(agent_dir_ / "agent.env")).agent_token, "second");
}

TEST_F(AgentSupervision, AgentIgnoringTermIsKilledAfterTheGracePeriod) {
  use_agent_script(kIgnoresTerm);
  ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "t", "acc"));
  const pid_t pid = recorded_pid();
  seen_by(pid);  // its TERM handler is in place

  const auto before = Clock::now();
  ASSERT_TRUE(stop_whatsapp_agent(*app_));
  const auto took = Clock::now() - before;
  // An agent killed straight away would finish far below this bound, so it shows that the grace
  // period was granted; the upper bound shows that the wait ends.
  EXPECT_GE(took, 3900ms);
  EXPECT_LT(took, 7s);
  EXPECT_FALSE(process_exists(pid));
  // The agent's handler wrote this line, so TERM was sent before the kill.
  EXPECT_NE(read_file(agent_dir_ / "agent.log").find("ignoring TERM"), std::string::npos);
}

TEST_F(AgentSupervision, CrashedAgentIsReportedAndForgotten) {
  use_agent_script(kCrashes);
  ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "t", "acc"));
  const pid_t pid = recorded_pid();
  // Asking whether the agent runs is also what notices its exit, so the supervised pid is looked
  // at only after this has answered false.
  ASSERT_TRUE(eventually([&] { return whatsapp_agent_running(*app_) == CommandResult(false); }));
  EXPECT_EQ(supervised_pid(), std::nullopt);
  EXPECT_EQ(whatsapp_agent_running(*app_), CommandResult(false));
  EXPECT_FALSE(process_exists(pid)) << "the crashed child was collected, not left a zombie";
  EXPECT_TRUE(fs::exists(agent_dir_ / "agent.env")) << "nothing changes on disk";
}

TEST_F(AgentSupervision, ClearSessionRemovesLinkAndSettingsWithOrWithoutAgent) {
  use_agent_script(kWellBehaved);
  for (bool running : {true, false}) {
    SCOPED_TRACE(running ? "agent running" : "no agent");
    if (running) {
      ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "t", "acc"));
    } else {
      fs::create_directories(agent_dir_);
      // Just one of the settings: the file has to go even when it is not complete enough to launch
      // an agent.
      std::ofstream(agent_dir_ / "agent.env") << "PYLO_API_URL=http://a\n";
    }
    // A nested folder with a file in it, so that removing the link has to be recursive.
    fs::create_directories(agent_dir_ / "auth" / "keys");
    std::ofstream(agent_dir_ / "auth" / "keys" / "creds.json") << "{}";
    // Read before the clear, which deletes agent.pid.
    const pid_t pid = running ? recorded_pid() : -1;

    EXPECT_EQ(clear_whatsapp_session(*app_), CommandResult(nullptr));
    EXPECT_FALSE(fs::exists(agent_dir_ / "auth"));
    EXPECT_FALSE(fs::exists(agent_dir_ / "agent.env"));
    EXPECT_FALSE(fs::exists(agent_dir_ / "agent.pid"));
    if (running) {
      EXPECT_FALSE(process_exists(pid));
    }
  }
}

TEST_F(AgentSupervision, AnAgentThatCannotStartGivesTheReasonAndKeepsSettings) {
  struct Case {
    const char* why;
    bool script;
    bool node;
    std::string error;
  };
  // Each case takes away one thing only, script or node, so the error text can be traced to a
  // single cause.
  const Case cases[] = {
      {"node is not on the PATH", true, false,
       "Sync-Agent konnte nicht gestartet werden (No such file or directory). Ist node im PATH?"},
      {"the agent is missing from the resources", false, true,
       "Der Sync-Agent fehlt in dieser Installation (" + (root_ / "resources" / "pylo-sync.mjs").string() + ")."},
  };
  const fs::path empty_bin = root_ / "empty-bin";
  fs::create_directories(empty_bin);
  // Copied into a string because the pointer from getenv may no longer be valid after setenv
  // changes the variable.
  const std::string saved_path = std::getenv("PATH");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::ofstream(agent_dir_ / "agent.env")
        << "PYLO_API_URL=http://a\nPYLO_AGENT_TOKEN=old\nPYLO_CONNECTED_ACCOUNT_ID=acc\n";
    // Clears what an earlier case installed; otherwise the second case would find the script of
    // the first.
    fs::remove(root_ / "resources" / "pylo-sync.mjs");
    if (c.script) use_agent_script(kWellBehaved);
    // An existing but empty folder makes the search for node fail. PATH is put back right after
    // the call, before an assertion can leave the test with it changed.
    if (!c.node) ::setenv("PATH", empty_bin.c_str(), 1);
    auto result = start_whatsapp_agent(*app_, "http://a", "t", "acc");
    ::setenv("PATH", saved_path.c_str(), 1);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(supervised_pid(), std::nullopt);
    EXPECT_TRUE(parse_agent_env(read_file(agent_dir_ / "agent.env")).complete());
    EXPECT_FALSE(fs::exists(agent_dir_ / "agent.pid"));
  }
}

TEST_F(AgentSupervision, SettingsThatWouldBreakTheFileAreRefusedBeforeAnythingStops) {
  use_agent_script(kWellBehaved);
  ASSERT_TRUE(start_whatsapp_agent(*app_, "http://a", "t", "acc"));
  const pid_t pid = recorded_pid();

  // Written out as it stands, this token would add a second PYLO_API_URL line to agent.env and
  // could send the agent to another server.
  auto result = start_whatsapp_agent(*app_, "http://a", "t\nPYLO_API_URL=http://elsewhere", "acc");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("agentToken"), std::string::npos);
  // The same pid is still supervised, so the values were checked before the running agent was
  // touched.
  EXPECT_EQ(supervised_pid(), pid);
  EXPECT_EQ(parse_agent_env(read_file(agent_dir_ / "agent.env")).api_url, "http://a");
}

// A process started to run the agent shows its parent's command line until it has exec'd node;
// only then is it an agent to find.
bool runs_agent(pid_t pid) {
  auto args = toolkit::process_command_line(pid);
  return args.has_value() && is_agent_command_line(*args);
}

TEST_F(AgentSupervision, StaleAgentsAreStoppedButUnrelatedProcessesAreNot) {
  // Lies outside the resources folder, so a leftover agent has to be recognised without matching
  // the path of this installation. The other script also runs under node, which alone must not
  // make it an agent.
  const fs::path stale_script = root_ / "old" / "pylo-sync.mjs";
  const fs::path other_script = root_ / "old" / "server.mjs";
  fs::create_directories(stale_script.parent_path());
  std::ofstream(stale_script) << "setInterval(() => {}, 1000);\n";
  std::ofstream(other_script) << kListens;
  const auto node = toolkit::find_program("node");
  ASSERT_TRUE(node);
  fs::create_directories(agent_dir_);

  {
    SCOPED_TRACE("agent recorded in agent.pid");
    OtherProcess stale(*node, {stale_script.string()});
    // A stop issued before node has taken over would see the wrong command line and spare the
    // process.
    ASSERT_TRUE(eventually([&] { return runs_agent(stale.pid()); }));
    // The app holds no child here, so the file is the only thing that leads the stop to this
    // process.
    std::ofstream(agent_dir_ / "agent.pid") << stale.pid();
    ASSERT_TRUE(stop_whatsapp_agent(*app_));
    EXPECT_TRUE(stale.ends_within(1s));
    EXPECT_FALSE(fs::exists(agent_dir_ / "agent.pid"));
  }
  {
    SCOPED_TRACE("unrelated process under the recorded id");
    // Stands for an id that the system has given to another program since agent.pid was written.
    OtherProcess sleeper("sleep", {"30"});
    std::ofstream(agent_dir_ / "agent.pid") << " " << sleeper.pid() << "\n";
    ASSERT_TRUE(stop_whatsapp_agent(*app_));
    // Waits a little so that a signal sent by mistake would have time to take effect.
    EXPECT_FALSE(sleeper.ends_within(300ms));
    EXPECT_FALSE(fs::exists(agent_dir_ / "agent.pid"));
  }
  {
    SCOPED_TRACE("agent left running in the group of a recorded process that has ended");
    const fs::path started = root_ / "old" / "started.pid";
    // The shell starts the agent in the background, writes its pid from $! and exits. Without job
    // control the background process stays in the shell's group, whose id is the shell's pid.
    OtherProcess leader("sh", {"-c", fmt::format("'{}' '{}' & echo $! > '{}'", node->string(), stale_script.string(),
                                                 started.string())});
    // The recorded process must be gone, so that only its group id still leads to the agent.
    ASSERT_TRUE(leader.ends_within(5s));
    ASSERT_TRUE(eventually([&] { return parse_agent_pid(read_file(started)).has_value(); }));
    const pid_t agent = *parse_agent_pid(read_file(started));
    ASSERT_TRUE(eventually([&] { return runs_agent(agent); }));
    std::ofstream(agent_dir_ / "agent.pid") << leader.pid();
    ASSERT_TRUE(stop_whatsapp_agent(*app_));
    // The agent was the shell's child, not the test's, so its end is read from /proc and an
    // uncollected zombie is accepted.
    EXPECT_TRUE(eventually([&] { return process_ended(agent); }, 1s));
    // Left running, it would hold the test's output open and keep the test runner waiting.
    if (!process_ended(agent)) ::kill(agent, SIGKILL);
  }
  {
    SCOPED_TRACE("unrelated process left in the group of a recorded process that has ended");
    const fs::path started = root_ / "old" / "sleeper.pid";
    // The same arrangement with a plain sleep: being in the recorded group is not enough, the
    // command line has to be an agent's too.
    OtherProcess leader("sh", {"-c", fmt::format("sleep 30 & echo $! > '{}'", started.string())});
    ASSERT_TRUE(leader.ends_within(5s));
    ASSERT_TRUE(eventually([&] { return parse_agent_pid(read_file(started)).has_value(); }));
    const pid_t sleeper = *parse_agent_pid(read_file(started));
    std::ofstream(agent_dir_ / "agent.pid") << leader.pid();
    ASSERT_TRUE(stop_whatsapp_agent(*app_));
    EXPECT_FALSE(process_ended(sleeper));
    ::kill(sleeper, SIGKILL);
  }
  {
    SCOPED_TRACE("unrelated listener on the agent port");
    OtherProcess other(*node, {other_script.string()});
    // The stop can find this process only by its port, so it has to be listening first.
    ASSERT_TRUE(eventually([] { return port_accepts(kAgentPort); }));
    ASSERT_TRUE(stop_whatsapp_agent(*app_));
    EXPECT_FALSE(other.ends_within(300ms));
  }
  {
    SCOPED_TRACE("agent listening on the agent port");
    std::ofstream(stale_script) << kListens;
    // The previous listener must have let go of the port; otherwise the next wait could be
    // satisfied by it while the new script fails to bind.
    ASSERT_TRUE(eventually([] { return !port_accepts(kAgentPort); }));
    OtherProcess stale(*node, {stale_script.string()});
    ASSERT_TRUE(eventually([] { return port_accepts(kAgentPort); }));
    ASSERT_TRUE(stop_whatsapp_agent(*app_));
    EXPECT_TRUE(stale.ends_within(1s));
  }
}

TEST_F(AgentSupervision, SetupStepLaunchesOnlyWithCompleteSettings) {
  use_agent_script(kWellBehaved);
  fs::create_directories(agent_dir_);
  // In order: an empty token, no token line, a token with a byte that cannot occur in UTF-8, and a
  // complete file with Windows line endings.
  const std::pair<std::string, bool> cases[] = {
      {"PYLO_API_URL=http://a\nPYLO_AGENT_TOKEN=\nPYLO_CONNECTED_ACCOUNT_ID=acc\n", false},
      {"PYLO_API_URL=http://a\nPYLO_CONNECTED_ACCOUNT_ID=acc\n", false},
      {"PYLO_API_URL=http://a\nPYLO_AGENT_TOKEN=t\xFF\nPYLO_CONNECTED_ACCOUNT_ID=acc\n", false},
      {"PYLO_API_URL=http://a\r\nPYLO_AGENT_TOKEN=t\r\nPYLO_CONNECTED_ACCOUNT_ID=acc\r\n", true},
  };
  for (const auto& [text, launches] : cases) {
    SCOPED_TRACE(text);
    // Binary mode and truncation leave exactly these bytes in the file, which the comparison after
    // a refused launch relies on.
    std::ofstream(agent_dir_ / "agent.env", std::ios::binary | std::ios::trunc) << text;
    autostart_agent_from_env(*app_);
    EXPECT_EQ(supervised_pid().has_value(), launches);
    if (launches) {
      // The token arrives as "t", so the carriage return before the line break was dropped and not
      // passed on.
      EXPECT_EQ(seen_by(*supervised_pid())["PYLO_AGENT_TOKEN"], "t");
      const pid_t first = *supervised_pid();
      autostart_agent_from_env(*app_);
      EXPECT_EQ(supervised_pid(), first) << "a running agent is left as it is";
      // Ends the agent the way the program's exit does, so none is left running when the loop
      // moves on or finishes.
      kill_whatsapp_agent(*app_);
      EXPECT_TRUE(fs::exists(agent_dir_ / "agent.env")) << "the exit stop keeps the settings";
    } else {
      EXPECT_EQ(read_file(agent_dir_ / "agent.env"), text) << "an incomplete file is left in place";
    }
  }
}

TEST_F(AgentSupervision, PoisonedLockIsReportedAndChangesNothing) {
  use_agent_script(kWellBehaved);
  fs::create_directories(agent_dir_);
  // The settings are complete, so the lock alone keeps the autostart below from launching an
  // agent.
  std::ofstream(agent_dir_ / "agent.env") << "PYLO_API_URL=a\nPYLO_AGENT_TOKEN=b\nPYLO_CONNECTED_ACCOUNT_ID=c\n";
  try {
    auto guard = app_->state<AgentState>().child.lock();
    // The guard is destroyed while the exception unwinds the stack, and that is what marks the
    // lock as poisoned.
    throw std::runtime_error("failure while holding the lock");
  } catch (const std::runtime_error&) {
  }
  const CommandResult poisoned = std::unexpected(std::string(kPoisonedLockText));
  EXPECT_EQ(start_whatsapp_agent(*app_, "http://a", "t", "acc"), poisoned);
  EXPECT_EQ(stop_whatsapp_agent(*app_), poisoned);
  EXPECT_EQ(clear_whatsapp_session(*app_), poisoned);
  EXPECT_EQ(whatsapp_agent_running(*app_), poisoned);
  // Neither of these two calls returns a result, so they are judged by what they leave on disk,
  // and by not throwing.
  autostart_agent_from_env(*app_);
  kill_whatsapp_agent(*app_);
  EXPECT_FALSE(fs::exists(agent_dir_ / "agent.pid")) << "nothing was launched";
  EXPECT_TRUE(fs::exists(agent_dir_ / "agent.env"));
}

}  // namespace
}  // namespace pylo::shell
