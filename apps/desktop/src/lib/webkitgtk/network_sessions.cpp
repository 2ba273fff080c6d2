/*
 * Gives each window its WebKit network session. Driven windows get the web context's automation
 * session; others get one session per data store identifier, created on first use and kept in
 * sessions_ afterwards. A created session gets its cookie file, then the trusted certificate, then
 * on_new_, and only then reaches a window. Callers borrow the returned pointer: for stored
 * sessions, sessions_ holds the reference.
 */
#include "network_sessions.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/core.h>

#include "../toolkit/gerror.hpp"
#include "../toolkit/log.hpp"

namespace pylo::webkitgtk {
namespace {

namespace fs = std::filesystem;

void trust(WebKitNetworkSession* session,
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

}  // namespace

std::expected<WebKitNetworkSession*, std::string> NetworkSessions::for_window(const toolkit::WebviewOptions& options,
                                                                              bool driven) {
  if (driven) {
    WebKitNetworkSession* session = webkit_web_context_get_network_session_for_automation(web_context_);
    // Only a pointer other than the remembered one is announced, so further driven windows do not
    // trigger on_new_ again.
    if (session != automation_) on_new_(automation_ = session);
    return session;
  }
  std::string key = options.data_store_id.value_or("");
  if (auto it = sessions_.find(key); it != sessions_.end()) {
    // A later window may bring a certificate the session has not seen, so it is applied to a
    // reused session too.
    trust(it->second.get(), options.trusted_certificate);
    return it->second.get();
  }
  fs::path data = paths_.data_dir / "webview";
  fs::path cache = paths_.cache_dir / "webview";
  if (options.data_store_id) {
    // The identifier becomes one folder name: "work" ends in webview-stores/work, while "a/b" or
    // ".." would lead elsewhere and is refused.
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
  on_new_(session.get());
  return sessions_.emplace(key, std::move(session)).first->second.get();
}

}  // namespace pylo::webkitgtk
