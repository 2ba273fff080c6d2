/*
 * Lets WebDriver sessions drive the program's windows. Once allowed on a web context, each session
 * that starts is told the program's name and version and gets a handler that supplies its views.
 * The signals carry a plain pointer to this object, so it must stay alive while they can fire.
 */
#include "automation.hpp"

#include <fmt/core.h>

namespace pylo::webkitgtk {

void Automation::allow(WebKitWebContext* web_context) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(&Automation::on_started), this);
}

void Automation::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<Automation*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->context_.package.name.c_str());
  const auto& v = self->context_.package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                      static_cast<guint64>(v.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Automation::on_create_web_view), self);
}

// The session's first browsing context is the first configured window; later ones are new
// windows on an empty page.
WebKitWebView* Automation::on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* self = static_cast<Automation*>(data);
  if (!self->handed_first_ && !self->context_.config.windows.empty()) {
    if (WebKitWebView* first = self->find_(self->context_.config.windows.front().label)) {
      // Set only once the view is found: if the window does not exist yet, a new one is made below
      // and the next request looks again.
      self->handed_first_ = true;
      return first;
    }
  }
  toolkit::WebviewOptions options;
  // Counts up before use, giving automation-1, then automation-2; a failed creation still uses up
  // its number.
  options.label = fmt::format("automation-{}", ++self->windows_);
  options.title = self->context_.package.name;
  options.url = "about:blank";
  options.size = {1024, 768};
  return self->create_(std::move(options));
}

}  // namespace pylo::webkitgtk
