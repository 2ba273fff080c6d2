#pragma once
// The dialogs pages open with alert(), confirm() and prompt().
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

namespace pylo::webkitgtk {

// A visible window shows WebKit's own dialog, modal inside the window, under the program's name
// (WebKit's title names the page's address). A hidden one (the LinkedIn window at work in the
// background) has nobody to answer, and its page would wait for ever: it is answered at once as a
// user who declines would, except that a page may always be left. True when answered here.
bool answer_script_dialog(GtkWindow* window, WebKitWebView* webview, WebKitScriptDialog* dialog,
                          const std::string& program_name);

}  // namespace pylo::webkitgtk
