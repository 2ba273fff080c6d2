#pragma once
// The LinkedIn window: found by its label, created with fixed settings on its own persistent data
// store, and the events its callbacks emit.
#include <expected>
#include <optional>
#include <string>

#include "../lib/toolkit/app_handle.hpp"
#include "linkedin_site.hpp"

namespace pylo::shell {

// The bridge script as injected into every LinkedIn page, for the site's domain.
std::string linkedin_injected_script(const LinkedinSite& site);

// Finds the window or creates it: an existing one gets the bridge script again, is sent to `url`
// when given (an address that does not parse is skipped) and shown and focused when `show`; it is
// never hidden here. A missing one is created on `url`, else the connections page, hidden unless
// `show`. Blocking: it waits for the main thread, so call it from the blocking pool only.
std::expected<void, std::string> ensure_linkedin_window(toolkit::AppHandle& app, const LinkedinSite& site, bool show,
                                                        const std::optional<std::string>& url);

// Whether the window exists, asked on the main thread. Blocking, as above.
std::expected<bool, std::string> linkedin_window_exists(toolkit::AppHandle& app);

// Emits "linkedin-auth-state" for the address.
void emit_linkedin_auth_state(toolkit::AppHandle& app, const LinkedinSite& site, const std::string& url);

}  // namespace pylo::shell
