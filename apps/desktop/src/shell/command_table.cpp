/*
 * Finds the row for a page call's command name and runs its body, either in place or as a task on
 * the runtime. The lambdas in the table unpack the JSON arguments and pass typed values to the
 * command functions, so a bad argument is answered before the command starts. Results of both
 * kinds of body go through answer(), which resolves or rejects the call. An unknown name leaves
 * the responder untouched and is reported to the caller by the return value.
 */
#include "command_table.hpp"

#include <exception>
#include <string_view>

#include <fmt/format.h>

#include "command_args.hpp"
#include "commands.hpp"
#include "linkedin_commands.hpp"
#include "native_commands.hpp"

namespace pylo::shell {
namespace {

using toolkit::Runtime;
using SyncBody = CommandResult (*)(AppHandle&, const LinkedinSite&, const CommandArgs&);
using AsyncBody = void (*)(AppHandle&, Runtime&, const LinkedinSite&, const CommandArgs&, Reply);

// Each row sets exactly one of the two bodies. dispatch_command tests `sync` and otherwise calls
// `async` without a further check, so a row with neither would call a null pointer.
struct Command {
  std::string_view name;
  SyncBody sync = nullptr;    // runs in place, on the main thread
  AsyncBody async = nullptr;  // runs as a worker-pool task
};

// Reads each argument in the table's order; the first one missing or mistyped answers the call.
#define PYLO_ARG(var, expr) \
  auto var = (expr);        \
  if (!var) return std::unexpected(var.error());
// For bodies that return nothing: the error goes out through `reply`, which must not have been
// moved away yet. Both macros expand to two statements and declare a variable, so they belong at
// the top level of a lambda.
#define PYLO_ASYNC_ARG(var, expr) \
  auto var = (expr);              \
  if (!var) return reply(std::unexpected(var.error()));

const Command kCommands[] = {
    {command::kLinkedinVoyagerFetch, nullptr,
     [](AppHandle& app, Runtime& runtime, const LinkedinSite& site, const CommandArgs& args, Reply reply) {
       PYLO_ASYNC_ARG(path, args.string("path"));
       linkedin_voyager_fetch(app, runtime, site, *path, std::move(reply));
     }},
    {command::kLinkedinDownload, nullptr,
     [](AppHandle& app, Runtime& runtime, const LinkedinSite& site, const CommandArgs& args, Reply reply) {
       PYLO_ASYNC_ARG(url, args.string("url"));
       linkedin_download(app, runtime, site, *url, std::move(reply));
     }},
    {command::kStartWhatsappAgent,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs& args) -> CommandResult {
       // The lambda spells out its return type because the macro returns std::unexpected while the
       // last line returns a CommandResult; deduction would fail on the two types.
       PYLO_ARG(api_url, args.string("apiUrl"));
       PYLO_ARG(agent_token, args.string("agentToken"));
       PYLO_ARG(account, args.string("connectedAccountId"));
       return start_whatsapp_agent(app, *api_url, *agent_token, *account);
     }},
    {command::kStopWhatsappAgent,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs&) { return stop_whatsapp_agent(app); }},
    {command::kClearWhatsappSession,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs&) { return clear_whatsapp_session(app); }},
    {command::kWhatsappAgentRunning,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs&) { return whatsapp_agent_running(app); }},
    {command::kOpenLinkedinWindow, nullptr,
     [](AppHandle& app, Runtime& runtime, const LinkedinSite& site, const CommandArgs& args, Reply reply) {
       PYLO_ASYNC_ARG(mode, args.optional_string("mode"));
       // The dereference removes only the error layer. What is passed on is still an optional,
       // none when the page gave no mode or null.
       open_linkedin_window(app, runtime, site, *mode, std::move(reply));
     }},
    {command::kHideLinkedinWindow,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs&) { return hide_linkedin_window(app); }},
    {command::kClearLinkedinSession,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs&) { return clear_linkedin_session(app); }},
    {command::kLinkedinWindowOpen,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs&) { return linkedin_window_open(app); }},
    {command::kLinkedinSessionStatus,
     [](AppHandle& app, const LinkedinSite& site, const CommandArgs&) { return linkedin_session_status(app, site); }},
    {command::kLinkedinVoyagerCall, nullptr,
     [](AppHandle& app, Runtime& runtime, const LinkedinSite& site, const CommandArgs& args, Reply reply) {
       PYLO_ASYNC_ARG(op, args.string("op"));
       // This "args" is a key inside the call's own arguments. It may hold any JSON, null
       // included, but must be present.
       PYLO_ASYNC_ARG(call_args, args.value("args"));
       linkedin_voyager_call(app, runtime, site, app.state<LinkedinFetchState>(), *op, *call_args, std::move(reply));
     }},
    {command::kLinkedinReportResult,
     [](AppHandle& app, const LinkedinSite&, const CommandArgs& args) -> CommandResult {
       PYLO_ARG(id, args.string("id"));
       PYLO_ARG(payload, args.value("payload"));
       return linkedin_report_result(app, app.state<LinkedinFetchState>(), *id, *payload);
     }},
};

#undef PYLO_ARG
#undef PYLO_ASYNC_ARG

void answer(const toolkit::ResponderPtr& responder, CommandResult result) {
  if (result) {
    responder->resolve(std::move(*result));
  } else {
    responder->reject(std::move(result.error()));
  }
}

}  // namespace

bool dispatch_command(AppHandle& app, Runtime& runtime, const LinkedinSite& site, const toolkit::InvokeRequest& call,
                      const toolkit::ResponderPtr& responder) {
  const Command* command = nullptr;
  // The loop does not stop at a match, so names have to be unique; of two equal rows the later
  // would win.
  for (const auto& candidate : kCommands)
    if (candidate.name == call.command) command = &candidate;  // whole name, byte for byte
  if (command == nullptr) return false;

  if (command->sync != nullptr) {
    // The temporary CommandArgs refers to call.args directly, which is enough because the body
    // finishes before this statement ends.
    answer(responder, command->sync(app, site, CommandArgs(command->name, call.args)));
    return true;
  }
  // The task may run after this function has returned, so it takes copies of the site, the
  // arguments and the responder pointer. `name` may stay a view because it comes from the static
  // table. `app` and `runtime` are held by reference and must outlive the task.
  runtime.spawn([&app, &runtime, site, body = command->async, name = command->name, args = call.args, responder] {
    try {
      body(app, runtime, site, CommandArgs(name, args),
           [responder](CommandResult result) { answer(responder, std::move(result)); });
    } catch (const std::exception& e) {
      // Without this, an exception thrown by the body would leave the page's call unanswered. It
      // covers only what is thrown while the body itself runs, not work the body has passed on.
      responder->reject(fmt::format("command {} failed: {}", name, e.what()));
    }
  });
  // True means that the command was recognised; an async one may not have started yet.
  return true;
}

}  // namespace pylo::shell
