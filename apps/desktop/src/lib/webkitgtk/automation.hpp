#pragma once
// WebDriver automation of the program's windows, allowed when the program was started for it.
#include <webkit/webkit.h>

#include <functional>
#include <string_view>
#include <utility>

#include "../toolkit/context.hpp"
#include "../toolkit/webview_host.hpp"

namespace pylo::webkitgtk {

class Automation {
 public:
  // The view of the window labelled so, or null.
  using FindView = std::function<WebKitWebView*(std::string_view label)>;
  // A new window's view, or null when it cannot be made.
  using CreateView = std::function<WebKitWebView*(toolkit::WebviewOptions options)>;

  Automation(const toolkit::Context& context, FindView find, CreateView create)
      : context_(context), find_(std::move(find)), create_(std::move(create)) {}

  // Lets WebDriver sessions drive the views of `web_context`.
  void allow(WebKitWebContext* web_context);

 private:
  static void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data);

  const toolkit::Context& context_;
  FindView find_;
  CreateView create_;
  bool handed_first_ = false;
  int windows_ = 0;
};

}  // namespace pylo::webkitgtk
