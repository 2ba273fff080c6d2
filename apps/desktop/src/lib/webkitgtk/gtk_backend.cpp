// The WebKitGTK 6.0 / GTK 4 backend: windows holding one webview each, their pages' calls and
// events, and the main loop. Sessions, downloads, site data, the app scheme and automation live
// beside it, one file each.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "../toolkit/context.hpp"
#include "../toolkit/log.hpp"
#include "../toolkit/url.hpp"
#include "app_scheme.hpp"
#include "automation.hpp"
#include "backend.hpp"
#include "bridge_scripts.hpp"
#include "command_line.hpp"
#include "download_watch.hpp"
#include "gobject_ptr.hpp"
#include "main_thread.hpp"
#include "network_sessions.hpp"
#include "page_bridge.hpp"
#include "script_dialogs.hpp"
#include "website_data.hpp"
#include "window_look.hpp"

namespace pylo::webkitgtk {
namespace {

using toolkit::Json;

// Turns text into a quoted JavaScript literal for splicing into a script: a"b becomes "a\"b".
// Invalid UTF-8 is replaced, where the default error handler of dump() would throw.
std::string json_string_literal(const std::string& s) {
  return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

class GtkBackend;

// One window with its page. Signal handlers get a raw pointer to it as their data, so it stays at
// one heap address from wire_view() until on_window_destroyed() lets it go. The window and webview
// pointers hold no reference of their own.
struct View {
  GtkBackend* backend = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  // Kept after creation because the load, navigation, destroy and download checks read their
  // callbacks and flags from here.
  toolkit::WebviewOptions options;
  std::uint64_t page_load = 0;  // the current top-level page's load
  // Set while the page is loaded again after its web process ended; tells that page so.
  WebKitUserScript* recovery_script = nullptr;
};

// Main world, document start: the page loaded again after its web process ended learns it here.
inline constexpr const char* kRecoveredScript = "window.__PYLO_PAGE_RECOVERED__ = true;";

// Everything hangs on views_: create_webview() puts a View in, on_window_destroyed() takes it out,
// and the other methods find windows there by label. The order is initialize(), run(), stop();
// create_webview() uses what initialize() made without checking, so that must have succeeded.
// Calls from pages come in through on_script_message() and go to handler_; events go out through
// emit(). GTK and WebKit are called directly, so methods other than emit() and run_on_main()
// belong on the main thread.
class GtkBackend final : public toolkit::Backend {
 public:
  ~GtkBackend() override {
    tasks_->close();
    // Windows still open carry a raw View pointer in their "destroy" handler. It is cut here
    // because views_ is freed right after this body, and a later destruction would reach a dead
    // View.
    for (auto& [label, view] : views_) g_signal_handlers_disconnect_by_data(view->window, view.get());
    if (loop_ != nullptr) g_main_loop_unref(loop_);
  }

  std::expected<void, std::string> initialize(const toolkit::Context& context, const toolkit::AppPaths& paths,
                                              toolkit::InvokeHandler& handler) override {
    // Unlike gtk_init(), this returns on failure instead of ending the process, so the caller gets
    // an error to report.
    if (!gtk_init_check()) {
      const char* display = g_getenv("DISPLAY");
      return std::unexpected(fmt::format("cannot open a display (DISPLAY={})", display != nullptr ? display : ""));
    }
    use_classic_scrollbars();
    // Both are kept as plain pointers, so the caller's context and handler must outlive their use
    // here.
    context_ = &context;
    handler_ = &handler;

    web_context_.reset(webkit_web_context_new());
    // Done before any view exists, so that the first page can already be loaded from the app
    // scheme.
    register_app_scheme(web_context_.get(), context, context.page_policy());
    // Needs the web context from above. The callback hands sessions to downloads_, which ignores
    // one it already watches.
    sessions_.emplace(web_context_.get(), paths, [this](WebKitNetworkSession* session) { downloads_.watch(session); });
    if (has_automation_flag(read_process_arguments())) {
      automation_.emplace(
          context, [this](std::string_view label) { return find_webview(label); },
          [this](toolkit::WebviewOptions options) -> WebKitWebView* {
            // Copied first: the move on the next line leaves options.label unspecified, and the
            // label is needed again to find the new view.
            std::string label = options.label;
            return create_webview(std::move(options)) ? find_webview(label) : nullptr;
          });
      automation_->allow(web_context_.get());
    }
    install_default_icon(context, paths);
    return {};
  }

  void run(toolkit::LoopCallbacks callbacks) override {
    callbacks_ = std::move(callbacks);
    loop_ = g_main_loop_new(nullptr, FALSE);
    for (int signal : {SIGINT, SIGTERM}) {
      // GLib delivers these from the main loop and not inside the signal handler, so ordinary code
      // may run here. Continuing keeps the source installed: a second Ctrl+C asks again.
      g_unix_signal_add(
          signal,
          [](gpointer self) -> gboolean {
            static_cast<GtkBackend*>(self)->request_exit();
            return G_SOURCE_CONTINUE;
          },
          this);
    }
    // The ready callback runs from inside the loop, once. Called before g_main_loop_run(), a
    // stop() made by it would be lost, because a quit has no effect on a loop that is not running
    // yet.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer self) -> gboolean {
          auto* backend = static_cast<GtkBackend*>(self);
          if (backend->callbacks_.ready) backend->callbacks_.ready();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_main_loop_run(loop_);
  }

  void stop() override {
    // Set before any window goes: create_webview() then refuses, so an on_destroyed callback
    // cannot add windows while they are being closed, and request_exit() stays silent when the
    // last one is gone. Each gtk_window_destroy() below runs on_window_destroyed() at once, which
    // removes the entry and moves the loop on.
    stopping_ = true;
    tasks_->close();
    pending_.fail_all();
    while (!views_.empty()) gtk_window_destroy(views_.begin()->second->window);
    if (loop_ != nullptr) g_main_loop_quit(loop_);
  }

  // Checks first, then builds: an error return leaves no window, view or map entry behind. The
  // order after that matters, because handlers must be connected and the View must be in views_
  // before loading starts.
  std::expected<void, std::string> create_webview(toolkit::WebviewOptions options) override {
    if (stopping_) return std::unexpected(std::string("the application is exiting"));
    if (options.label.empty()) return std::unexpected(std::string("a window needs a label"));
    if (views_.contains(options.label))
      return std::unexpected(fmt::format("a window labelled \"{}\" already exists", options.label));
    // The same automation answer is used for the session here and for the view's property below;
    // the two have to agree.
    auto session = sessions_->for_window(options, driven_by_automation(options));
    if (!session) return std::unexpected(session.error());

    // This reference is local. The web view takes its own, which keeps the manager and its scripts
    // alive after this function returns.
    GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    add_bridge_scripts(content.get(), options.document_start_script);
    use_thin_scrollbars(content.get(), *context_);

    auto view = std::make_unique<View>();
    view->backend = this;
    view->label = options.label;
    // These properties can be set only at construction, which is why the view is made with
    // g_object_new() and not adjusted afterwards.
    view->webview = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "network-session", *session, "user-content-manager",
        content.get(), "is-controlled-by-automation", driven_by_automation(options),
        // Pages of the development server get the development policy, as if sent as a header.
        "default-content-security-policy", context_->dev_server ? context_->config.security.dev_csp.c_str() : nullptr,
        nullptr));
    composite_damage_only(webkit_web_view_get_settings(view->webview));
    if (options.user_agent)
      webkit_settings_set_user_agent(webkit_web_view_get_settings(view->webview), options.user_agent->c_str());
    // Passes the View's address, which stays the same when the unique_ptr is moved into the map
    // further down.
    wire_view(view.get(), content.get());

    view->window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(view->window, options.title.c_str());
    gtk_window_set_default_size(view->window, options.size.width, options.size.height);
    gtk_window_set_resizable(view->window, options.resizable);
    // The minimum is put on the child: GTK 4 does not let a window shrink below what its content
    // requests, and the window's own size above is only a starting size.
    if (options.min_size)
      gtk_widget_set_size_request(GTK_WIDGET(view->webview), options.min_size->width, options.min_size->height);
    gtk_window_set_child(view->window, GTK_WIDGET(view->webview));
    g_signal_connect(view->window, "destroy", G_CALLBACK(&GtkBackend::on_window_destroyed), view.get());

    // The unique_ptr is about to be moved into the map, so the rest of the function goes through
    // this pointer. The options are moved only now because the lines above still read them.
    View* raw = view.get();
    view->options = std::move(options);
    // A number for the time before the first document is committed. In a fresh program the first
    // window gets 1 here and 2 at its first commit; a second window opened after that starts at 3.
    view->page_load = ++page_loads_;
    views_.emplace(raw->label, std::move(view));
    // Comes after the map insertion, so that handlers and lookups by label or view find this
    // window as soon as its load causes any.
    webkit_web_view_load_uri(raw->webview, raw->options.url.c_str());
    if (raw->options.visible) {
      if (raw->options.focus) {
        gtk_window_present(raw->window);
      } else {
        // A window shown without focus must not hand the keyboard to its page. The view is
        // unfocusable just while the window appears, then focusable again so that the user can
        // click into it.
        gtk_widget_set_focusable(GTK_WIDGET(raw->webview), FALSE);
        gtk_widget_set_visible(GTK_WIDGET(raw->window), TRUE);
        gtk_widget_set_focusable(GTK_WIDGET(raw->webview), TRUE);
      }
    }
    return {};
  }

