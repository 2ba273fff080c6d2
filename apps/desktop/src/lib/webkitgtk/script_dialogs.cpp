/*
 * Handles a page's script dialog: in a visible window WebKit shows it and an idle callback then
 * renames its title label; in a hidden one it is settled here without showing. The return value
 * tells WebKit which of the two happened.
 */
#include "script_dialogs.hpp"

#include <string_view>

namespace pylo::webkitgtk {
namespace {

// WebKit's own title for a page's dialog: this prefix, then the page's address.
constexpr std::string_view kWebkitTitlePrefix = "JavaScript - ";

void retitle(GtkWidget* widget, const std::string& title) {
  if (GTK_IS_LABEL(widget) && std::string_view(gtk_label_get_text(GTK_LABEL(widget))).starts_with(kWebkitTitlePrefix))
    gtk_label_set_text(GTK_LABEL(widget), title.c_str());
  // The dialog's place in the widget tree is not known here, so the whole subtree is searched.
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child))
    retitle(child, title);
}

// Outlives the call that creates it: the reference keeps the view alive until the idle source is
// destroyed, and the title is a copy.
struct Retitle {
  WebKitWebView* webview;
  std::string title;
};

}  // namespace

bool answer_script_dialog(GtkWindow* window, WebKitWebView* webview, WebKitScriptDialog* dialog,
                          const std::string& program_name) {
  if (gtk_widget_get_visible(GTK_WIDGET(window))) {
    // WebKit adds its dialog to the view once this signal's handlers have run.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Retitle*>(data);
          retitle(GTK_WIDGET(r->webview), r->title);
          return G_SOURCE_REMOVE;
        },
        new Retitle{WEBKIT_WEB_VIEW(g_object_ref(webview)), program_name},
        [](gpointer data) {
          auto* r = static_cast<Retitle*>(data);
          g_object_unref(r->webview);
          delete r;
        });
    return false;
  }
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  return true;
}

}  // namespace pylo::webkitgtk
