/*
 * Turns the settings into the toolkit's configuration and context, with one content security
 * policy for production and one for development. build_context calls app_config, which builds both
 * policies, and these share one list of image sources. Configured addresses are reduced to their
 * origin before they join a policy. The context is returned only once the addresses and version
 * parse and the start page is found among the embedded files.
 */
#include "app_context.hpp"

#include <fmt/core.h>

namespace pylo::shell {
namespace {

// Compared as text with what origin_of returns, so it has to stay a bare origin without a path or
// trailing slash.
constexpr const char* kDevApiServer = "http://localhost:3000";

std::string origin_of(const std::string& address) {
  auto parsed = toolkit::parse_absolute_url(address);
  // Text that does not parse comes back unchanged, so a caller cannot rely on getting an origin.
  if (!parsed) return address;
  std::string origin = parsed->scheme + "://" + parsed->host;
  if (parsed->port > 0) origin += fmt::format(":{}", parsed->port);
  return origin;
}

constexpr const char* kImageSources = "'self' data: blob: https: http://localhost:3000 http://127.0.0.1:3000";

// The image sources with the tile host's origin added, unless "https:" or the list covers it.
std::string image_sources(const std::string& tile_host) {
  std::string sources = kImageSources;
  if (tile_host.starts_with("https:")) return sources;
  std::string tiles = origin_of(tile_host);
  // A space, semicolon, comma or quote would break up the policy text, and braces belong to a tile
  // template. Such a value is dropped, leaving the fixed list.
  if (tiles.empty() || tiles.find_first_of("{} ;,'") != std::string::npos) return sources;
  // The added spaces make the search match whole entries: localhost on port 300 is not taken for
  // the listed port 3000.
  if ((" " + sources + " ").find(" " + tiles + " ") == std::string::npos) sources += " " + tiles;
  return sources;
}

}  // namespace

std::string production_policy(const std::string& api_base, const std::string& tile_host) {
  std::string api = origin_of(api_base);
  std::string connect = "'self' " + (api == kDevApiServer ? std::string() : api + " ") + kDevApiServer +
                        " ws://127.0.0.1:8787 http://127.0.0.1:8787";
  return "default-src 'self'; connect-src " + connect + "; img-src " + image_sources(tile_host) +
         "; style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'"
         "; frame-ancestors 'none'";
}

std::string development_policy(const std::string& tile_host) {
  return "default-src 'self'"
         "; connect-src 'self' http://localhost:5174 ws://localhost:5174 http://localhost:3000"
         " ws://127.0.0.1:8787 http://127.0.0.1:8787"
         "; img-src " +
         image_sources(tile_host) +
         "; script-src 'self' 'unsafe-inline' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; font-src 'self' data:";
}

toolkit::AppConfig app_config(const Settings& settings) {
  toolkit::AppConfig c;
  c.product_name = "Pylo";
  c.version = "0.1.0";
  c.identifier = kIdentifier;
  toolkit::WindowConfig main;
  main.label = "main";
  main.title = "Pylo";
  main.page = "index.html";
  main.size = {1280, 800};
  main.min_size = toolkit::Size{960, 600};
  c.windows.push_back(main);
  c.security.csp = production_policy(settings.api_base, settings.tile_host);
  c.security.dev_csp = development_policy(settings.tile_host);
  c.dev_url = settings.dev_url;
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                    "icons/icon.ico"};
  // start_deep_links reads the schemes back through these same keys; if one is renamed here alone,
  // it finds no schemes.
  c.plugins = {{"deep-link", {{"desktop", {{"schemes", {"pylo"}}}}}}};
  return c;
}

std::expected<std::unique_ptr<toolkit::Context>, std::string> build_context(const Settings& settings,
                                                                            const toolkit::AssetTable& assets) {
  auto config = app_config(settings);
  // Parsed even when the development server is off, so a malformed address fails every start and
  // not just development ones.
  auto dev_url = toolkit::parse_absolute_url(config.dev_url);
  if (!dev_url) return std::unexpected("development address: " + dev_url.error());
  auto version = toolkit::parse_semver(config.version);
  if (!version) return std::unexpected(version.error());
  toolkit::PackageInfo package{config.product_name, *version, {}, "Pylo Desktop", "pylo-desktop"};
  // config is moved from here, so the package information, which copies the product name, has to
  // be built earlier.
  auto context = std::make_unique<toolkit::Context>(
      toolkit::Context{std::move(config), std::move(package), toolkit::draw_default_icon(32),
                       toolkit::EmbeddedAssets(assets), settings.dev_server ? std::optional(*dev_url) : std::nullopt});
  if (context->assets.find_exact("/index.html") == nullptr)
    return std::unexpected(std::string("the embedded web client has no /index.html"));
  return context;
}

}  // namespace pylo::shell
