#pragma once
// Downloads started in the windows: saved into the download folder for a window that saves files,
// refused for any other.
#include <webkit/webkit.h>

#include <functional>
#include <set>
#include <utility>

namespace pylo::webkitgtk {

class DownloadWatch {
 public:
  // Whether the window showing `webview` saves files; false for a view that is no window of ours.
  using SavesFiles = std::function<bool(WebKitWebView* webview)>;
  explicit DownloadWatch(SavesFiles saves_files) : saves_files_(std::move(saves_files)) {}

  // Downloads belong to a session, not a view: each session is watched once, and each download
  // is checked against the window that started it.
  void watch(WebKitNetworkSession* session);

 private:
  static void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data);

  SavesFiles saves_files_;
  std::set<WebKitNetworkSession*> sessions_;
};

}  // namespace pylo::webkitgtk
