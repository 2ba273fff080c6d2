// The four agent commands, the setup step that relaunches a wanted agent, and the stop at exit.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../lib/toolkit/log.hpp"
#include "agent_files.hpp"
#include "agent_process.hpp"
#include "agent_state.hpp"
#include "commands.hpp"

namespace pylo::shell {

namespace fs = std::filesystem;

namespace {

// Stops the child taken out of the state: gently, then by force, and collects it.
void stop_child(toolkit::ChildProcess& child) {
  terminate_with_grace(child);
  toolkit::log_if_failed("killing the sync agent", child.kill());
  toolkit::log_if_failed("collecting the sync agent", child.wait());
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Stops the supervised agent and any stale one; only a poisoned lock is reported.
std::expected<void, std::string> stop_agent_processes(AppHandle& app) {
  auto guard = app.state<AgentState>().child.lock();
  if (!guard) return std::unexpected(guard.error());
  auto& slot = **guard;
  if (slot) {
    auto child = std::move(*slot);
    slot.reset();
    stop_child(child);
  }
  if (auto dir = agent_dir(app)) kill_stale_agent(*dir, app.state<AgentState>().launched_group);
  return {};
}

}  // namespace

CommandResult start_whatsapp_agent(AppHandle& app, const std::string& api_url, const std::string& agent_token,
                                   const std::string& connected_account_id) {
  const AgentSettings settings{api_url, agent_token, connected_account_id};
  // Checked before anything stops: a line break would smuggle extra keys into agent.env.
  if (auto problem = check_agent_settings(settings)) return std::unexpected(*problem);

  auto guard = app.state<AgentState>().child.lock();
  if (!guard) return std::unexpected(guard.error());
  auto& slot = **guard;
  if (slot) {
    auto old = std::move(*slot);
    slot.reset();
    stop_child(old);
  }
  auto child = launch_agent(app, settings);
  if (!child) return std::unexpected(child.error());
  slot = std::move(*child);
  return Json(nullptr);
}

CommandResult stop_whatsapp_agent(AppHandle& app) {
  if (auto stopped = stop_agent_processes(app); !stopped) return std::unexpected(stopped.error());
  if (auto dir = agent_dir(app)) remove_quietly(*dir / kAgentEnvFile);
  return Json(nullptr);
}

CommandResult clear_whatsapp_session(AppHandle& app) {
  if (auto stopped = stop_whatsapp_agent(app); !stopped) return stopped;
  auto dir = agent_dir(app);
  if (!dir) return std::unexpected(dir.error());
  remove_quietly(*dir / kAgentAuthDir);
  remove_quietly(*dir / kAgentEnvFile);
  return Json(nullptr);
}

CommandResult whatsapp_agent_running(AppHandle& app) {
  auto guard = app.state<AgentState>().child.lock();
  if (!guard) return std::unexpected(guard.error());
  auto& slot = **guard;
  if (!slot) return Json(false);
  auto ended = slot->try_wait();
  if (!ended) return Json(false);  // the question failed: keep the handle, report not running
  if (ended->has_value()) {
    slot.reset();
    return Json(false);
  }
  return Json(true);
}

void autostart_agent_from_env(AppHandle& app) {
  auto dir = agent_dir(app);
  if (!dir) return;
  std::ifstream in(*dir / kAgentEnvFile, std::ios::binary);
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  if (!is_utf8(text)) return;
  auto settings = parse_agent_env(text).complete();
  if (!settings || check_agent_settings(*settings)) return;

  auto guard = app.state<AgentState>().child.lock();
  if (!guard) return;
  auto& slot = **guard;
  if (slot) return;
  if (auto child = launch_agent(app, *settings)) slot = std::move(*child);
}

void kill_whatsapp_agent(AppHandle& app) {
  toolkit::log_if_failed("stopping the sync agent at exit", stop_agent_processes(app));
}

}  // namespace pylo::shell
