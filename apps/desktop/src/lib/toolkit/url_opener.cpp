/*
 * Turns an address into a checked, normalised string and hands that to a launcher. `open` goes
 * through `check`, so a refusal returns before the launcher runs, and what gets launched is the
 * text rebuilt from the parsed address, not the caller's input.
 */
#include "url_opener.hpp"

#include <gio/gio.h>

#include <fmt/format.h>

#include "gerror.hpp"

namespace pylo::toolkit {
namespace {

std::expected<void, std::string> launch_default(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  return std::unexpected(fmt::format("failed to open {}: {}", url, take_gerror(error)));
}

}  // namespace

// An empty `launcher` falls back to GIO, so `open` has a target to call either way.
UrlOpener::UrlOpener(Launcher launcher) : launcher_(launcher ? std::move(launcher) : Launcher(launch_default)) {}

const AddressScope& UrlOpener::scope() {
  static const AddressScope kScope{{"mailto:*", "tel:*", "http://*", "https://*"}, {}};
  return kScope;
}

std::expected<std::string, std::string> UrlOpener::check(std::string_view url) const {
  auto parsed = parse_url(url);
  if (!parsed) return std::unexpected(parsed.error());
  bool web = parsed->scheme == "http" || parsed->scheme == "https";
  // mailto: and tel: need no authority, so the host is demanded of web addresses only.
  if (web && (!parsed->has_authority || parsed->host.empty()))
    return std::unexpected(fmt::format("not allowed to open {}", url));
  if (!scope().admits(*parsed)) return std::unexpected(fmt::format("not allowed to open {}", url));
  return parsed->to_string();
}

std::expected<void, std::string> UrlOpener::open(std::string_view url) const {
  auto checked = check(url);
  if (!checked) return std::unexpected(checked.error());
  return launcher_(*checked);
}

}  // namespace pylo::toolkit
