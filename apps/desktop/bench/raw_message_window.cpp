// Baseline for the bridge benchmark: a bare WebKitGTK window whose page sends WebKit script
// messages to a native handler that replies at once, with no permission check, no dispatch and
// no relay. Times `rounds` round trips inside the page (after the bridge benchmark's warm-up) and
// prints the mean in milliseconds.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kLoop = R"js(
  const raw = window.webkit.messageHandlers.raw;
  for (let i = 0; i < 50; i++) await raw.postMessage({cmd: 'whatsapp_agent_running', args: {}});
  const t0 = performance.now();
  for (let i = 0; i < rounds; i++) await raw.postMessage({cmd: 'whatsapp_agent_running', args: {}});
  return String((performance.now() - t0) / rounds);
)js";

struct Run {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  int rounds = 0;
  bool started = false;
};

// Answers in the message's own context, as the bridge does: a new context per answer would cost
// more than the message itself.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(message), FALSE);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void on_done(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::fprintf(stderr, "loop failed: %s\n", error->message);
    std::exit(1);
  }
  char* text = jsc_value_to_string(value);
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_window_destroy(GTK_WINDOW(static_cast<Run*>(data)->window));
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (event != WEBKIT_LOAD_FINISHED || run->started) return;
  run->started = true;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "rounds", "i", run->rounds);
  webkit_web_view_call_async_javascript_function(view, kLoop, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                 on_done, run);
}

void on_activate(GtkApplication* app, gpointer data) {
  auto* run = static_cast<Run*>(data);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::raw", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "raw", nullptr);
  run->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  run->window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(run->window), 1280, 800);
  gtk_window_set_child(GTK_WINDOW(run->window), GTK_WIDGET(run->view));
  g_signal_connect(run->view, "load-changed", G_CALLBACK(on_load), run);
  webkit_web_view_load_html(run->view, "<!doctype html><title>raw</title>", "http://localhost/");
  gtk_window_present(GTK_WINDOW(run->window));
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  run.rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &run);
  int status = g_application_run(G_APPLICATION(app), 1, argv);
  g_object_unref(app);
  return status;
}
