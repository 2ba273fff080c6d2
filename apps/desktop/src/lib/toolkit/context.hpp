#pragma once
// The application context: everything compiled into the program that the toolkit needs to build
// the application. Built once at start by the program; a failure there is a defect of the build.
#include <optional>
#include <string>

#include "app_config.hpp"
#include "assets.hpp"
#include "default_icon.hpp"

namespace pylo::toolkit {

// The program's own origin; its pages and files are served from the embedded assets.
inline constexpr const char* kAppScheme = "pylo-app";
inline constexpr const char* kAppOrigin = "pylo-app://localhost";

struct Context {
  AppConfig config;
  PackageInfo package;
  Icon default_icon;
  EmbeddedAssets assets;
  // Set in development builds: windows load the development server under the development policy.
  std::optional<ParsedUrl> dev_server;

  // The address a window's configured page is loaded from.
  std::string page_url(const std::string& page) const;
  // The policy served with pages of the embedded files.
  std::string page_policy() const;
};

}  // namespace pylo::toolkit
