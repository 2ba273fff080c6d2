#pragma once
// How the program's windows are drawn: compositing, the default icon.
#include <webkit/webkit.h>

#include "../toolkit/app_handle.hpp"
#include "../toolkit/context.hpp"

namespace pylo::webkitgtk {

// For each view's settings.
void composite_damage_only(WebKitSettings* settings);

// Windows without an icon of their own show the default icon, found by the application
// identifier in an icon folder of the application's cache.
void install_default_icon(const toolkit::Context& context, const toolkit::AppPaths& paths);

}  // namespace pylo::webkitgtk
