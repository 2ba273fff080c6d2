#pragma once
// Where the application keeps its files: per-user data and cache directories named by the
// application identifier under the XDG base directories, and the resource directory.
#include <filesystem>
#include <optional>
#include <string>

#include "app_handle.hpp"

namespace pylo::toolkit {

struct PathInputs {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> xdg_cache_home;
  std::optional<std::string> home;
  std::filesystem::path executable_dir;
  std::filesystem::path install_datadir;  // <prefix>/share
};

// Pure: relative or empty XDG values are ignored, as the XDG rules say.
AppPaths resolve_app_paths(const std::string& identifier, const std::string& package_name, const PathInputs& in);
// The same from this process's environment and executable.
AppPaths app_paths_for_process(const std::string& identifier, const std::string& package_name);

}  // namespace pylo::toolkit
