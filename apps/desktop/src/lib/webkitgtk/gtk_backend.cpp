// The WebKitGTK 6.0 / GTK 4 backend: windows holding one webview each, the program's own
// origin serving the embedded files, the page bridge, events, and WebDriver automation.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "../toolkit/context.hpp"
#include "../toolkit/downloads.hpp"
#include "../toolkit/gerror.hpp"
#include "../toolkit/log.hpp"
#include "../toolkit/url.hpp"
#include "backend.hpp"
#include "bridge_scripts.hpp"
#include "command_line.hpp"
#include "js_value.hpp"

namespace pylo::webkitgtk {
namespace {

using toolkit::Json;
namespace fs = std::filesystem;

template <class T>
struct GObjectDeleter {
  void operator()(T* p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

std::string json_string_literal(const std::string& s) {
  return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Held by the backend while it exists; work handed to the main thread checks it before running,
// so that an answer or event that arrives while the program shuts down finds nothing to touch.
using Lifetime = std::weak_ptr<const void>;

void post_to_main(Lifetime alive, std::function<void()> task) {
  struct Posted {
    Lifetime alive;
    std::function<void()> task;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* posted = static_cast<Posted*>(data);
        if (!posted->alive.expired()) posted->task();
        return G_SOURCE_REMOVE;
      },
      new Posted{std::move(alive), std::move(task)}, [](gpointer data) { delete static_cast<Posted*>(data); });
}

// Work handed over with run_on_main, and failures answered later to callers that asked for an
// answer on the main thread. Kept here, not only in GLib's queue, because a stopped main loop
// never runs its queue: close() drops what is waiting and all that comes later, and a thread
// waiting for a dropped task's result learns of it when the task is destroyed.
class MainThreadTasks : public std::enable_shared_from_this<MainThreadTasks> {
 public:
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      if (!closed_) {
        std::uint64_t id = next_id_++;
        auto* ticket = new Ticket{weak_from_this(), id};
        // Added under the lock: the source cannot run before its task is in the table.
        guint source = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadTasks::run_ticket, ticket,
                                       [](gpointer data) { delete static_cast<Ticket*>(data); });
        waiting_.emplace(id, Waiting{source, std::move(task)});
        return;
      }
    }
    // `task` is dropped here, outside the lock.
  }

  // Main thread only.
  void close() {
    std::map<std::uint64_t, Waiting> dropped;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      dropped.swap(waiting_);
    }
    for (auto& [id, waiting] : dropped) g_source_remove(waiting.source);
    // The tasks die here, outside the lock: destroying one may post again.
  }

 private:
  struct Waiting {
    guint source;
    std::function<void()> task;
  };
  struct Ticket {
    std::weak_ptr<MainThreadTasks> tasks;
    std::uint64_t id;
  };

  static gboolean run_ticket(gpointer data) {
    auto* ticket = static_cast<Ticket*>(data);
    if (auto tasks = ticket->tasks.lock()) {
      std::function<void()> task;
      {
        std::lock_guard lock(tasks->mutex_);
        auto it = tasks->waiting_.find(ticket->id);
        if (it == tasks->waiting_.end()) return G_SOURCE_REMOVE;
        task = std::move(it->second.task);
        tasks->waiting_.erase(it);
      }
      task();
    }
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::map<std::uint64_t, Waiting> waiting_;
  std::uint64_t next_id_ = 0;
  bool closed_ = false;
};

// Answers an asynchronous WebKit operation once: with WebKit's result, or with a failure when the
// backend stops first. WebKit completes its operations through the main loop, so once that has
// stopped it never would, and whoever waits for the answer would wait in vain.
template <class T>
struct OnceAnswer {
  std::function<void(T)> done;
  void operator()(T value) {
    if (auto d = std::exchange(done, nullptr)) d(std::move(value));
  }
};

// WebKit hands a page no error text at all for bytes that are not UTF-8; such bytes become U+FFFD.
std::string valid_utf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// Overlay scroll bars keep WebKitGTK drawing a frame after frame for as long as the pointer rests
// over a page that scrolls, with nothing changing on it (one to two cores, whole windows composited
// in software where there is no GPU); classic scroll bars are drawn once.
void use_classic_scrollbars() { g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr); }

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

