/*
 * Reuses or creates the LinkedIn webview under its fixed label, doing the window work on the main
 * thread whichever thread asked. The injected script is a template whose domain placeholder is
 * filled with JSON text, once at creation and again on each reuse. After creation, callbacks turn
 * navigation, finished loads and destruction into application events, and a finished load also
 * restarts pending calls. Errors while reusing a window are logged and the call still succeeds;
 * errors while creating one go back to the caller.
 */
#include "linkedin_window.hpp"

#include <fstream>
#include <iterator>

#include "../lib/toolkit/log.hpp"
#include "../lib/toolkit/url.hpp"
#include "linkedin_bridge_script.hpp"
#include "linkedin_commands.hpp"
#include "linkedin_main_thread.hpp"

namespace pylo::shell {
namespace {

using toolkit::AppHandle;
using toolkit::Json;

constexpr toolkit::Size kWindowSize{1120, 820};

// A failed open leaves `pem` empty, so an unreadable file gives the same result as no configured
// file: the window is created without an extra certificate.
std::optional<toolkit::WebviewOptions::TrustedCertificate> trusted_certificate(const LinkedinSite& site) {
  if (!site.extra_ca_file) return std::nullopt;
  std::ifstream file(*site.extra_ca_file, std::ios::binary);
  std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (pem.empty()) return std::nullopt;
  return toolkit::WebviewOptions::TrustedCertificate{std::move(pem), site.extra_ca_hosts};
}

void show_and_focus(toolkit::WebviewHost& views, const std::string& label) {
  toolkit::log_if_failed("showing the LinkedIn window", views.show(label));
  toolkit::log_if_failed("focusing the LinkedIn window", views.focus(label));
}

// Main thread.
std::expected<void, std::string> ensure_on_main(AppHandle& app, const LinkedinSite& site, bool show,
                                                const std::optional<std::string>& url) {
  auto& views = app.webviews();
  const std::string label(kLinkedinLabel);
  // A reused window keeps the options and the callbacks, with their copy of `site`, from its
  // creation; the script alone is rebuilt from the current `site`.
  if (views.has_webview(label)) {
    toolkit::log_if_failed("injecting the LinkedIn bridge script",
                           views.evaluate_script(label, linkedin_injected_script(site)));
    if (url && toolkit::parse_url(*url)) toolkit::log_if_failed("opening a LinkedIn page", views.navigate(label, *url));
    if (show) show_and_focus(views, label);
    return {};
  }

  std::string start = url.value_or(site.connections_page());
  // Checked before the options are filled, so a bad address returns the parser's error and no
  // window is created.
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
  options.document_start_script = linkedin_injected_script(site);
  options.data_store_id = std::string(kLinkedinDataStoreId);
  options.trusted_certificate = trusted_certificate(site);
  // `site` is copied because the callback runs after this function has returned; `app` is held by
  // reference and must outlive the window.
  options.on_load_finished = [&app, site](const std::string& loaded) {
    emit_linkedin_auth_state(app, site, loaded);
    restart_pending_linkedin_calls(app, site);
  };
  // Requests for a new window are not reported, since they do not change the address of this one.
  options.on_navigation = [&app, site](const toolkit::NavigationRequest& request) {
    if (!request.new_window) emit_linkedin_auth_state(app, site, request.url);
    return true;
  };
  options.on_destroyed = [&app] { app.emit("linkedin-window-closed", Json{{"reason", "destroyed"}}); };
  if (auto created = views.create_webview(std::move(options)); !created) return std::unexpected(created.error());
  if (show) show_and_focus(views, label);
  return {};
}

}  // namespace

std::string linkedin_injected_script(const LinkedinSite& site) {
  std::string text(kLinkedinBridgeScript);
  const std::string_view placeholder = kLinkedinBridgeDomainPlaceholder;
  std::string domain = Json(site.domain).dump();
  // The search resumes behind the inserted text, so a domain that contained the placeholder itself
  // could not make the loop run forever.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + domain.size()))
    text.replace(at, placeholder.size(), domain);
  return text;
}

std::expected<void, std::string> ensure_linkedin_window(AppHandle& app, const LinkedinSite& site, bool show,
                                                        const std::optional<std::string>& url) {
  using Result = std::expected<void, std::string>;
  // The outer result says whether the main-thread call came about, the inner one how the window
  // work ended; both failures reach the caller as one error.
  auto done = call_on_main<Result>(app, [site, show, url](AppHandle& a) { return ensure_on_main(a, site, show, url); });
  if (!done) return std::unexpected(done.error());
  return *done;
}

std::expected<bool, std::string> linkedin_window_exists(AppHandle& app) {
  return call_on_main<bool>(app, [](AppHandle& a) { return a.webviews().has_webview(kLinkedinLabel); });
}

void emit_linkedin_auth_state(AppHandle& app, const LinkedinSite& site, const std::string& url) {
  app.emit("linkedin-auth-state",
           Json{{"href", url}, {"loggedInCandidate", linkedin_url_looks_logged_in(url, site.domain)}});
}

}  // namespace pylo::shell
