#include "window_look.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/core.h>

#include "gobject_ptr.hpp"

namespace pylo::webkitgtk {

namespace fs = std::filesystem;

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
