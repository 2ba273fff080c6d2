#include "window_look.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "gobject_ptr.hpp"

namespace pylo::webkitgtk {

namespace fs = std::filesystem;

// Overlay scroll bars keep WebKitGTK drawing a frame after frame for as long as the pointer rests
// over a page that scrolls, with nothing changing on it (a fifth of a core and more, whole windows
// composited in software where there is no GPU); classic scroll bars are drawn once.
void use_classic_scrollbars() { g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr); }

// GTK's classic bars take 21 px of a scrolling box's width, and a table fitted to its box loses a
// column to them that other browsers, with overlay bars, keep. Drawn by the page, as thin as an
// overlay bar's thumb, they take 8 px and are still drawn once.
constexpr const char* kThinScrollbars = R"css(
::-webkit-scrollbar { width: 8px; height: 8px; background: transparent; }
::-webkit-scrollbar-thumb { background: rgba(128, 128, 128, 0.55); border: 2px solid transparent;
                            border-radius: 4px; background-clip: content-box; }
::-webkit-scrollbar-thumb:hover { background-color: rgba(128, 128, 128, 0.85); }
::-webkit-scrollbar-corner { background: transparent; }
)css";

void use_thin_scrollbars(WebKitUserContentManager* content, const toolkit::Context& context) {
  std::vector<std::string> own{std::string(toolkit::kAppScheme) + "://localhost/*"};
  if (const auto& dev = context.dev_server)
    own.push_back(dev->scheme + "://" + dev->host + (dev->port >= 0 ? ":" + std::to_string(dev->port) : "") + "/*");
  std::vector<const char*> allow;
  for (const auto& origin : own) allow.push_back(origin.c_str());
  allow.push_back(nullptr);
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kThinScrollbars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, allow.data(), nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

// With its damage information the compositor redraws what changed rather than the whole window, so
// a small animation (a pulsing dot, a spinner) costs what it covers. An engine without the feature
// keeps drawing whole frames.
void composite_damage_only(WebKitSettings* settings) {
  std::unique_ptr<WebKitFeatureList, decltype(&webkit_feature_list_unref)> features(webkit_settings_get_all_features(),
                                                                                    &webkit_feature_list_unref);
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "UseDamagingInformationForCompositing") {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
      return;
    }
  }
}

void install_default_icon(const toolkit::Context& context, const toolkit::AppPaths& paths) {
  const auto& icon = context.default_icon;
  if (icon.rgba.empty()) return;
  fs::path root = paths.cache_dir / "icons";
  fs::path file =
      root / "hicolor" / fmt::format("{}x{}", icon.width, icon.height) / "apps" / (context.config.identifier + ".png");
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GPtr<GdkTexture> texture(
      gdk_memory_texture_new(icon.width, icon.height, GDK_MEMORY_R8G8B8A8, pixels, static_cast<gsize>(icon.width) * 4));
  g_bytes_unref(pixels);
  GBytes* png = gdk_texture_save_to_png_bytes(texture.get());
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(png, &size));
  std::string wanted(data, size);
  g_bytes_unref(png);
  std::ifstream current(file, std::ios::binary);
  std::string existing((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
  if (existing != wanted) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << wanted;
  }
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), root.c_str());
  gtk_window_set_default_icon_name(context.config.identifier.c_str());
}

}  // namespace pylo::webkitgtk