  bool has_webview(std::string_view label) const override { return views_.find(label) != views_.end(); }

  std::expected<void, std::string> show(std::string_view label) override {
    return with_view(label, [](View& v) { gtk_widget_set_visible(GTK_WIDGET(v.window), TRUE); });
  }
  std::expected<void, std::string> hide(std::string_view label) override {
    return with_view(label, [](View& v) { gtk_widget_set_visible(GTK_WIDGET(v.window), FALSE); });
  }
  std::expected<void, std::string> focus(std::string_view label) override {
    return with_view(label, [](View& v) {
      gtk_window_present(v.window);
      gtk_widget_grab_focus(GTK_WIDGET(v.webview));
    });
  }
  // Destroying runs on_window_destroyed() before this returns, so the View passed to the lambda is
  // gone afterwards and must not be touched after the call.
  std::expected<void, std::string> close(std::string_view label) override {
    return with_view(label, [](View& v) { gtk_window_destroy(v.window); });
  }
  std::expected<void, std::string> navigate(std::string_view label, const std::string& url) override {
    return with_view(label, [&](View& v) { webkit_web_view_load_uri(v.webview, url.c_str()); });
  }
  std::expected<void, std::string> evaluate_script(std::string_view label, const std::string& script) override {
    return with_view(label, [&](View& v) {
      // The length is passed, so the script need not end at a NUL. A null world name means the
      // page's own world, and with no callback the result or a script error is dropped: success
      // here says only that the window exists.
      webkit_web_view_evaluate_javascript(v.webview, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    });
  }
  std::expected<std::string, std::string> current_url(std::string_view label) const override {
    auto it = views_.find(label);
    if (it == views_.end()) return std::unexpected(no_window(label));
    const char* uri = webkit_web_view_get_uri(it->second->webview);
    // A view that has no address yet gives an empty string, not an error; the error is kept for an
    // unknown label.
    return std::string(uri != nullptr ? uri : "");
  }

  void cookies_for_url(std::string_view label, const std::string& url,
                       std::function<void(std::expected<std::vector<toolkit::Cookie>, std::string>)> done) override {
    auto it = views_.find(label);
    if (it == views_.end()) {
      // The failure goes through the task queue instead of calling done from here. The label is a
      // view into the caller's text, so the message is built now and carried as a string.
      tasks_->post([done, error = no_window(label)] { done(std::unexpected(error)); });
      return;
    }
    // The callback is passed through pending_, on which stop() calls fail_all(), so a read still
    // under way at exit is covered there.
    read_cookies(webkit_web_view_get_network_session(it->second->webview), url,
                 pending_.answer_at_stop(std::move(done)));
  }

  void clear_browsing_data(std::string_view label, toolkit::Done done) override {
    auto it = views_.find(label);
    if (it == views_.end()) {
      tasks_->post([done, error = no_window(label)] { done(std::unexpected(error)); });
      return;
    }
    clear_website_data(webkit_web_view_get_network_session(it->second->webview),
                       pending_.answer_at_stop(std::move(done)));
  }

  void clear_data_store(const std::string& data_store_id, toolkit::Done done) override {
    // No window is needed: options holding just the id are enough to ask sessions_ for the store's
    // session. The false matches driven_by_automation(), which excludes windows with a store of
    // their own.
    toolkit::WebviewOptions options;
    options.data_store_id = data_store_id;
    auto session = sessions_->for_window(options, false);
    if (!session) {
      tasks_->post([done, error = session.error()] { done(std::unexpected(error)); });
      return;
    }
    clear_website_data(*session, pending_.answer_at_stop(std::move(done)));
  }

  void emit(const std::string& event, const Json& payload) override {
    // The payload is encoded twice, first to JSON text and then to a string literal, so the relay
    // receives two strings. Event "tick" with {"n":1} becomes __pyloRelay.emit("tick",
    // "{\"n\":1}").
    std::string relay = fmt::format("__pyloRelay.emit({}, {})", json_string_literal(event),
                                    json_string_literal(payload.dump(-1, ' ', false, Json::error_handler_t::replace)));
    // Event and script are captured by value because this may run after emit() has returned.
    // Windows, addresses and load numbers are read when it runs, so a page opened in between is
    // judged as it then stands.
    auto deliver = [this, event, relay = std::move(relay)] {
      for (auto& [label, view] : views_) {
        const char* uri = webkit_web_view_get_uri(view->webview);
        toolkit::EventTarget page{label, uri != nullptr ? uri : "", view->page_load};
        // Asked per window, with the current load number: a page that replaced a subscriber has
        // another number and does not inherit its events.
        if (handler_ == nullptr || !handler_->delivers(page, event)) continue;
        auto origin = toolkit::parse_url(page.page_url);
        // Without a parsed origin there is nothing for the script to compare against, so the
        // window is passed over.
        if (!origin) continue;
        // Checked again in the page's isolated world, out of the page's reach: the document that
        // runs the script is the one whose origin was granted, even if another has just replaced it.
        std::string script =
            fmt::format("if (globalThis.__pyloRelay && location.protocol + '//' + location.host === {}) {};",
                        json_string_literal(origin->origin()), relay);
        webkit_web_view_evaluate_javascript(view->webview, script.c_str(), static_cast<gssize>(script.size()),
                                            kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
      }
    };
    // On the main thread at once, like the answers given there: a command's events reach the page
    // before its answer does.
    if (g_main_context_is_owner(g_main_context_default()) && !stopping_) {
      // Owning the default context means running inside the main loop's thread. Other threads, and
      // calls made before the loop runs or once stopping has begun, take the posted path.
      deliver();
    } else {
      post_to_main(alive_, std::move(deliver));
    }
  }

  void run_on_main(std::function<void()> task) override { tasks_->post(std::move(task)); }

 private:
  static std::string no_window(std::string_view label) { return fmt::format("no window labelled \"{}\"", label); }

  template <class F>
  std::expected<void, std::string> with_view(std::string_view label, F&& f) {
    // Methods that act on a window share this lookup, so an unknown label gives the same error
    // text and f is not called.
    auto it = views_.find(label);
    if (it == views_.end()) return std::unexpected(no_window(label));
    f(*it->second);
    return {};
  }

  void request_exit() {
    // Signals and the last window's closing both end here. The callback decides what follows; the
    // loop itself ends in stop().
    if (!stopping_ && callbacks_.exit_requested) callbacks_.exit_requested();
  }

  WebKitWebView* find_webview(std::string_view label) const {
    auto it = views_.find(label);
    return it != views_.end() ? it->second->webview : nullptr;
  }

  bool saves_files(WebKitWebView* webview) const {
    // Searches by pointer because a download knows its view and not a label. A null view or one
    // that is not in the map matches nothing and gives false.
    auto it = std::find_if(views_.begin(), views_.end(),
                           [webview](const auto& entry) { return entry.second->webview == webview; });
    return it != views_.end() && it->second->options.downloads;
  }

  // Automation drives every window but those with a data store of their own: WebKit would put a
  // driven window into the automation session's throw-away store, and such a window's whole point
  // is its persistent one.
  bool driven_by_automation(const toolkit::WebviewOptions& options) const {
    return automation_.has_value() && !options.data_store_id;
  }

  void wire_view(View* view, WebKitUserContentManager* content) {
    // The part after "::" is the signal's detail and has to equal the name registered below, or
    // messages arrive with no handler called.
    std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
    // Connected before the name is registered, so no message can arrive in between unheard.
    // Registering in kBridgeWorld alone keeps the handler out of the page's own world.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&GtkBackend::on_script_message), view);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
    g_signal_connect(view->webview, "load-changed", G_CALLBACK(&GtkBackend::on_load_changed), view);
    g_signal_connect(view->webview, "decide-policy", G_CALLBACK(&GtkBackend::on_decide_policy), view);
    g_signal_connect(view->webview, "script-dialog", G_CALLBACK(&GtkBackend::on_script_dialog), view);
    g_signal_connect(view->webview, "web-process-terminated", G_CALLBACK(&GtkBackend::on_web_process_terminated), view);
    // A page's window.close() ends on the same path as close(): the window is destroyed and
    // on_window_destroyed() cleans up.
    g_signal_connect(
        view->webview, "close",
        G_CALLBACK(+[](WebKitWebView*, gpointer data) { gtk_window_destroy(static_cast<View*>(data)->window); }), view);
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* view = static_cast<View*>(data);
    // Made before the message is read, so that a malformed one can also be answered. Returning
    // TRUE tells WebKit the reply is taken care of, even when the answer comes later.
    auto responder = reply_responder(view->backend->alive_, reply, jsc_value_get_context(message));
    auto request = request_from_message(message);
    if (!request) {
      responder->reject(request.error());
      return TRUE;
    }
    // Label, address and load number come from the view and not from the message, so a page cannot
    // name itself as another window.
    request->window_label = view->label;
    const char* uri = webkit_web_view_get_uri(view->webview);
    request->page_url = uri != nullptr ? uri : "";
    request->page_load = view->page_load;
    view->backend->handler_->handle(std::move(*request), std::move(responder));
    return TRUE;
  }

  static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
    auto* view = static_cast<View*>(data);
    // A new document: what the page before subscribed to is not this one's.
    if (event == WEBKIT_LOAD_COMMITTED) view->page_load = ++view->backend->page_loads_;
    // The script stays installed until the reload has finished, so the recovered document sees it
    // at its start. Removing it here keeps later navigations from being told of a recovery too.
    if (event == WEBKIT_LOAD_FINISHED && view->recovery_script != nullptr) {
      webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(webview),
                                                view->recovery_script);
      // Exchanging for null marks the recovery as over, which lets a later crash install a new
      // script and keeps on_window_destroyed() from releasing this one twice.
      webkit_user_script_unref(std::exchange(view->recovery_script, nullptr));
    }
    if (event != WEBKIT_LOAD_FINISHED || !view->options.on_load_finished) return;
    const char* uri = webkit_web_view_get_uri(webview);
    view->options.on_load_finished(uri != nullptr ? uri : "");
  }

