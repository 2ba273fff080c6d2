/*
 * Connects the toolkit's bridge and deep links to this program's configuration and command table.
 * The link schemes come from app_config, so they are declared in one place, and page calls are
 * passed on to dispatch_command.
 */
#include "bridge_setup.hpp"

#include <cstdlib>

#include "../lib/toolkit/app_paths.hpp"
#include "../lib/toolkit/command_bridge.hpp"
#include "app_context.hpp"
#include "command_table.hpp"
#include "permission_tables.hpp"

namespace pylo::shell {

toolkit::DeepLinks::Start start_deep_links(const Settings& settings) {
  std::vector<std::string> schemes;
  const auto config = app_config(settings);
  // A missing plugin entry or key gives an empty list of schemes, not an error.
  if (auto it = config.plugins.find("deep-link"); it != config.plugins.end())
    schemes = it->value("desktop", toolkit::Json::object()).value("schemes", std::vector<std::string>{});

  // The runtime directory is the per-session place for sockets; the cache directory stands in
  // where there is none.
  std::filesystem::path dir;
  // Only an absolute path is accepted; an empty or relative value would make the directory depend
  // on the working directory.
  if (const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR"); runtime_dir != nullptr && runtime_dir[0] == '/')
    dir = std::filesystem::path(runtime_dir) / kIdentifier;
  else
    dir = toolkit::app_paths_for_process(config.identifier, "pylo-desktop").cache_dir;
  return toolkit::DeepLinks::start(schemes, toolkit::process_arguments(), dir);
}

std::expected<std::unique_ptr<toolkit::InvokeHandler>, std::string> make_command_bridge(
    toolkit::AppHandle& app, std::shared_ptr<toolkit::DeepLinks> deep_links, const Settings& settings) {
  auto permissions = build_permission_table(permission_settings(settings));
  if (!permissions) return std::unexpected("failed to create the command permission tables: " + permissions.error());
  toolkit::BridgeParts parts{
      std::move(*permissions),
      [&app, site = settings.linkedin](const toolkit::InvokeRequest& call, toolkit::ResponderPtr responder,
                                       toolkit::Runtime& runtime) {
        return dispatch_command(app, runtime, site, call, responder);
      },
      app.paths().cache_dir / "http-cookies.txt",
      std::move(deep_links),
      {},
      &app,
  };
  return std::make_unique<toolkit::CommandBridge>(std::move(parts));
}

}  // namespace pylo::shell
