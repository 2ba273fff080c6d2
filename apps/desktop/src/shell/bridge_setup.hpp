#pragma once
// Assembles the command bridge of the program: its permission tables, the command table and the
// toolkit's facilities.
#include <expected>
#include <memory>
#include <string>

#include "../lib/toolkit/app_handle.hpp"
#include "../lib/toolkit/deep_links.hpp"
#include "../lib/toolkit/ipc.hpp"
#include "settings.hpp"

namespace pylo::shell {

// The deep-link facility for this start: the links of the configured schemes among the
// arguments. When another Pylo already runs, they are handed to it (outcome HandedOver) and this
// start should end; when they cannot be handed over whole (outcome Refused), it ends as well.
toolkit::DeepLinks::Start start_deep_links(const Settings& settings);

// The handler of every page call. Links handed over later reach the pages as the event
// "deep-link://new-url". Fails when the settings give defective permission tables.
std::expected<std::unique_ptr<toolkit::InvokeHandler>, std::string> make_command_bridge(
    toolkit::AppHandle& app, std::shared_ptr<toolkit::DeepLinks> deep_links, const Settings& settings);

}  // namespace pylo::shell
