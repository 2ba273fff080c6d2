// The baseline for the start-up benchmark: the least a WebKitGTK program needs to show the same
// page as Pylo (a window, a webview, the custom scheme serving the embedded browser build of the
// client with Pylo's page policy) plus what WebDriver needs to attach, and nothing else.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstring>

#include "build_settings.hpp"
#include "lib/toolkit/assets.hpp"
#include "lib/toolkit/csp.hpp"
#include "shell/app_context.hpp"

namespace pylo::generated {
extern const toolkit::AssetTable web_client_assets;
}

namespace {

const pylo::toolkit::EmbeddedAssets kAssets(pylo::generated::web_client_assets);
std::string page_policy;
// These are globals because the signal handlers below are captureless lambdas passed as plain C
// callbacks, which have nowhere else to find the view and the loop.
WebKitWebView* view = nullptr;
GMainLoop* loop = nullptr;

// Runs for each request to the custom scheme. It reads `page_policy`, so main must fill that in
// before the first load.
void serve(WebKitURISchemeRequest* request, gpointer) {
  auto served = kAssets.serve(webkit_uri_scheme_request_get_path(request));
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // g_bytes_new copies the body. WebKit may read the stream after this function has returned and
  // `served` is gone, so the response must not point into it.
  GBytes* bytes = g_bytes_new(served->body.data(), served->body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->body.size()));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  // Only pages carry the policy header; scripts, styles and images go out with just their content
  // type.
  if (served->is_page) soup_message_headers_append(headers, "Content-Security-Policy", page_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request keeps its own references, so these calls drop only the local ones. `headers` is
  // not released here because the response took ownership of it.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init();
  // The flag counts only as the first argument; in any other position it is ignored.
  bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  const auto settings = pylo::build_settings();
  // The policy is extended with the hashes of the embedded scripts, taken from the same assets
  // that `serve` hands out, so policy and content cannot drift apart.
  page_policy = pylo::toolkit::policy_with_script_hashes(
      pylo::shell::production_policy(settings.api_base, settings.tile_host), kAssets.script_hashes());
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "pylo-app", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // WebKit then treats the scheme like https when it judges mixed content, and the next call lets
  // its addresses take part in CORS requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, "pylo-app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "pylo-app");
  WebKitNetworkSession* session = automation ? webkit_web_context_get_network_session_for_automation(context)
                                             : webkit_network_session_get_default();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* s) {
                       // WebDriver asks for a view when its session begins. The handler returns
                       // the one already on show instead of making a second, and reads the global
                       // only when the signal fires, so connecting before `view` is assigned is
                       // fine.
                       g_signal_connect(s, "create-web-view", G_CALLBACK(+[]() { return view; }), nullptr);
                     }),
                     nullptr);
  }
  // The context, network session and automation flag can be set only at construction, hence
  // g_object_new with properties. WebKit requires a view handed to an automation session to have
  // been built with that flag.
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session,
                                      "is-controlled-by-automation", automation, nullptr));
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window, 1280, 800);
  gtk_window_set_child(window, GTK_WIDGET(view));
  loop = g_main_loop_new(nullptr, FALSE);
  // Shutdown is a chain: the page's close destroys the window, and the window's destroy signal
  // quits the loop. Closing the window by hand enters at the second step, so both routes end in
  // main returning 0.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, GtkWindow* w) { gtk_window_destroy(w); }), window);
  g_signal_connect(window, "destroy", G_CALLBACK(+[]() { g_main_loop_quit(loop); }), nullptr);
  webkit_web_view_load_uri(view, "pylo-app://localhost/index.html");
  gtk_window_present(window);
  g_main_loop_run(loop);
  return 0;
}
