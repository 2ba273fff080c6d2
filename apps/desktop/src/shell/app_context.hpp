#pragma once
// The program's compiled-in application configuration and the context built from it.
#include <expected>
#include <memory>
#include <string>

#include "../lib/toolkit/context.hpp"
#include "settings.hpp"

namespace pylo::shell {

inline constexpr const char* kIdentifier = "app.pylo.desktop";

// The production policy for an API base address: its origin joins the sources the web client
// may connect to (once, when it is the local development API server). The map tile host's origin
// joins the image sources when "https:" does not already cover it (a local tile stand-in).
std::string production_policy(const std::string& api_base, const std::string& tile_host = kPublicTileHost);
std::string development_policy(const std::string& tile_host = kPublicTileHost);

toolkit::AppConfig app_config(const Settings& settings);

// Builds the context from the configuration, the package information, the default icon and the
// given embedded files. Fails only on a defect of the build (a value that does not parse).
std::expected<std::unique_ptr<toolkit::Context>, std::string> build_context(const Settings& settings,
                                                                            const toolkit::AssetTable& assets);

}  // namespace pylo::shell