  static gboolean on_decide_policy(WebKitWebView* webview, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* view = static_cast<View*>(data);
    // Response decisions are left to WebKit by returning FALSE. The cast below is valid only for
    // the two kinds let through, as both are navigation decisions.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // WebKit opens a file dropped where the page takes none in place of the page, and the program
    // with its unsaved work would be gone: no window of ours shows local files.
    char* scheme = uri != nullptr ? g_uri_parse_scheme(uri) : nullptr;
    bool local_file = scheme != nullptr && g_ascii_strcasecmp(scheme, "file") == 0;
    g_free(scheme);
    const char* page = webkit_web_view_get_uri(webview);
    toolkit::NavigationRequest request{uri != nullptr ? uri : "", page != nullptr ? page : "",
                                       type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                       webkit_navigation_action_is_user_gesture(action) != FALSE};
    // A local file is refused without asking on_navigation, and a window without that callback
    // allows everything else. FALSE lets WebKit go on; TRUE below means the decision was made
    // here.
    if (!local_file && (!view->options.on_navigation || view->options.on_navigation(request))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean on_script_dialog(WebKitWebView* webview, WebKitScriptDialog* dialog, gpointer data) {
    auto* view = static_cast<View*>(data);
    return answer_script_dialog(view->window, webview, dialog, view->backend->context_->config.product_name);
  }

  // A window whose web process died keeps its last picture and takes no input: its page is loaded
  // again where it was, and told so, to tell the user.
  static void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    auto* view = static_cast<View*>(data);
    // An ending requested through the API is no crash, and during shutdown a reload would only
    // start work that is about to be thrown away.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || view->backend->stopping_) return;
    toolkit::log_failure(fmt::format("the page of window {}", view->label),
                         reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "its web process ran out of memory"
                                                                            : "its web process crashed");
    // A page that crashes again before its reload finished still has the script installed; adding
    // another would leave one that on_load_changed() never removes.
    if (view->recovery_script == nullptr) {
      view->recovery_script = webkit_user_script_new(kRecoveredScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(webview), view->recovery_script);
    }
    webkit_web_view_reload(webview);
  }

  static void on_window_destroyed(GtkWindow*, gpointer data) {
    auto* view = static_cast<View*>(data);
    GtkBackend* self = view->backend;
    std::string label = view->label;
    // The entry leaves the map before the callback, so on_destroyed sees the window as gone and
    // may reuse its label.
    auto node = self->views_.extract(label);  // keeps the view alive until the callback ran
    if (node.mapped()->recovery_script != nullptr) webkit_user_script_unref(node.mapped()->recovery_script);
    if (node.mapped()->options.on_destroyed) node.mapped()->options.on_destroyed();
    // Tested after the callback: if on_destroyed opened another window, the map is not empty and
    // no exit is requested.
    if (self->views_.empty()) self->request_exit();
  }

  const toolkit::Context* context_ = nullptr;
  toolkit::InvokeHandler* handler_ = nullptr;
  GPtr<WebKitWebContext> web_context_;
  // Declared before sessions_, whose callback uses it, and so destroyed after it.
  DownloadWatch downloads_{[this](WebKitWebView* webview) { return saves_files(webview); }};
  std::optional<NetworkSessions> sessions_;
  std::optional<Automation> automation_;
  // The transparent comparison lets find() take a string_view without building a string.
  std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
  toolkit::LoopCallbacks callbacks_;
  GMainLoop* loop_ = nullptr;
  bool stopping_ = false;
  // Shared by the windows and only counted up, so a load number names one document in one window.
  std::uint64_t page_loads_ = 0;
  // Handed to post_to_main() and reply_responder(), whose work can come due later than the call
  // that started it.
  std::shared_ptr<const void> alive_ = std::make_shared<const bool>(true);
  std::shared_ptr<MainThreadTasks> tasks_ = std::make_shared<MainThreadTasks>();
  PendingAnswers pending_;
};

}  // namespace

std::unique_ptr<toolkit::Backend> make_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace pylo::webkitgtk
