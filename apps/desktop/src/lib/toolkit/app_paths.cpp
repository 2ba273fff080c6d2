/*
 * Works out the per-user data and cache directories and the resource directory. The process
 * variant only gathers environment values and the executable's directory; every choice is made in
 * resolve_app_paths, which reads no environment but does look on disk for bundled resources.
 */
#include "app_paths.hpp"

#include <cstdlib>
#include <system_error>

#ifndef PYLO_INSTALL_DATADIR
#define PYLO_INSTALL_DATADIR "/usr/local/share"
#endif

namespace pylo::toolkit {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_value(const std::optional<std::string>& v) {
  if (!v || v->empty() || !fs::path(*v).is_absolute()) return std::nullopt;
  return fs::path(*v);
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace

AppPaths resolve_app_paths(const std::string& identifier, const std::string& package_name, const PathInputs& in) {
  // Without a usable home the defaults hang off the root, giving /.local/share/<identifier>.
  fs::path home = in.home && !in.home->empty() ? fs::path(*in.home) : fs::path("/");
  AppPaths out;
  out.data_dir = absolute_value(in.xdg_data_home).value_or(home / ".local" / "share") / identifier;
  out.cache_dir = absolute_value(in.xdg_cache_home).value_or(home / ".cache") / identifier;
  std::error_code ec;
  fs::path bundled = in.executable_dir / "resources";
  // A resources directory beside the executable wins over the installed one. With the error code,
  // a missing directory counts as false instead of throwing.
  out.resource_dir = fs::is_directory(bundled, ec) ? bundled : in.install_datadir / package_name;
  return out;
}

AppPaths app_paths_for_process(const std::string& identifier, const std::string& package_name) {
  PathInputs in;
  in.xdg_data_home = env("XDG_DATA_HOME");
  in.xdg_cache_home = env("XDG_CACHE_HOME");
  in.home = env("HOME");
  std::error_code ec;
  in.executable_dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  in.install_datadir = PYLO_INSTALL_DATADIR;
  return resolve_app_paths(identifier, package_name, in);
}

}  // namespace pylo::toolkit
