/*
 * Chooses where a page is loaded from, the development server when one is set and the program's
 * own origin otherwise, and supplies the content security policy, with script hashes when
 * configured.
 */
#include "context.hpp"

#include "csp.hpp"

namespace pylo::toolkit {

std::string Context::page_url(const std::string& page) const {
  if (dev_server) {
    // The development server answers its root with the page.
    if (page == "index.html") return dev_server->text;
    std::string base = dev_server->text;
    if (!base.ends_with('/')) base += '/';
    return base + page;
  }
  return std::string(kAppOrigin) + "/" + page;
}

std::string Context::page_policy() const {
  if (!config.security.add_script_hashes) return config.security.csp;
  return policy_with_script_hashes(config.security.csp, assets.script_hashes());
}

}  // namespace pylo::toolkit
