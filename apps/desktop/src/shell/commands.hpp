#pragma once
// Bodies of the native commands, as the command table calls them. A body answers its success
// value or one error text; the command table turns that into the call's answer.
#include <expected>
#include <optional>
#include <string>

#include "../lib/toolkit/app_handle.hpp"

namespace pylo::shell {

using toolkit::AppHandle;
using toolkit::Json;
using CommandResult = std::expected<Json, std::string>;

// Sync-agent supervision.
CommandResult start_whatsapp_agent(AppHandle& app, const std::string& api_url, const std::string& agent_token,
                                   const std::string& connected_account_id);
CommandResult stop_whatsapp_agent(AppHandle& app);
CommandResult clear_whatsapp_session(AppHandle& app);
CommandResult whatsapp_agent_running(AppHandle& app);
// Setup step and exit: both swallow their failures.
void autostart_agent_from_env(AppHandle& app);
void kill_whatsapp_agent(AppHandle& app);

}  // namespace pylo::shell
