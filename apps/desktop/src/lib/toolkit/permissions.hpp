#pragma once
// Command permissions: manifests name what each permission allows or denies, capabilities grant
// permissions to windows and page origins, and the resolved table answers, for every call, whether
// it may run and with which address scope.
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "address_scope.hpp"

namespace pylo::toolkit {

struct Permission {
  std::string identifier;          // "allow-start-whatsapp-agent", "allow-fetch", ...
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
};

// The application's own manifest has the empty name and is referenced without a prefix; a
// facility's permissions are referenced as "<name>:<identifier>", its default set as "<name>:default".
struct PermissionManifest {
  std::string name;
  std::vector<Permission> permissions;
  std::vector<std::string> default_set;  // identifiers; empty means the manifest has no default
};

struct CapabilityPermission {
  std::string identifier;
  AddressScope scope;  // attached to every command the permission grants
};

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;      // window-label patterns
  bool local = true;                     // pages the application serves itself
  std::vector<std::string> remote_urls;  // page-address patterns
  std::vector<CapabilityPermission> permissions;
};

// The toolkit's own manifests: "core" (event subscription), "deep-link", "http" and "opener".
std::vector<PermissionManifest> toolkit_manifests();

class PermissionTable {
 public:
  // Resolves capabilities against manifests. `local_origins` are the origins of the pages the
  // application serves itself ("pylo-app://localhost", the development server). Any unknown
  // permission or malformed pattern is an error: the tables are compiled in, so it is a defect.
  static std::expected<PermissionTable, std::string> resolve(const std::vector<PermissionManifest>& manifests,
                                                             const std::vector<Capability>& capabilities,
                                                             std::vector<std::string> local_origins);

  // Whether `command` may run for a call from the top page `page_url` of window `window_label`.
  // On success, the address scope of every matching grant, merged.
  std::expected<AddressScope, std::string> check(const std::string& command, const std::string& window_label,
                                                 const std::string& page_url) const;

 private:
  struct Grant {
    std::vector<std::string> windows;
    bool local = false;
    std::vector<std::string> remote_urls;
    AddressScope scope;
  };
  bool caller_matches(const Grant& grant, const std::string& window_label, const std::string& page_origin,
                      const std::string& page_address) const;

  std::map<std::string, std::vector<Grant>, std::less<>> allowed_;
  std::map<std::string, std::vector<Grant>, std::less<>> denied_;
  std::vector<std::string> local_origins_;
};

}  // namespace pylo::toolkit