// Answers one page call once. The WebKit objects are touched only on the main thread: an answer
// given there goes out at once; one from another thread, and the refusal of a call dropped
// unanswered, travel there with them. The answer's bytes are encoded on the answering thread.
class ScriptReplyResponder final : public toolkit::Responder {
 public:
  ScriptReplyResponder(Lifetime alive, WebKitScriptMessageReply* reply, JSCContext* context)
      : alive_(std::move(alive)),
        reply_(webkit_script_message_reply_ref(reply), webkit_script_message_reply_unref),
        context_(JSC_CONTEXT(g_object_ref(context)), g_object_unref) {}
  ~ScriptReplyResponder() override {
    if (!answered_.exchange(true)) finish(std::nullopt, "the call ended without an answer");
  }
  void resolve(Json value) override {
    if (!answered_.exchange(true)) finish(prepare_answer(std::move(value)), {});
  }
  void reject(std::string message) override {
    if (!answered_.exchange(true)) finish(std::nullopt, valid_utf8(message));
  }

 private:
  void finish(std::optional<PageAnswer> answer, std::string error) {
    auto send = [reply = std::move(reply_), context = std::move(context_), answer = std::move(answer),
                 error = std::move(error)]() mutable {
      JSCValue* js = answer ? js_from_answer(context.get(), std::move(*answer)) : nullptr;
      if (js != nullptr) {
        webkit_script_message_reply_return_value(reply.get(), js);
        g_object_unref(js);
      } else {
        webkit_script_message_reply_return_error_message(
            reply.get(), answer ? "the answer cannot be sent to the page" : error.c_str());
      }
    };
    if (g_main_context_is_owner(g_main_context_default()) && !alive_.expired()) {
      send();
    } else {
      post_to_main(alive_, std::move(send));
    }
  }

  Lifetime alive_;
  std::shared_ptr<WebKitScriptMessageReply> reply_;
  std::shared_ptr<JSCContext> context_;
  std::atomic<bool> answered_{false};
};

class GtkBackend;

struct View {
  GtkBackend* backend = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  toolkit::WebviewOptions options;
  std::uint64_t page_load = 0;  // the current top-level page's load
  // Set while the page is loaded again after its web process ended; tells that page so.
  WebKitUserScript* recovery_script = nullptr;
};

// Main world, document start: the page loaded again after its web process ended learns it here.
inline constexpr const char* kRecoveredScript = "window.__PYLO_PAGE_RECOVERED__ = true;";

class GtkBackend final : public toolkit::Backend {
 public:
  ~GtkBackend() override {
    tasks_->close();
    for (auto& [label, view] : views_) g_signal_handlers_disconnect_by_data(view->window, view.get());
    if (loop_ != nullptr) g_main_loop_unref(loop_);
  }

