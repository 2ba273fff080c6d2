#pragma once
// The windows' network sessions: one per data store, made when a window first needs it.
#include <webkit/webkit.h>

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "../toolkit/app_handle.hpp"
#include "../toolkit/webview_host.hpp"
#include "gobject_ptr.hpp"

namespace pylo::webkitgtk {

class NetworkSessions {
 public:
  // `on_new` sees each session once, the automation session included.
  NetworkSessions(WebKitWebContext* web_context, toolkit::AppPaths paths,
                  std::function<void(WebKitNetworkSession*)> on_new)
      : web_context_(web_context), paths_(std::move(paths)), on_new_(std::move(on_new)) {}

  // The session of a window with `options`; the automation session's for a driven window.
  std::expected<WebKitNetworkSession*, std::string> for_window(const toolkit::WebviewOptions& options, bool driven);

 private:
  WebKitWebContext* web_context_;
  toolkit::AppPaths paths_;
  std::function<void(WebKitNetworkSession*)> on_new_;
  std::map<std::string, GPtr<WebKitNetworkSession>> sessions_;
  WebKitNetworkSession* automation_ = nullptr;
};

}  // namespace pylo::webkitgtk
