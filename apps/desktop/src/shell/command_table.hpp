#pragma once
// The command table: the thirteen native commands by exact name, their arguments and whether
// they run in place (main thread) or as a task of the runtime's worker pool.
#include "../lib/toolkit/app_handle.hpp"
#include "../lib/toolkit/ipc.hpp"
#include "../lib/toolkit/runtime.hpp"
#include "linkedin_site.hpp"

namespace pylo::shell {

// Answers the call exactly once and returns true when its name is one of the thirteen commands;
// returns false, without answering, for any other name. Called on the main thread. The LinkedIn
// commands work on `site`.
bool dispatch_command(toolkit::AppHandle& app, toolkit::Runtime& runtime, const LinkedinSite& site,
                      const toolkit::InvokeRequest& call, const toolkit::ResponderPtr& responder);

}  // namespace pylo::shell
