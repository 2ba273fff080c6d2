#include "download_watch.hpp"

#include <filesystem>
#include <system_error>

#include "../toolkit/downloads.hpp"
#include "../toolkit/log.hpp"

namespace pylo::webkitgtk {
namespace {

namespace fs = std::filesystem;

// Left to WebKit, a download goes to the home folder when no download folder is configured, and
// one whose name is taken fails unseen. Here it gets a file of its own in the download folder.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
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

void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  toolkit::log_failure("a download", error != nullptr ? error->message : "unknown error");
  // An unfinished download leaves no empty reserved file behind.
  if (const char* destination = webkit_download_get_destination(download)) {
    std::error_code ec;
    if (fs::is_regular_file(destination, ec) && fs::file_size(destination, ec) == 0) fs::remove(destination, ec);
  }
}

}  // namespace

void DownloadWatch::watch(WebKitNetworkSession* session) {
  if (!sessions_.insert(session).second) return;
  g_signal_connect(session, "download-started", G_CALLBACK(&DownloadWatch::on_download_started), this);
}

void DownloadWatch::on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<DownloadWatch*>(data);
  if (!self->saves_files_(webkit_download_get_web_view(download))) {
    toolkit::log_failure("a download", "this window does not save files");
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(&on_download_failed), nullptr);
}

}  // namespace pylo::webkitgtk