  std::expected<void, std::string> initialize(const toolkit::Context& context, const toolkit::AppPaths& paths,
                                              toolkit::InvokeHandler& handler) override {
    if (!gtk_init_check()) {
      const char* display = g_getenv("DISPLAY");
      return std::unexpected(fmt::format("cannot open a display (DISPLAY={})", display != nullptr ? display : ""));
    }
    use_classic_scrollbars();
    context_ = &context;
    paths_ = paths;
    handler_ = &handler;
    page_policy_ = context.page_policy();
    automation_ = has_automation_flag(read_process_arguments());

    web_context_.reset(webkit_web_context_new());
    webkit_web_context_register_uri_scheme(web_context_.get(), toolkit::kAppScheme, &GtkBackend::on_scheme_request,
                                           this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, toolkit::kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, toolkit::kAppScheme);

    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
      g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(&GtkBackend::on_automation_started), this);
    }
    install_default_icon();
    return {};
  }

  void run(toolkit::LoopCallbacks callbacks) override {
    callbacks_ = std::move(callbacks);
    loop_ = g_main_loop_new(nullptr, FALSE);
    for (int signal : {SIGINT, SIGTERM}) {
      g_unix_signal_add(
          signal,
          [](gpointer self) -> gboolean {
            static_cast<GtkBackend*>(self)->request_exit();
            return G_SOURCE_CONTINUE;
          },
          this);
    }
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
    stopping_ = true;
    tasks_->close();
    for (auto& [answer, fail] : std::exchange(unanswered_, {})) fail();
    while (!views_.empty()) gtk_window_destroy(views_.begin()->second->window);
    if (loop_ != nullptr) g_main_loop_quit(loop_);
  }

  std::expected<void, std::string> create_webview(toolkit::WebviewOptions options) override {
    if (stopping_) return std::unexpected(std::string("the application is exiting"));
    if (options.label.empty()) return std::unexpected(std::string("a window needs a label"));
    if (views_.contains(options.label))
      return std::unexpected(fmt::format("a window labelled \"{}\" already exists", options.label));
    auto session = session_for(options);
    if (!session) return std::unexpected(session.error());

    GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    add_bridge(content.get(), options.document_start_script);

    auto view = std::make_unique<View>();
    view->backend = this;
    view->label = options.label;
    view->webview = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "network-session", *session, "user-content-manager",
        content.get(), "is-controlled-by-automation", driven_by_automation(options),
        // Pages of the development server get the development policy, as if sent as a header.
        "default-content-security-policy", context_->dev_server ? context_->config.security.dev_csp.c_str() : nullptr,
        nullptr));
    composite_damage_only(webkit_web_view_get_settings(view->webview));
    if (options.user_agent)
      webkit_settings_set_user_agent(webkit_web_view_get_settings(view->webview), options.user_agent->c_str());
    wire_view(view.get(), content.get());

    view->window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(view->window, options.title.c_str());
    gtk_window_set_default_size(view->window, options.size.width, options.size.height);
    gtk_window_set_resizable(view->window, options.resizable);
    if (options.min_size)
      gtk_widget_set_size_request(GTK_WIDGET(view->webview), options.min_size->width, options.min_size->height);
    gtk_window_set_child(view->window, GTK_WIDGET(view->webview));
    g_signal_connect(view->window, "destroy", G_CALLBACK(&GtkBackend::on_window_destroyed), view.get());

    View* raw = view.get();
    view->options = std::move(options);
    view->page_load = ++page_loads_;
    views_.emplace(raw->label, std::move(view));
    webkit_web_view_load_uri(raw->webview, raw->options.url.c_str());
    if (raw->options.visible) {
      if (raw->options.focus) {
        gtk_window_present(raw->window);
      } else {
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
  std::expected<void, std::string> close(std::string_view label) override {
    return with_view(label, [](View& v) { gtk_window_destroy(v.window); });
  }
  std::expected<void, std::string> navigate(std::string_view label, const std::string& url) override {
    return with_view(label, [&](View& v) { webkit_web_view_load_uri(v.webview, url.c_str()); });
  }
  std::expected<void, std::string> evaluate_script(std::string_view label, const std::string& script) override {
    return with_view(label, [&](View& v) {
      webkit_web_view_evaluate_javascript(v.webview, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    });
  }
  std::expected<std::string, std::string> current_url(std::string_view label) const override {
    auto it = views_.find(label);
    if (it == views_.end()) return std::unexpected(no_window(label));
    const char* uri = webkit_web_view_get_uri(it->second->webview);
    return std::string(uri != nullptr ? uri : "");
  }

  void cookies_for_url(std::string_view label, const std::string& url,
                       std::function<void(std::expected<std::vector<toolkit::Cookie>, std::string>)> done) override {
    auto it = views_.find(label);
    if (it == views_.end()) {
      tasks_->post([done, error = no_window(label)] { done(std::unexpected(error)); });
      return;
    }
    WebKitCookieManager* cookies =
        webkit_network_session_get_cookie_manager(webkit_web_view_get_network_session(it->second->webview));
    using Callback = std::shared_ptr<OnceAnswer<std::expected<std::vector<toolkit::Cookie>, std::string>>>;
    webkit_cookie_manager_get_cookies(
        cookies, url.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Callback> callback(static_cast<Callback*>(data));
          GError* error = nullptr;
          GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
          if (error != nullptr) {
            (**callback)(std::unexpected(toolkit::take_gerror(error)));
            return;
          }
          std::vector<toolkit::Cookie> out;
          for (GList* l = list; l != nullptr; l = l->next) {
            auto* c = static_cast<SoupCookie*>(l->data);
            toolkit::Cookie cookie{soup_cookie_get_name(c),
                                   soup_cookie_get_value(c),
                                   soup_cookie_get_domain(c),
                                   soup_cookie_get_path(c),
                                   static_cast<bool>(soup_cookie_get_secure(c)),
                                   static_cast<bool>(soup_cookie_get_http_only(c)),
                                   std::nullopt};
            if (GDateTime* expires = soup_cookie_get_expires(c)) cookie.expires = g_date_time_to_unix(expires);
            out.push_back(std::move(cookie));
          }
          g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
          (**callback)(std::move(out));
        },
        new Callback(answer_at_stop(std::move(done))));
  }

  void clear_browsing_data(std::string_view label, toolkit::Done done) override {
    auto it = views_.find(label);
    if (it == views_.end()) {
      tasks_->post([done, error = no_window(label)] { done(std::unexpected(error)); });
      return;
    }
    clear_website_data(webkit_web_view_get_network_session(it->second->webview), std::move(done));
  }

  void clear_data_store(const std::string& data_store_id, toolkit::Done done) override {
    toolkit::WebviewOptions options;
    options.data_store_id = data_store_id;
    auto session = session_for(options);
    if (!session) {
      tasks_->post([done, error = session.error()] { done(std::unexpected(error)); });
      return;
    }
    clear_website_data(*session, std::move(done));
  }

  void clear_website_data(WebKitNetworkSession* session, toolkit::Done done) {
    using Callback = std::shared_ptr<OnceAnswer<std::expected<void, std::string>>>;
    WebKitWebsiteDataManager* data = webkit_network_session_get_website_data_manager(session);
    webkit_website_data_manager_clear(
        data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer user) {
          std::unique_ptr<Callback> callback(static_cast<Callback*>(user));
          GError* error = nullptr;
          if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
            (**callback)(std::unexpected(toolkit::take_gerror(error)));
            return;
          }
          (**callback)({});
        },
        new Callback(answer_at_stop(std::move(done))));
  }

  // Registers `done` to be answered with a failure if the backend stops before WebKit answers.
  template <class T>
  std::shared_ptr<OnceAnswer<T>> answer_at_stop(std::function<void(T)> done) {
    auto answer = std::make_shared<OnceAnswer<T>>(OnceAnswer<T>{std::move(done)});
    std::erase_if(unanswered_, [](const auto& entry) { return entry.first.expired(); });
    unanswered_.emplace_back(answer, [weak = std::weak_ptr(answer)] {
      if (auto a = weak.lock()) (*a)(std::unexpected(std::string("the application is exiting")));
    });
    return answer;
  }

  void emit(const std::string& event, const Json& payload) override {
    std::string relay = fmt::format("__pyloRelay.emit({}, {})", json_string_literal(event),
                                    json_string_literal(payload.dump(-1, ' ', false, Json::error_handler_t::replace)));
    auto deliver = [this, event, relay = std::move(relay)] {
      for (auto& [label, view] : views_) {
        const char* uri = webkit_web_view_get_uri(view->webview);
        toolkit::EventTarget page{label, uri != nullptr ? uri : "", view->page_load};
        if (handler_ == nullptr || !handler_->delivers(page, event)) continue;
        auto origin = toolkit::parse_url(page.page_url);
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
    auto it = views_.find(label);
    if (it == views_.end()) return std::unexpected(no_window(label));
    f(*it->second);
    return {};
  }

  void request_exit() {
    if (!stopping_ && callbacks_.exit_requested) callbacks_.exit_requested();
  }

  std::expected<WebKitNetworkSession*, std::string> session_for(const toolkit::WebviewOptions& options) {
    if (driven_by_automation(options)) {
      WebKitNetworkSession* session = webkit_web_context_get_network_session_for_automation(web_context_.get());
      watch_downloads(session);
      return session;
    }
    std::string key = options.data_store_id.value_or("");
    if (auto it = sessions_.find(key); it != sessions_.end()) {
      trust(it->second.get(), options.trusted_certificate);
      return it->second.get();
    }
    fs::path data = paths_.data_dir / "webview";
    fs::path cache = paths_.cache_dir / "webview";
    if (options.data_store_id) {
      if (key.empty() || key.find_first_of("/\\") != std::string::npos || key == "." || key == "..")
        return std::unexpected(fmt::format("invalid data store identifier \"{}\"", key));
      data = paths_.data_dir / "webview-stores" / key;
      cache = paths_.cache_dir / "webview-stores" / key;
    }
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) return std::unexpected(fmt::format("{}: {}", data.string(), ec.message()));
    GPtr<WebKitNetworkSession> session(webkit_network_session_new(data.c_str(), cache.c_str()));
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session.get()),
                                                 (data / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    trust(session.get(), options.trusted_certificate);
    watch_downloads(session.get());
    return sessions_.emplace(key, std::move(session)).first->second.get();
  }

  // Downloads belong to a session, not a view: each session is watched once, and each download
  // is checked against the window that started it.
  void watch_downloads(WebKitNetworkSession* session) {
    if (!download_sessions_.insert(session).second) return;
    g_signal_connect(session, "download-started", G_CALLBACK(&GtkBackend::on_download_started), this);
  }

  static void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    WebKitWebView* webview = webkit_download_get_web_view(download);
    auto it = std::find_if(self->views_.begin(), self->views_.end(),
                           [webview](const auto& entry) { return entry.second->webview == webview; });
    if (it == self->views_.end() || !it->second->options.downloads) {
      toolkit::log_failure("a download", "this window does not save files");
      webkit_download_cancel(download);
      return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(&GtkBackend::on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(&GtkBackend::on_download_failed), nullptr);
  }

  // Left to WebKit, a download goes to the home folder when no download folder is configured, and
  // one whose name is taken fails unseen. Here it gets a file of its own in the download folder.
  static gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
    auto folder = toolkit::download_folder();
    auto file = folder ? toolkit::reserve_download_file(*folder, suggested != nullptr ? suggested : "")
                       : std::unexpected(folder.error());
    if (!file) {
      toolkit::log_failure("saving a download", file.error());
      webkit_download_cancel(download);
      return TRUE;
    }
    // The file is the empty one just reserved for this download.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, file->c_str());
    return TRUE;
  }

  static void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
    toolkit::log_failure("a download", error != nullptr ? error->message : "unknown error");
    // An unfinished download leaves no empty reserved file behind.
    if (const char* destination = webkit_download_get_destination(download)) {
      std::error_code ec;
      if (fs::is_regular_file(destination, ec) && fs::file_size(destination, ec) == 0) fs::remove(destination, ec);
    }
  }

  // Automation drives every window but those with a data store of their own: WebKit would put a
  // driven window into the automation session's throw-away store, and such a window's whole point
  // is its persistent one.
  bool driven_by_automation(const toolkit::WebviewOptions& options) const {
    return automation_ && !options.data_store_id;
  }

  static void trust(WebKitNetworkSession* session,
                    const std::optional<toolkit::WebviewOptions::TrustedCertificate>& certificate) {
    if (!certificate) return;
    GError* error = nullptr;
    GTlsCertificate* tls =
        g_tls_certificate_new_from_pem(certificate->pem.c_str(), static_cast<gssize>(certificate->pem.size()), &error);
    if (tls == nullptr) return toolkit::log_failure("loading the trusted certificate", toolkit::take_gerror(error));
    for (const auto& host : certificate->hosts)
      webkit_network_session_allow_tls_certificate_for_host(session, tls, host.c_str());
    g_object_unref(tls);
  }

  static void add_bridge(WebKitUserContentManager* content, const std::optional<std::string>& document_start_script) {
    auto add = [content](WebKitUserScript* script) {
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    };
    // The main world's half first: it must listen before the relay posts its port.
    add(webkit_user_script_new(kMainWorldScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    add(webkit_user_script_new_for_world(kRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr));
    if (document_start_script)
      add(webkit_user_script_new(document_start_script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  }

  void wire_view(View* view, WebKitUserContentManager* content) {
    std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&GtkBackend::on_script_message), view);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
    g_signal_connect(view->webview, "load-changed", G_CALLBACK(&GtkBackend::on_load_changed), view);
    g_signal_connect(view->webview, "decide-policy", G_CALLBACK(&GtkBackend::on_decide_policy), view);
    g_signal_connect(view->webview, "script-dialog", G_CALLBACK(&GtkBackend::on_script_dialog), view);
    g_signal_connect(view->webview, "web-process-terminated", G_CALLBACK(&GtkBackend::on_web_process_terminated), view);
    g_signal_connect(
        view->webview, "close",
        G_CALLBACK(+[](WebKitWebView*, gpointer data) { gtk_window_destroy(static_cast<View*>(data)->window); }), view);
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* view = static_cast<View*>(data);
    auto responder =
        std::make_shared<ScriptReplyResponder>(view->backend->alive_, reply, jsc_value_get_context(message));
    toolkit::InvokeRequest request;
    try {
      Json call = call_from_js(message);
      if (!call.contains("cmd") || !call["cmd"].is_string()) throw std::runtime_error("a call needs a command name");
      request.command = call["cmd"].get<std::string>();
      Json args = call.value("args", Json());
      if (args.is_null()) args = Json::object();
      if (!args.is_object()) throw std::runtime_error("the arguments of " + request.command + " must be an object");
      request.args = std::move(args);
    } catch (const std::exception& e) {
      responder->reject(e.what());
      return TRUE;
    }
    request.window_label = view->label;
    const char* uri = webkit_web_view_get_uri(view->webview);
    request.page_url = uri != nullptr ? uri : "";
    request.page_load = view->page_load;
    view->backend->handler_->handle(std::move(request), std::move(responder));
    return TRUE;
  }

  static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
    auto* view = static_cast<View*>(data);
    // A new document: what the page before subscribed to is not this one's.
    if (event == WEBKIT_LOAD_COMMITTED) view->page_load = ++view->backend->page_loads_;
    if (event == WEBKIT_LOAD_FINISHED && view->recovery_script != nullptr) {
      webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(webview),
                                                view->recovery_script);
      webkit_user_script_unref(std::exchange(view->recovery_script, nullptr));
    }
    if (event != WEBKIT_LOAD_FINISHED || !view->options.on_load_finished) return;
    const char* uri = webkit_web_view_get_uri(webview);
    view->options.on_load_finished(uri != nullptr ? uri : "");
  }

  static gboolean on_decide_policy(WebKitWebView* webview, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* view = static_cast<View*>(data);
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
    if (!local_file && (!view->options.on_navigation || view->options.on_navigation(request))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // A visible window shows WebKit's own dialog, modal inside the window. A hidden one (the LinkedIn
  // window at work in the background) has nobody to answer, and its page would wait for ever: it is
  // answered at once as a user who declines would, except that a page may always be left.
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* view = static_cast<View*>(data);
    if (gtk_widget_get_visible(GTK_WIDGET(view->window))) return FALSE;
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }

  // A window whose web process died keeps its last picture and takes no input: its page is loaded
  // again where it was, and told so, to tell the user.
  static void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    auto* view = static_cast<View*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || view->backend->stopping_) return;
    toolkit::log_failure(fmt::format("the page of window {}", view->label),
                         reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "its web process ran out of memory"
                                                                            : "its web process crashed");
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
    auto node = self->views_.extract(label);  // keeps the view alive until the callback ran
    if (node.mapped()->recovery_script != nullptr) webkit_user_script_unref(node.mapped()->recovery_script);
    if (node.mapped()->options.on_destroyed) node.mapped()->options.on_destroyed();
    if (self->views_.empty()) self->request_exit();
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // Relaxed: a stray "%" (a link's "?q=100%") is the page's to read, not a reason to refuse it.
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request),
                            static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
    const char* host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
    bool ours = host != nullptr && std::string_view(host) == "localhost";
    std::string path = uri != nullptr ? g_uri_get_path(uri) : "";
    if (uri != nullptr) g_uri_unref(uri);
    std::expected<toolkit::ServedAsset, std::string> served =
        std::unexpected(std::string("unknown host in ") + webkit_uri_scheme_request_get_uri(request));
    if (ours) served = self->context_->assets.serve(path);
    if (!served) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto* body = new toolkit::Bytes(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<toolkit::Bytes*>(p); }, body);
    GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes)));
    g_bytes_unref(bytes);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
    if (served->is_page) soup_message_headers_append(headers, "Content-Security-Policy", self->page_policy_.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context_->package.name.c_str());
    const auto& v = self->context_->package.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkBackend::on_automation_create_web_view), self);
  }

  // The session's first browsing context is the first configured window; later ones are new
  // windows on an empty page.
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (!self->automation_handed_first_ && !self->context_->config.windows.empty()) {
      auto it = self->views_.find(self->context_->config.windows.front().label);
      if (it != self->views_.end()) {
        self->automation_handed_first_ = true;
        return it->second->webview;
      }
    }
    toolkit::WebviewOptions options;
    options.label = fmt::format("automation-{}", ++self->automation_windows_);
    options.title = self->context_->package.name;
    options.url = "about:blank";
    options.size = {1024, 768};
    if (!self->create_webview(std::move(options))) return nullptr;
    return self->views_.find(fmt::format("automation-{}", self->automation_windows_))->second->webview;
  }

  // Windows without an icon of their own show the default icon, found by the application
  // identifier in an icon folder of the application's cache.
  void install_default_icon() {
    const auto& icon = context_->default_icon;
    if (icon.rgba.empty()) return;
    fs::path root = paths_.cache_dir / "icons";
    fs::path file = root / "hicolor" / fmt::format("{}x{}", icon.width, icon.height) / "apps" /
                    (context_->config.identifier + ".png");
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GPtr<GdkTexture> texture(gdk_memory_texture_new(icon.width, icon.height, GDK_MEMORY_R8G8B8A8, pixels,
                                                    static_cast<gsize>(icon.width) * 4));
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
    gtk_window_set_default_icon_name(context_->config.identifier.c_str());
  }

  const toolkit::Context* context_ = nullptr;
  toolkit::AppPaths paths_;
  toolkit::InvokeHandler* handler_ = nullptr;
  std::string page_policy_;
  bool automation_ = false;
  bool automation_handed_first_ = false;
  int automation_windows_ = 0;
  GPtr<WebKitWebContext> web_context_;
  std::map<std::string, GPtr<WebKitNetworkSession>> sessions_;
  std::set<WebKitNetworkSession*> download_sessions_;
  std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
  toolkit::LoopCallbacks callbacks_;
  GMainLoop* loop_ = nullptr;
  bool stopping_ = false;
  std::uint64_t page_loads_ = 0;
  std::shared_ptr<const void> alive_ = std::make_shared<const bool>(true);
  std::shared_ptr<MainThreadTasks> tasks_ = std::make_shared<MainThreadTasks>();
  std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> unanswered_;
};

}  // namespace

std::unique_ptr<toolkit::Backend> make_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace pylo::webkitgtk
