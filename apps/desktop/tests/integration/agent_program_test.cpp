// The real program under the test's display: an agent wanted in agent.env is launched after the
// main window, stopped when the program quits (agent.env kept), and launched again next time. The
// agent is the workspace's stand-in, run the way a development checkout runs it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../waiting.hpp"
#include "lib/toolkit/process.hpp"
#include "loopback_server.hpp"
#include "shell/agent_files.hpp"
#include "shell/agent_process.hpp"

namespace pylo::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::eventually;
using test_support::port_accepts;

constexpr const char* kIdentifier = "app.pylo.desktop";  // names the application data directory

std::string read_file(const fs::path& p) {
  // A file that is missing or cannot be opened yields an empty string, not an error. The helpers
  // below depend on that when a process has vanished from /proc.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fields of /proc/<pid>/stat after the command name: [0] is the state, [1] the parent, [19] the
// start time in clock ticks since boot.
std::optional<std::vector<std::string>> proc_stat(pid_t pid) {
  std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself contain spaces or ')', so the last ')'
  // marks its end. In "12 (a) b) S 1 ..." the fields then start at "S", two characters further on.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  std::vector<std::string> fields{std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
  // Callers index up to [19] without checking, so a shorter line counts as no process.
  if (fields.size() < 20) return std::nullopt;
  return fields;
}

std::string proc_comm(pid_t pid) {
  std::string comm = read_file("/proc/" + std::to_string(pid) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// Climbs from parent to parent, at most eight steps, and gives up at pid 1 or when a process on
// the way has gone. A process does not count as its own descendant.
bool descends_from(pid_t pid, pid_t ancestor) {
  for (int depth = 0; depth < 8 && pid > 1; ++depth) {
    auto stat = proc_stat(pid);
    if (!stat) return false;
    pid = std::stoi((*stat)[1]);
    if (pid == ancestor) return true;
  }
  return false;
}

// Start time of the earliest descendant of `ancestor` whose command name starts with `prefix`.
std::optional<unsigned long long> descendant_start_time(pid_t ancestor, const std::string& prefix) {
  std::optional<unsigned long long> earliest;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // /proc also holds entries such as "self" and "meminfo"; only all-digit names are processes,
    // and stoi would throw on the others.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    auto stat = proc_stat(pid);
    // A process can end between the directory listing and these reads, so one without a stat is
    // skipped and does not fail the scan.
    if (!stat || !proc_comm(pid).starts_with(prefix) || !descends_from(pid, ancestor)) continue;
    const unsigned long long start = std::stoull((*stat)[19]);
    if (!earliest || start < *earliest) earliest = start;
  }
  return earliest;
}

// Gone, or a zombie waiting for a parent that does not collect orphans (containers' init).
bool has_ended(pid_t pid) {
  auto stat = proc_stat(pid);
  return !stat || (*stat)[0] == "Z";
}

std::string environment_value(pid_t pid, const std::string& key) {
  const std::string env = read_file("/proc/" + std::to_string(pid) + "/environ");
  std::istringstream entries(env);
  for (std::string entry; std::getline(entries, entry, '\0');) {
    // Comparing with the '=' included keeps a key from matching a longer one that begins the same
    // way. A key that is absent and one set to nothing both give an empty string.
    if (entry.starts_with(key + "=")) return entry.substr(key.size() + 1);
  }
  return {};
}

std::optional<pid_t> agent_listener() {
  // With -t lsof prints bare process ids, and the LISTEN filter leaves out clients that are merely
  // connected to the port.
  auto out = toolkit::run_to_completion("lsof", {"-ti", "tcp:" + std::to_string(kAgentPort), "-sTCP:LISTEN"});
  if (!out) return std::nullopt;
  return parse_agent_pid(out->stdout_text);
}

std::optional<fs::path> program_binary() {
  if (const char* given = std::getenv("PYLO_DESKTOP")) return fs::path(given);
  std::error_code ec;
  // Looks beside the test binary first, then in each folder above it: for /b/tests/t that is
  // /b/tests, then /b. The root folder ends the loop and is not searched; if the link cannot be
  // read, the path is empty and the loop does not run.
  for (fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path(); !dir.empty() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    if (fs::is_regular_file(dir / "pylo-desktop", ec)) return dir / "pylo-desktop";
  }
  return std::nullopt;
}

class AgentProgram : public ::testing::Test {
 protected:
  // The agent's port is fixed: one test run at a time uses it.
  testing::FixedPortTurn agent_port_turn_{shell::kAgentPort};

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_FAIL() << "needs a display: run under xvfb-run";
    binary_ = program_binary();
    ASSERT_TRUE(binary_) << "pylo-desktop not found next to or above the test binary; set PYLO_DESKTOP";
    // wait_for_agent takes whatever listens on this port for the agent, so the port has to be free
    // before the program starts.
    ASSERT_FALSE(port_accepts(kAgentPort)) << "something already listens on the agent port";
    root_ = fs::temp_directory_path() / ("agent-program-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // Has to be the folder the program works out for itself from the XDG_DATA_HOME that
    // start_program sets; otherwise the tests would write and read settings the program does not
    // see.
    agent_dir_ = root_ / "data" / kIdentifier / kAgentDirName;
    fs::create_directories(agent_dir_);
  }
  void TearDown() override {
    // Still set only when a test left before quit_program. SIGKILL gives the program no chance to
    // stop its agent, hence the search for a leftover listener afterwards.
    if (program_) {
      ::kill(program_->pid(), SIGKILL);
      (void)program_->wait();
    }
    auto straggler = agent_listener();
    // The listener is stopped only if its command line is an agent's; another program that has
    // taken the port meanwhile is left alone.
    if (straggler &&
        is_agent_command_line(toolkit::process_command_line(*straggler).value_or(std::vector<std::string>{}))) {
      terminate_with_grace(*straggler);
    }
    fs::remove_all(root_);
  }

  // Runs the program from a folder outside the checkout, as a launcher does.
  void start_program() {
    toolkit::SpawnOptions options;
    options.program = *binary_;
    options.cwd = root_;
    // All three folders point below root_, so the run neither reads nor changes the user's own
    // data, and TearDown removes everything at once.
    options.extra_env = {{"XDG_DATA_HOME", (root_ / "data").string()},
                         {"XDG_CACHE_HOME", (root_ / "cache").string()},
                         {"XDG_CONFIG_HOME", (root_ / "config").string()}};
    options.output_file = root_ / "program.log";
    auto child = toolkit::spawn(options);
    ASSERT_TRUE(child) << child.error();
    program_ = std::move(*child);
  }

  toolkit::ExitStatus quit_program() {
    ::kill(program_->pid(), SIGTERM);
    auto status = program_->wait();
    // wait() has collected the process, so its id may be reused. Without the reset, TearDown would
    // send SIGKILL to that id.
    program_.reset();
    return status.value_or(toolkit::ExitStatus{.code = -1, .signal = 0});
  }

  // Waits for the agent to listen; answers its process id.
  pid_t wait_for_agent() {
    std::optional<pid_t> listener;
    // The lambda stores what its last poll found, so the id returned is the one that satisfied the
    // check. On a timeout the logs are printed and -1 is returned, which the caller's ASSERT_GT
    // turns away.
    EXPECT_TRUE(eventually([&] { return (listener = agent_listener()).has_value(); }, 30s))
        << read_file(root_ / "program.log") << read_file(agent_dir_ / kAgentLogFile);
    return listener.value_or(-1);
  }

  std::optional<fs::path> binary_;
  fs::path root_;
  fs::path agent_dir_;
  std::optional<toolkit::ChildProcess> program_;
};

TEST_F(AgentProgram, WantedAgentRunsWithTheProgramAndAgainNextTime) {
  const std::string env_text =
      "PYLO_API_URL=http://127.0.0.1:9\nPYLO_AGENT_TOKEN=e2e-token\nPYLO_CONNECTED_ACCOUNT_ID=acc-e2e\n";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program reads it. It is written once, outside the loop: the second launch works only if the
  // first quit kept it.
  std::ofstream(agent_dir_ / kAgentEnvFile) << env_text;

  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    start_program();
    const pid_t agent = wait_for_agent();
    ASSERT_GT(agent, 1);
    EXPECT_TRUE(is_agent_command_line(toolkit::process_command_line(agent).value_or(std::vector<std::string>{})));
    EXPECT_EQ(environment_value(agent, "PYLO_AGENT_TOKEN"), "e2e-token");
    // This variable is not in the env file written above; the program has to add it when it
    // launches the agent.
    EXPECT_EQ(environment_value(agent, "PYLO_WA_AUTH_DIR"), (agent_dir_ / kAgentAuthDir).string());

    // The main window's web process is started before the setup step launches the agent.
    const pid_t supervised = parse_agent_pid(read_file(agent_dir_ / kAgentPidFile)).value_or(-1);
    // Linux cuts command names to 15 characters, so "WebKitWebProcess" shows up without its last
    // letter.
    auto web_started = descendant_start_time(program_->pid(), "WebKitWebProces");
    auto agent_started = descendant_start_time(program_->pid(), proc_comm(supervised));
    ASSERT_TRUE(web_started);
    ASSERT_TRUE(agent_started);
    // Start times are counted in whole clock ticks, so two processes started close together may
    // have equal ones.
    EXPECT_LE(*web_started, *agent_started);

    const auto status = quit_program();
    EXPECT_TRUE(status.success()) << "code " << status.code << ", signal " << status.signal;
    // Checked without polling: the program must have stopped the agent before it exits itself, not
    // merely have told it to end.
    EXPECT_FALSE(port_accepts(kAgentPort)) << "the agent ended with the program";
    EXPECT_TRUE(has_ended(agent));
    EXPECT_FALSE(fs::exists(agent_dir_ / kAgentPidFile));
    auto kept = parse_agent_env(read_file(agent_dir_ / kAgentEnvFile)).complete();
    ASSERT_TRUE(kept) << "the settings stay for the next start";
    EXPECT_EQ(kept->agent_token, "e2e-token");
  }
}

TEST_F(AgentProgram, NoSettingsNoAgent) {
  start_program();
  ASSERT_TRUE(eventually([&] { return descendant_start_time(program_->pid(), "WebKitWebProces").has_value(); }, 30s));
  // That nothing starts can only be shown by waiting. The web process is up by now and the agent's
  // launch would come after it, so this pause gives an unwanted agent time to appear.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(agent_listener(), std::nullopt);
  EXPECT_FALSE(fs::exists(agent_dir_ / kAgentPidFile));
  EXPECT_TRUE(quit_program().success());
}

}  // namespace
}  // namespace pylo::shell
