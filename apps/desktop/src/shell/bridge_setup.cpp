#include "bridge_setup.hpp"

#include <cstdio>
#include <cstdlib>

#include "../lib/toolkit/app_paths.hpp"
#include "../lib/toolkit/command_bridge.hpp"
#include "../lib/toolkit/facility_commands.hpp"
#include "app_context.hpp"
#include "command_table.hpp"
#include "permission_tables.hpp"

namespace pylo::shell {

toolkit::DeepLinks::Start start_deep_links() {
  std::vector<std::string> schemes;
  const auto config = app_config();
  if (auto it = config.plugins.find("deep-link"); it != config.plugins.end())
    schemes = it->value("desktop", toolkit::Json::object()).value("schemes", std::vector<std::string>{});

  // The runtime directory is the per-session place for sockets; the cache directory stands in
  // where there is none.
  std::filesystem::path dir;
  if (const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR"); runtime_dir != nullptr && runtime_dir[0] == '/')
    dir = std::filesystem::path(runtime_dir) / kIdentifier;
  else
    dir = toolkit::app_paths_for_process(config.identifier, "pylo-desktop").cache_dir;
  return toolkit::DeepLinks::start(schemes, toolkit::process_arguments(), dir);
}

std::unique_ptr<toolkit::InvokeHandler> make_command_bridge(toolkit::AppHandle& app,
                                                            std::shared_ptr<toolkit::DeepLinks> deep_links) {
  auto permissions = build_permission_table(compiled_permission_settings());
  if (!permissions) {
    std::fprintf(stderr, "failed to create the command permission tables: %s\n", permissions.error().c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
  if (deep_links) {
    deep_links->set_receiver(
        [&app](std::vector<std::string> links) { app.emit(toolkit::facility::kDeepLinkEvent, toolkit::Json(links)); });
  }
  toolkit::BridgeParts parts{
      std::move(*permissions),
      [&app](const toolkit::InvokeRequest& call, toolkit::ResponderPtr responder, toolkit::Runtime& runtime) {
        return dispatch_command(app, runtime, call, responder);
      },
      app.paths().cache_dir / "http-cookies.txt",
      std::move(deep_links),
      {},
  };
  return std::make_unique<toolkit::CommandBridge>(std::move(parts));
}

}  // namespace pylo::shell
