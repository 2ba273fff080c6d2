#pragma once
// The program's command permissions: two permissions per native command, the main window's and
// the LinkedIn window's capabilities, and the HTTP facility's address scope.
#include <expected>
#include <string>
#include <string_view>

#include "../lib/toolkit/permissions.hpp"
#include "native_commands.hpp"
#include "settings.hpp"

namespace pylo::shell {

inline constexpr auto kNativeCommands = command::kAll;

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
