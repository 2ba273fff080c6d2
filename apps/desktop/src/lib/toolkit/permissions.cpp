/*
 * Turns permission manifests and capabilities into lists of grants kept per command, then decides
 * from those lists whether a call may run. resolve() does the checking up front: it normalises the
 * local origins, validates the patterns, looks up the named permissions and files a copy of the
 * capability's conditions under each command they allow or deny. check() parses the calling page's
 * address, lets a matching denial end the matter, and otherwise merges the scopes of the matching
 * grants. Both pass addresses through parse_url, which is what makes a plain string comparison of
 * origins work.
 */
#include "permissions.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "facility_commands.hpp"

namespace pylo::toolkit {
namespace {

Permission allow(std::string identifier, std::string command) {
  return {std::move(identifier), {std::move(command)}, {}};
}

std::expected<void, std::string> validate_window_pattern(const std::string& pattern) {
  // all_of is true for an empty range, so the empty pattern needs its own test. "agent-*" passes,
  // while "main window" fails on the space.
  bool ok = !pattern.empty() && std::all_of(pattern.begin(), pattern.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '/' || c == ':' || c == '*';
  });
  if (!ok) return std::unexpected(fmt::format("malformed window pattern \"{}\"", pattern));
  return {};
}

}  // namespace

std::vector<PermissionManifest> toolkit_manifests() {
  using namespace facility;
  // A default set names identifiers from the same manifest's permission list. resolve() looks them
  // up there and fails on a name it cannot find.
  return {
      {"core",
       {allow("allow-listen", kEventListen), allow("allow-unlisten", kEventUnlisten)},
       {"allow-listen", "allow-unlisten"}},
      {"deep-link", {allow("allow-get-current", kDeepLinkGetCurrent)}, {"allow-get-current"}},
      {"http",
       {allow("allow-fetch", kHttpFetch), allow("allow-fetch-cancel", kHttpFetchCancel),
        allow("allow-fetch-send", kHttpFetchSend), allow("allow-fetch-read-body", kHttpFetchReadBody),
        allow("allow-fetch-cancel-body", kHttpFetchCancelBody)},
       {"allow-fetch", "allow-fetch-cancel", "allow-fetch-send", "allow-fetch-read-body", "allow-fetch-cancel-body"}},
      {"opener", {allow("allow-open-url", kOpenerOpenUrl)}, {"allow-open-url"}},
  };
}

std::expected<PermissionTable, std::string> PermissionTable::resolve(const std::vector<PermissionManifest>& manifests,
                                                                     const std::vector<Capability>& capabilities,
                                                                     std::vector<std::string> local_origins) {
  PermissionTable table;
  for (auto& origin : local_origins) {
    auto url = parse_url(origin);
    if (!url || !url->has_authority) return std::unexpected(fmt::format("malformed local origin {}", origin));
    origin = url->origin();
  }
  table.local_origins_ = std::move(local_origins);

  auto find_manifest = [&](std::string_view name) -> const PermissionManifest* {
    auto it = std::find_if(manifests.begin(), manifests.end(), [&](const auto& m) { return m.name == name; });
    return it == manifests.end() ? nullptr : &*it;
  };
  auto find_permission = [](const PermissionManifest& manifest, std::string_view id) -> const Permission* {
    auto it = std::find_if(manifest.permissions.begin(), manifest.permissions.end(),
                           [&](const auto& p) { return p.identifier == id; });
    return it == manifest.permissions.end() ? nullptr : &*it;
  };

  for (const auto& capability : capabilities) {
    auto defect = [&](std::string what) {
      return std::unexpected(fmt::format("capability {}: {}", capability.identifier, what));
    };
    if (capability.windows.empty()) return defect("no window");
    for (const auto& window : capability.windows)
      if (auto ok = validate_window_pattern(window); !ok) return defect(ok.error());
    for (const auto& pattern : capability.remote_urls)
      if (auto ok = validate_address_pattern(pattern); !ok) return defect(ok.error());

    for (const auto& entry : capability.permissions) {
      for (const auto& pattern : entry.scope.allowed)
        if (auto ok = validate_address_pattern(pattern); !ok) return defect(ok.error());
      for (const auto& pattern : entry.scope.denied)
        if (auto ok = validate_address_pattern(pattern); !ok) return defect(ok.error());

      // Splits at the first colon: "http:allow-fetch" gives manifest "http" and id "allow-fetch",
      // while "allow-x" gives the empty name, which selects the application's own manifest.
      auto sep = entry.identifier.find(':');
      std::string manifest_name = sep == std::string::npos ? "" : entry.identifier.substr(0, sep);
      std::string id = sep == std::string::npos ? entry.identifier : entry.identifier.substr(sep + 1);
      const PermissionManifest* manifest = find_manifest(manifest_name);
      if (manifest == nullptr) return defect(fmt::format("unknown permission {}", entry.identifier));

      std::vector<const Permission*> permissions;
      // With an empty default set, "default" is looked up as an ordinary identifier and fails
      // unless a permission has that name.
      if (id == "default" && !manifest->default_set.empty()) {
        for (const auto& member : manifest->default_set) {
          const Permission* p = find_permission(*manifest, member);
          if (p == nullptr) return defect(fmt::format("default set of {} names unknown {}", manifest_name, member));
          permissions.push_back(p);
        }
      } else {
        const Permission* p = find_permission(*manifest, id);
        if (p == nullptr) return defect(fmt::format("unknown permission {}", entry.identifier));
        permissions.push_back(p);
      }

      // Each command gets its own copy, so a command granted by two capabilities holds two grants,
      // and the windows of one are never combined with the pages of the other.
      Grant grant{capability.windows, capability.local, capability.remote_urls, entry.scope};
      for (const Permission* p : permissions) {
        for (const auto& command : p->allow) table.allowed_[command].push_back(grant);
        for (const auto& command : p->deny) table.denied_[command].push_back(grant);
      }
    }
  }
  return table;
}

