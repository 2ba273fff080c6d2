#pragma once
// The program's command permissions: two permissions per native command, the main window's and
// the LinkedIn window's capabilities, and the HTTP facility's address scope.
#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "../lib/toolkit/permissions.hpp"
#include "settings.hpp"

namespace pylo::shell {

// The thirteen native commands, in the manifest's order.
inline constexpr std::array<std::string_view, 13> kNativeCommands = {
    "clear_linkedin_session", "clear_whatsapp_session",  "hide_linkedin_window",  "linkedin_download",
    "linkedin_report_result", "linkedin_session_status", "linkedin_voyager_call", "linkedin_voyager_fetch",
    "linkedin_window_open",   "open_linkedin_window",    "start_whatsapp_agent",  "stop_whatsapp_agent",
    "whatsapp_agent_running",
};

inline constexpr std::string_view kAppOrigin = "pylo-app://localhost";
inline constexpr std::string_view kDevServerOrigin = "http://localhost:5174";
inline constexpr std::string_view kDevApiServer = "http://localhost:3000";

struct PermissionSettings {
  std::string api_base;         // the API server's base address
  std::string linkedin_domain;  // LinkedIn's site, without "www."
  bool development = false;     // pages of the development server count as the application's own
};

PermissionSettings permission_settings(const Settings& settings);

toolkit::PermissionManifest app_manifest();
std::expected<toolkit::PermissionTable, std::string> build_permission_table(const PermissionSettings& settings);

}  // namespace pylo::shell
