#pragma once
// Bodies of the LinkedIn commands, as the command table calls them. Asynchronous bodies run as
// worker-pool tasks, move their slow steps to the blocking pool and call `reply` exactly once,
// from any thread; synchronous bodies run on the main thread.
#include <functional>
#include <optional>
#include <string>

#include "../lib/toolkit/runtime.hpp"
#include "commands.hpp"
#include "linkedin_fetch_state.hpp"
#include "linkedin_site.hpp"

namespace pylo::shell {

using Reply = std::function<void(CommandResult)>;

void linkedin_voyager_fetch(AppHandle& app, toolkit::Runtime& runtime, const LinkedinSite& site,
                            const std::string& path, Reply reply);
void linkedin_download(AppHandle& app, toolkit::Runtime& runtime, const LinkedinSite& site, const std::string& url,
                       Reply reply);
void open_linkedin_window(AppHandle& app, toolkit::Runtime& runtime, const LinkedinSite& site,
                          const std::optional<std::string>& mode, Reply reply);
void linkedin_voyager_call(AppHandle& app, toolkit::Runtime& runtime, const LinkedinSite& site,
                           LinkedinFetchState& state, const std::string& op, const Json& args, Reply reply);

CommandResult hide_linkedin_window(AppHandle& app);
CommandResult clear_linkedin_session(AppHandle& app);
CommandResult linkedin_window_open(AppHandle& app);
CommandResult linkedin_session_status(AppHandle& app, const LinkedinSite& site);
CommandResult linkedin_report_result(AppHandle& app, LinkedinFetchState& state, const std::string& id,
                                     const Json& payload);

// Main thread, when the LinkedIn window has finished loading a new page: the calls still waiting
// may have died with the page before it, so the new page runs them again. The operations only
// read, and the first answer of a call wins; the bridge starts a call at most once per page.
void restart_pending_linkedin_calls(AppHandle& app, const LinkedinSite& site);

// On exit: ends every waiting bridge call at once instead of after its full wait.
void close_pending_linkedin_calls(AppHandle& app);

}  // namespace pylo::shell
