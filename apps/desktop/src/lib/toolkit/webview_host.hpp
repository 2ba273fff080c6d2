#pragma once
// The narrow interface every webview backend implements: windows that each hold one webview,
// found by label. Window operations run on the main thread; `run_on_main` and `emit` may be
// called from any thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_config.hpp"
#include "ipc.hpp"

namespace pylo::toolkit {

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path;
  bool secure = false;
  bool http_only = false;
  std::optional<std::int64_t> expires;  // seconds since the epoch; none for a session cookie
};

// A navigation a page asks for: in its own window, or into a new one (a link with a target,
// `window.open`).
struct NavigationRequest {
  std::string url;
  std::string page_url;  // the page that asks
  bool new_window = false;
  bool user_gesture = false;  // the user's click or key led to it
};

struct WebviewOptions {
  std::string label;
  std::string url;
  std::string title;
  Size size;
  std::optional<Size> min_size;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
  std::optional<std::string> user_agent;
  // Runs in the top-level document of every page, before the page's own scripts.
  std::optional<std::string> document_start_script;
  // A persistent website data store of the window's own, chosen by this identifier; without it
  // the application's default store.
  std::optional<std::string> data_store_id;
  // A certificate (PEM) that the window's data store accepts for these host names besides the
  // system's trust; only test builds, which talk to a stand-in site, set it.
  struct TrustedCertificate {
    std::string pem;
    std::vector<std::string> hosts;
  };
  std::optional<TrustedCertificate> trusted_certificate;
  // The page may save files (a link with `download`, a blob) into the user's download folder.
  bool downloads = false;
  std::function<void(const std::string& url)> on_load_finished;
  std::function<bool(const NavigationRequest&)> on_navigation;  // false refuses the navigation
  std::function<void()> on_destroyed;
};

using Done = std::function<void(std::expected<void, std::string>)>;

class WebviewHost {
 public:
  virtual ~WebviewHost() = default;

  // Fails when the label is taken or the window cannot be built.
  virtual std::expected<void, std::string> create_webview(WebviewOptions options) = 0;
  virtual bool has_webview(std::string_view label) const = 0;

  virtual std::expected<void, std::string> show(std::string_view label) = 0;
  virtual std::expected<void, std::string> hide(std::string_view label) = 0;
  virtual std::expected<void, std::string> focus(std::string_view label) = 0;
  virtual std::expected<void, std::string> close(std::string_view label) = 0;
  virtual std::expected<void, std::string> navigate(std::string_view label, const std::string& url) = 0;
  // Runs a script in the current top-level page; its result is not awaited.
  virtual std::expected<void, std::string> evaluate_script(std::string_view label, const std::string& script) = 0;
  virtual std::expected<std::string, std::string> current_url(std::string_view label) const = 0;

  // Asynchronous; `done` runs on the main thread.
  virtual void cookies_for_url(std::string_view label, const std::string& url,
                               std::function<void(std::expected<std::vector<Cookie>, std::string>)> done) = 0;
  virtual void clear_browsing_data(std::string_view label, Done done) = 0;
  // The same for a window's own data store (WebviewOptions::data_store_id), with or without a
  // window on it.
  virtual void clear_data_store(const std::string& data_store_id, Done done) = 0;

  // Delivers a named event to the handlers that every webview's top page registered for it.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  virtual void run_on_main(std::function<void()> task) = 0;
};

}  // namespace pylo::toolkit
