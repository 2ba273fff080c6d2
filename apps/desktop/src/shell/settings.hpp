#pragma once
// What one build of the program is set up with. `main` builds the value (the product from the
// build's settings, a test program with its own changes) and `run` hands it down; no shell source
// reads a build setting itself.
#include <string>

#include "linkedin_site.hpp"

namespace pylo::shell {

inline constexpr const char* kDevUrl = "http://localhost:5174/";
inline constexpr const char* kPublicTileHost = "https://{s}.tile.openstreetmap.org";

struct Settings {
  std::string api_base;                     // the API server's base address: the web client's API_BASE
  std::string tile_host = kPublicTileHost;  // the map's tile service: the web client's TILE_HOST
  bool dev_server = false;                  // the main window loads the development server, not the embedded files
  std::string dev_url = kDevUrl;            // the development server's address
  LinkedinSite linkedin;
};

}  // namespace pylo::shell