bool PermissionTable::caller_matches(const Grant& grant, const std::string& window_label,
                                     const std::string& page_origin, const std::string& page_address) const {
  bool window_ok = std::any_of(grant.windows.begin(), grant.windows.end(),
                               [&](const auto& pattern) { return glob_match(pattern, window_label); });
  if (!window_ok) return false;
  // An empty origin marks a page address that check() could not use. Stopping here keeps it from
  // matching even a remote pattern of "*".
  if (page_origin.empty()) return false;
  // Local pages are compared by origin alone, remote patterns against the address with its path
  // and query, so a remote pattern can cover just part of a site.
  if (grant.local && std::find(local_origins_.begin(), local_origins_.end(), page_origin) != local_origins_.end())
    return true;
  return std::any_of(grant.remote_urls.begin(), grant.remote_urls.end(),
                     [&](const auto& pattern) { return glob_match(pattern, page_address); });
}

std::expected<AddressScope, std::string> PermissionTable::check(const std::string& command,
                                                                const std::string& window_label,
                                                                const std::string& page_url) const {
  // A page address that does not parse, or that carries user info, matches no origin at all.
  std::string page_origin, page_address;
  if (auto url = parse_url(page_url); url && url->userinfo.empty()) {
    page_origin = url->origin();
    page_address = url->without_fragment();
  }
  auto refuse = [&] {
    return std::unexpected(fmt::format("{} not allowed on window \"{}\" for page {}", command, window_label,
                                       page_origin.empty() ? std::string("(unknown)") : page_origin));
  };

  // Denials come first and one match is final, whatever the allowing grants say. The denying
  // grant's address scope plays no part: the command is refused as a whole.
  if (auto it = denied_.find(command); it != denied_.end())
    for (const auto& grant : it->second)
      if (caller_matches(grant, window_label, page_origin, page_address)) return refuse();

  auto it = allowed_.find(command);
  if (it == allowed_.end()) return refuse();
  bool granted = false;
  AddressScope scope;
  // There is no early exit, because a later matching grant may add to the scope. `granted` is
  // tracked apart, since a matching grant with an empty scope still lets the command run.
  for (const auto& grant : it->second) {
    if (!caller_matches(grant, window_label, page_origin, page_address)) continue;
    granted = true;
    scope.merge(grant.scope);
  }
  if (!granted) return refuse();
  return scope;
}

}  // namespace pylo::toolkit
