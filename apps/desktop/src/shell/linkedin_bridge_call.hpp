#pragma once
// The script that starts one bridge operation in the LinkedIn page.
#include <string>

#include "../lib/toolkit/ipc.hpp"

namespace pylo::shell {

inline constexpr const char* kLinkedinCallTimeoutText = "LinkedIn Voyager-Aufruf Timeout (Session/Fenster pruefen)";

// Waits for the bridge (which may not be installed yet on a page still loading) and starts
// `__pyloLi.run(op, args, id)` without waiting for it; evaluates to true.
std::string linkedin_call_script(const std::string& op, const toolkit::Json& args, const std::string& id);

}  // namespace pylo::shell
