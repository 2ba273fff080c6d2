/*
 * Assembles the application and runs its event loop. Shared state is registered on the builder
 * first, then links given at start are offered to an instance that already runs, and after that
 * the context is built on its own thread. Because the hand-over comes before the context, a second
 * start with links ends early, with status 0 or 1. When the loop exits, pending LinkedIn calls are
 * closed before the WhatsApp agent is killed.
 */
#include "run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../lib/toolkit/application.hpp"
#include "../lib/webkitgtk/backend.hpp"
#include "agent_state.hpp"
#include "app_context.hpp"
#include "bridge_setup.hpp"
#include "commands.hpp"
#include "linkedin_commands.hpp"
#include "linkedin_fetch_state.hpp"

namespace pylo::generated {
extern const toolkit::AssetTable web_client_assets;
}

namespace pylo::shell {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr int kStartFailure = 101;
constexpr int kHandOverRefused = 1;

// Lives on the starting thread's stack and is shared by pointer; it stays valid because the
// starter joins the new thread before reading `context` or returning.
struct ContextJob {
  const Settings& settings;
  std::unique_ptr<toolkit::Context> context;
};

// Builds the context on a thread of its own with an 8 MiB stack; the caller waits for it.
std::unique_ptr<toolkit::Context> build_context_on_thread(const Settings& settings) {
  ContextJob job{settings, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto& job = *static_cast<ContextJob*>(data);
        auto built = build_context(job.settings, generated::web_client_assets);
        if (!built) {
          std::fprintf(stderr, "failed to create the generated application context: %s\n", built.error().c_str());
          std::fflush(stderr);
          // Ends the whole process from this thread without running exit handlers or static
          // destructors. Buffered output might be lost that way, hence the explicit flush above.
          std::_Exit(kStartFailure);
        }
        job.context = std::move(*built);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // pthread functions return the error number instead of setting errno, so `rc` goes straight to
  // strerror.
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(kStartFailure);
  }
  pthread_join(thread, nullptr);
  return std::move(job.context);
}

}  // namespace

void on_run_event(toolkit::AppHandle& app, toolkit::RunEvent event) {
  if (event == toolkit::RunEvent::Exit) {
    close_pending_linkedin_calls(app);
    kill_whatsapp_agent(app);
  }
}

void run(const Settings& settings) {
  toolkit::Builder builder;
  builder.manage(std::make_shared<AgentState>());
  builder.manage(std::make_shared<LinkedinFetchState>());
  builder.setup(autostart_agent_from_env);
  // A start that carries links while Pylo already runs hands them over and ends here.
  auto deep_links = start_deep_links(settings);
  if (deep_links.outcome == toolkit::DeepLinks::Outcome::HandedOver) std::exit(0);
  if (deep_links.outcome == toolkit::DeepLinks::Outcome::Refused) {
    std::fprintf(stderr, "Pylo already runs and was not given the links: %s\n", deep_links.refusal.c_str());
    std::exit(kHandOverRefused);
  }
  // The deep-link, URL-opener and HTTP facilities and the command table answer page calls
  // through this one handler.
  builder.invoke_handler([links = std::move(deep_links.links), &settings](toolkit::AppHandle& app) mutable {
    // The links are moved out of the closure, so they can be delivered to one bridge; `settings`
    // is a reference and must outlive the handler.
    return make_command_bridge(app, std::move(links), settings);
  });

  auto context = build_context_on_thread(settings);
  auto app = builder.build(std::move(context), webkitgtk::make_backend());
  if (!app) {
    std::fprintf(stderr, "Pylo-Toolkit-Anwendung konnte nicht gestartet werden: %s\n", app.error().c_str());
    std::exit(kStartFailure);
  }
  (*app)->run(on_run_event);
}

}  // namespace pylo::shell
