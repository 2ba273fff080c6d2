#pragma once
// The application configuration record: the constant data an application context is built from.
// Values come from the program (compiled in); building parses the few that need parsing.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pylo::toolkit {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A window the toolkit opens by itself when the event loop is ready.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string page;  // a page of the embedded files, e.g. "index.html"
  Size size;
  std::optional<Size> min_size;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
};

struct SecurityConfig {
  std::string csp;      // served with every page of the embedded files
  std::string dev_csp;  // applied while a window shows the development server
  bool add_script_hashes = true;
};

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};
std::expected<SemVer, std::string> parse_semver(const std::string& text);

// An absolute http(s) address with its parts, as the development address needs them.
struct ParsedUrl {
  std::string text;  // normalised form
  std::string scheme;
  std::string host;
  int port = -1;
  std::string path;
};
std::expected<ParsedUrl, std::string> parse_absolute_url(const std::string& text);

struct PackageInfo {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user data and cache directories
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  std::string dev_url;  // the development server, used by development builds
  std::vector<std::string> bundle_icons;
  nlohmann::json plugins = nlohmann::json::object();  // facility name -> its settings
};

}  // namespace pylo::toolkit
