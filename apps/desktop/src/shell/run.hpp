#pragma once
// The program's start and end.
#include "../lib/toolkit/app_handle.hpp"
#include "../lib/toolkit/run_event.hpp"
#include "settings.hpp"

namespace pylo::shell {

// Assembles the application for `settings` and runs its event loop; returns when the loop ends.
// A failed start writes why to standard error and ends the process with status 101.
void run(const Settings& settings);

void on_run_event(toolkit::AppHandle& app, toolkit::RunEvent event);

}  // namespace pylo::shell
