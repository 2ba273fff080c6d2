#include "linkedin_window.hpp"

#include <fstream>
#include <iterator>

#include "../lib/toolkit/url.hpp"
#include "linkedin_bridge_script.hpp"
#include "linkedin_commands.hpp"
#include "linkedin_main_thread.hpp"

namespace pylo::shell {
namespace {

using toolkit::AppHandle;
using toolkit::Json;

constexpr toolkit::Size kWindowSize{1120, 820};

std::optional<toolkit::WebviewOptions::TrustedCertificate> trusted_certificate(const LinkedinSite& site) {
  if (!site.extra_ca_file) return std::nullopt;
  std::ifstream file(*site.extra_ca_file, std::ios::binary);
  std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (pem.empty()) return std::nullopt;
  return toolkit::WebviewOptions::TrustedCertificate{std::move(pem), site.extra_ca_hosts};
}

// Main thread.
std::expected<void, std::string> ensure_on_main(AppHandle& app, bool show, const std::optional<std::string>& url) {
  auto& views = app.webviews();
  const std::string label(kLinkedinLabel);
  if (views.has_webview(label)) {
    (void)views.evaluate_script(label, linkedin_injected_script());
    if (url && toolkit::parse_url(*url)) (void)views.navigate(label, *url);
    if (show) {
      (void)views.show(label);
      (void)views.focus(label);
    }
    return {};
  }

  const LinkedinSite& site = linkedin_site();
  std::string start = url.value_or(site.connections_page());
  if (auto parsed = toolkit::parse_url(start); !parsed) return std::unexpected(parsed.error());

  toolkit::WebviewOptions options;
  options.label = label;
  options.url = start;
  options.title = std::string(kLinkedinTitle);
  options.size = kWindowSize;
  options.resizable = true;
  options.visible = show;
  options.focus = show;
  options.user_agent = std::string(LINKEDIN_USER_AGENT);
  options.document_start_script = linkedin_injected_script();
  options.data_store_id = std::string(kLinkedinDataStoreId);
  options.trusted_certificate = trusted_certificate(site);
  options.on_load_finished = [&app](const std::string& loaded) {
    emit_linkedin_auth_state(app, loaded);
    restart_pending_linkedin_calls(app);
  };
  options.on_navigation = [&app](const std::string& target) {
    emit_linkedin_auth_state(app, target);
    return true;
  };
  options.on_destroyed = [&app] { app.emit("linkedin-window-closed", Json{{"reason", "destroyed"}}); };
  if (auto created = views.create_webview(std::move(options)); !created) return std::unexpected(created.error());
  if (show) {
    (void)views.show(label);
    (void)views.focus(label);
  }
  return {};
}

}  // namespace

const std::string& linkedin_injected_script() {
  static const std::string script = [] {
    std::string text(kLinkedinBridgeScript);
    const std::string_view placeholder = kLinkedinBridgeDomainPlaceholder;
    std::string domain = Json(linkedin_site().domain).dump();
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + domain.size()))
      text.replace(at, placeholder.size(), domain);
    return text;
  }();
  return script;
}

std::expected<void, std::string> ensure_linkedin_window(AppHandle& app, bool show,
                                                        const std::optional<std::string>& url) {
  using Result = std::expected<void, std::string>;
  auto done = call_on_main<Result>(app, [show, url](AppHandle& a) { return ensure_on_main(a, show, url); });
  if (!done) return std::unexpected(done.error());
  return *done;
}

std::expected<bool, std::string> linkedin_window_exists(AppHandle& app) {
  return call_on_main<bool>(app, [](AppHandle& a) { return a.webviews().has_webview(kLinkedinLabel); });
}

void emit_linkedin_auth_state(AppHandle& app, const std::string& url) {
  app.emit("linkedin-auth-state", Json{{"href", url}, {"loggedInCandidate", linkedin_url_looks_logged_in(url)}});
}

}  // namespace pylo::shell
