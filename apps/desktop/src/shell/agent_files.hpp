#pragma once
// The agent directory and its files: the settings file `agent.env` (written whole, owner-only),
// the process-id file `agent.pid`, and the parsing of both.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "../lib/toolkit/app_handle.hpp"

namespace pylo::shell {

inline constexpr const char* kAgentDirName = "whatsapp-agent";
inline constexpr const char* kAgentEnvFile = "agent.env";
inline constexpr const char* kAgentPidFile = "agent.pid";
inline constexpr const char* kAgentLogFile = "agent.log";
inline constexpr const char* kAgentAuthDir = "auth";
inline constexpr int kAgentPort = 8787;

// The three values a launch is made with; the auth folder and the port are derived.
struct AgentSettings {
  std::string api_url;
  std::string agent_token;
  std::string connected_account_id;
};

// What `agent.env` gave back; a key that is missing stays none.
struct StoredAgentSettings {
  std::optional<std::string> api_url;
  std::optional<std::string> agent_token;
  std::optional<std::string> connected_account_id;

  // The settings when all three are present and non-empty.
  std::optional<AgentSettings> complete() const;
};

// `whatsapp-agent` in the application data directory, created (owner-only) with its parents.
std::expected<std::filesystem::path, std::string> agent_dir(const toolkit::AppHandle& app);

// A value that would break the one-line-per-key file (or the environment) names its problem.
std::optional<std::string> check_agent_settings(const AgentSettings& settings);

// The five lines of `agent.env`.
std::string format_agent_env(const AgentSettings& settings, const std::filesystem::path& auth_dir);
StoredAgentSettings parse_agent_env(std::string_view text);
// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text);

// Replaces `agent.env` whole, readable and writable by its owner only; never visible half-written.
std::expected<void, std::string> write_agent_env(const std::filesystem::path& dir, const AgentSettings& settings);

// `agent.pid`'s content as a process id worth signalling: a signed 32-bit decimal number after
// trimming, greater than 1. Anything else is none.
std::optional<pid_t> parse_agent_pid(std::string_view text);

}  // namespace pylo::shell
