/*
 * Derives an allow and a deny permission from each native command, grants a selection to two
 * windows and resolves it all into one table. The main window gets the native commands except the
 * one reserved for the LinkedIn page's script; the LinkedIn window gets that one, for pages of the
 * configured domain. Manifest and capabilities must build names by the same suffix rule, or a
 * grant would name a permission that does not exist.
 */
#include "permission_tables.hpp"

#include <algorithm>

namespace pylo::shell {
namespace {

// `open_linkedin_window` becomes `open-linkedin-window`, which gives the permission
// `allow-open-linkedin-window`.
std::string permission_suffix(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

}  // namespace

PermissionSettings permission_settings(const Settings& settings) {
  // Filled by position, so the order must follow the struct's fields; two swapped strings would
  // still compile.
  return {settings.api_base, settings.linkedin.domain, settings.dev_server};
}

toolkit::PermissionManifest app_manifest() {
  toolkit::PermissionManifest manifest;
  for (auto command : kNativeCommands) {
    manifest.permissions.push_back({"allow-" + permission_suffix(command), {std::string(command)}, {}});
    manifest.permissions.push_back({"deny-" + permission_suffix(command), {}, {std::string(command)}});
  }
  return manifest;
}

std::expected<toolkit::PermissionTable, std::string> build_permission_table(const PermissionSettings& settings) {
  toolkit::AddressScope http_scope;
  for (std::string_view base : {std::string_view(settings.api_base), kDevApiServer}) {
    auto pattern = toolkit::pattern_under(base);
    if (!pattern) return std::unexpected(pattern.error());
    // If the configured API base is the development server's address, both rounds give the same
    // pattern and it is listed once.
    if (std::find(http_scope.allowed.begin(), http_scope.allowed.end(), *pattern) == http_scope.allowed.end())
      http_scope.allowed.push_back(*pattern);
  }

  toolkit::Capability main_window{"main-window", {"main"}, true, {}, {}};
  for (auto command : kNativeCommands)
    if (command != command::kLinkedinReportResult)
      main_window.permissions.push_back({"allow-" + permission_suffix(command), {}});
  main_window.permissions.push_back({"core:default", {}});
  main_window.permissions.push_back({"deep-link:default", {}});
  main_window.permissions.push_back({"http:default", http_scope});
  main_window.permissions.push_back({"opener:default", {}});

  toolkit::Capability linkedin_window{
      "linkedin-window",
      {"linkedin"},
      true,
      {"https://www." + settings.linkedin_domain + "/*", "https://" + settings.linkedin_domain + "/*"},
      {{"allow-linkedin-report-result", {}}, {"core:default", {}}}};

  auto manifests = toolkit::toolkit_manifests();
  manifests.push_back(app_manifest());
  std::vector<std::string> local_origins{std::string(kAppOrigin)};
  if (settings.development) local_origins.emplace_back(kDevServerOrigin);
  return toolkit::PermissionTable::resolve(manifests, {main_window, linkedin_window}, std::move(local_origins));
}

}  // namespace pylo::shell
