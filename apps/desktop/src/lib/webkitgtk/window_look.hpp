#pragma once
// How the program's windows are drawn: scroll bars, compositing, the default icon.
#include <webkit/webkit.h>

#include "../toolkit/app_handle.hpp"
#include "../toolkit/context.hpp"

namespace pylo::webkitgtk {

// Once, after GTK started.
void use_classic_scrollbars();

// For each view's content: thin scroll bars on the program's own pages.
void use_thin_scrollbars(WebKitUserContentManager* content, const toolkit::Context& context);

// For each view's settings.
void composite_damage_only(WebKitSettings* settings);

// Windows without an icon of their own show the default icon, found by the application
// identifier in an icon folder of the application's cache.
void install_default_icon(const toolkit::Context& context, const toolkit::AppPaths& paths);

}  // namespace pylo::webkitgtk
