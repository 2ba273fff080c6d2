#pragma once
// The program's own origin: its embedded files, served under the app scheme.
#include <webkit/webkit.h>

#include <string>

#include "../toolkit/context.hpp"

namespace pylo::webkitgtk {

// Serves `context`'s assets to every view of `web_context`; pages get `page_policy` as their
// content security policy. The context outlives the web context.
void register_app_scheme(WebKitWebContext* web_context, const toolkit::Context& context, std::string page_policy);

}  // namespace pylo::webkitgtk
