/*
 * Carries out the LinkedIn commands in two ways. Fetch and download read the session cookies from
 * the webview and send the request with the native HTTP client, while a bridge call runs inside
 * the LinkedIn page and waits for the page to report back. A bridge call puts a channel into the
 * shared `pending` table under a new id, evaluates its script in the page and blocks on the
 * channel; `linkedin_report_result` finds the channel by that id and wakes it. A newly loaded page
 * gets the waiting scripts again, and on exit the channels are closed.
 */
#include "linkedin_commands.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "../lib/toolkit/log.hpp"
#include "linkedin_bridge_call.hpp"
#include "linkedin_http.hpp"
#include "linkedin_main_thread.hpp"
#include "linkedin_site.hpp"
#include "linkedin_text.hpp"
#include "linkedin_window.hpp"

namespace pylo::shell {
namespace {

namespace fs = std::filesystem;
using toolkit::Runtime;

// Must stay longer than the bridge's own delays: a fetch may wait about 20 seconds for the page
// and pause 1.5 seconds before its retry, which leaves about 23 seconds for the requests
// themselves.
constexpr std::chrono::seconds kReplyWait{45};
const std::string kLabel(kLinkedinLabel);

}  // namespace

// Error text is answered only when the credentials could not be read. A missing session and a
// failed request both come back as a JSON object with `ok` false, so the caller has to look at
// `ok` and `code`.
void linkedin_voyager_fetch(AppHandle& app, Runtime& runtime, const LinkedinSite& site, const std::string& path,
                            Reply reply) {
  // The task can run after this function has returned, so `site` and `path` are copied and `reply`
  // is moved into it. `app` is held by reference and must outlive the task.
  runtime.spawn_blocking([&app, site, path, reply = std::move(reply)] {
    auto credentials = linkedin_credentials(app, site);
    if (!credentials) return reply(std::unexpected(credentials.error()));
    if (!*credentials) return reply(Json{{"ok", false}, {"code", "not_logged_in"}, {"status", 0}});
    reply(linkedin_voyager_get(site, path, **credentials, &app.state<LinkedinFetchState>().closed));
  });
}

void linkedin_download(AppHandle& app, Runtime& runtime, const LinkedinSite& site, const std::string& url,
                       Reply reply) {
  runtime.spawn_blocking([&app, site, url, reply = std::move(reply)] {
    auto credentials = linkedin_credentials(app, site);
    if (!credentials) return reply(std::unexpected(credentials.error()));
    // Without a session the image is fetched all the same, with an empty cookie header.
    auto answer = linkedin_download_get(site, url, *credentials ? (*credentials)->cookie_header : std::string(),
                                        &app.state<LinkedinFetchState>().closed);
    // Only a request that failed or a body that could not be read ends here; an HTTP error status
    // is a normal answer with `ok` false.
    if (!answer) return reply(std::unexpected(answer.error()));
    reply(std::move(*answer));
  });
}

// Chooses visibility and start address from `mode`. Only "sync" keeps the window hidden, and a
// missing or unknown mode ends at the login page.
void open_linkedin_window(AppHandle& app, Runtime& runtime, const LinkedinSite& site,
                          const std::optional<std::string>& mode, Reply reply) {
  runtime.spawn_blocking([&app, site, mode = mode.value_or("login"), reply = std::move(reply)] {
    bool show = true;
    std::optional<std::string> url;
    if (mode == "sync") {
      show = false;
      url = site.connections_page();
    } else if (mode == "show") {
      auto exists = linkedin_window_exists(app);
      if (!exists) return reply(std::unexpected(exists.error()));
      // An address is chosen only for a window that has yet to be created; for an existing one
      // none is passed on, so showing it does not ask for a navigation.
      if (!*exists) url = site.feed_page();
    } else if (mode == "captcha" || mode == "relogin") {
      url = site.feed_page();
    } else {
      url = site.login_page();
    }
    auto window = ensure_linkedin_window(app, site, show, url);
    if (!window) return reply(std::unexpected(window.error()));
    reply(Json(nullptr));
  });
}

// Runs `op` in the page and blocks a pool thread until the answer, the timeout or the exit. The
// window is created hidden on the connections page if it does not exist. `state` is held by
// reference and must outlive the task.
void linkedin_voyager_call(AppHandle& app, Runtime& runtime, const LinkedinSite& site, LinkedinFetchState& state,
                           const std::string& op, const Json& args, Reply reply) {
  runtime.spawn_blocking([&app, site, &state, op, args, reply = std::move(reply)] {
    auto exists = linkedin_window_exists(app);
    if (!exists) return reply(std::unexpected(exists.error()));
    std::optional<std::string> url;
    if (!*exists) url = site.connections_page();
    if (auto window = ensure_linkedin_window(app, site, false, url); !window)
      return reply(std::unexpected(window.error()));
    using Injected = std::expected<void, std::string>;
    auto injected = call_on_main<Injected>(
        app, [site](AppHandle& a) { return a.webviews().evaluate_script(kLabel, linkedin_injected_script(site)); });
    // The outer result is the hop to the main thread, the inner one the evaluation. A failure is
    // only logged, because the call script polls for the bridge by itself and the wait below is
    // bounded.
    toolkit::log_if_failed("injecting the LinkedIn bridge script",
                           injected ? *injected : std::unexpected(injected.error()));

    std::string id = make_request_id();
    auto channel = std::make_shared<PendingBridgeCall>(linkedin_call_script(op, args, id));
    {
      // The entry has to be in the table before the script is evaluated, since
      // `linkedin_report_result` drops an answer whose id it does not find. The lock ends with
      // this block so that the answer can take it during the wait.
      auto pending = state.pending.lock();
      if (!pending) return reply(std::unexpected(pending.error()));
      if (state.closed) return reply(std::unexpected(std::string(kLinkedinCallTimeoutText)));
      (**pending)[id] = channel;
    }
    auto remove = [&] {
      if (auto pending = state.pending.lock()) (*pending)->erase(id);
    };

    using Evaluated = std::expected<void, std::string>;
    auto evaluated = call_on_main<Evaluated>(
        app, [&channel](AppHandle& a) { return a.webviews().evaluate_script(kLabel, channel->call_script()); });
    // No answer can be expected from a script that did not start, so the entry is removed at once
    // instead of after the full wait.
    if (!evaluated || !*evaluated) {
      remove();
      return reply(std::unexpected(!evaluated ? evaluated.error() : evaluated->error()));
    }

    auto answer = channel->receive_for(kReplyWait);
    // After an answer the entry is already gone and this erases nothing; after a timeout it keeps
    // the table from growing and stops later pages from running the call again.
    remove();
    // A closed channel also yields no value, so an exit gives the same text as a real timeout.
    if (!answer) return reply(std::unexpected(std::string(kLinkedinCallTimeoutText)));
    reply(std::move(*answer));
  });
}

// Hiding a window that does not exist counts as success.
CommandResult hide_linkedin_window(AppHandle& app) {
  auto& views = app.webviews();
  if (views.has_webview(kLabel))
    if (auto hidden = views.hide(kLabel); !hidden) return std::unexpected(hidden.error());
  return Json(nullptr);
}

// Signs out by clearing the webview's data and emptying the partition folder. Failures along the
// way are logged or ignored, so the answer is null in each case.
CommandResult clear_linkedin_session(AppHandle& app) {
  auto& views = app.webviews();
  if (views.has_webview(kLabel)) {
    // Clearing goes through the open view, so it has to be requested before the view is closed.
    views.clear_browsing_data(kLabel, [](std::expected<void, std::string>) {});
    toolkit::log_if_failed("closing the LinkedIn window", views.close(kLabel));
  } else {
    // Signing out must not depend on the window being open: the session lives in the store.
    views.clear_data_store(std::string(kLinkedinDataStoreId), [](std::expected<void, std::string>) {});
  }
  if (app.paths().data_dir.empty()) return Json(nullptr);
  fs::path folder = app.paths().data_dir / kLinkedinPartitionFolder;
  std::error_code ec;
  // Created first so that a folder that cannot be made ends the command early; then it is removed
  // with its contents and created again empty.
  fs::create_directories(folder, ec);
  if (ec) return Json(nullptr);
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  return Json(nullptr);
}

CommandResult linkedin_window_open(AppHandle& app) { return Json(app.webviews().has_webview(kLabel)); }

// Judges by the window's current address alone, without reading cookies or asking the server. An
// address that cannot be read is reported as an empty string.
CommandResult linkedin_session_status(AppHandle& app, const LinkedinSite& site) {
  auto& views = app.webviews();
  if (!views.has_webview(kLabel)) return Json{{"windowOpen", false}, {"href", nullptr}, {"urlLooksLoggedIn", false}};
  std::string href = views.current_url(kLabel).value_or("");
  return Json{
      {"windowOpen", true}, {"href", href}, {"urlLooksLoggedIn", linkedin_url_looks_logged_in(href, site.domain)}};
}

// An unknown id is still a success: the call may have timed out, or another page may have answered
// it first.
CommandResult linkedin_report_result(AppHandle&, LinkedinFetchState& state, const std::string& id,
                                     const Json& payload) {
  auto pending = state.pending.lock();
  if (!pending) return std::unexpected(pending.error());
  auto it = (*pending)->find(id);
  if (it != (*pending)->end()) {
    // Taken out of the map before the erase, which would otherwise drop the table's reference
    // while the channel is still needed.
    auto channel = std::move(it->second);
    (*pending)->erase(it);
    channel->send(payload);  // dropped when the waiting call has given up already
  }
  return Json(nullptr);
}

void restart_pending_linkedin_calls(AppHandle& app, const LinkedinSite& site) {
  std::vector<std::shared_ptr<PendingBridgeCall>> waiting;
  {
    auto pending = app.state<LinkedinFetchState>().pending.lock();
    if (!pending) return;
    // Copies the shared pointers so that the scripts are evaluated without the lock, and each
    // channel stays alive even if its call gives up meanwhile.
    for (auto& [id, channel] : **pending) waiting.push_back(channel);
  }
  if (waiting.empty()) return;
  auto& views = app.webviews();
  // The bridge goes in before the calls so that their scripts find it without polling.
  toolkit::log_if_failed("injecting the LinkedIn bridge script",
                         views.evaluate_script(kLabel, linkedin_injected_script(site)));
  for (const auto& channel : waiting)
    toolkit::log_if_failed("restarting a LinkedIn bridge call", views.evaluate_script(kLabel, channel->call_script()));
}

void close_pending_linkedin_calls(AppHandle& app) {
  auto& state = app.state<LinkedinFetchState>();
  // Set before the lock is taken: a call that added its entry earlier is closed by the loop below,
  // and one that gets the lock later sees the flag and is refused. The reverse order would let a
  // call slip in between and wait its full time.
  state.closed = true;
  auto pending = state.pending.lock();
  if (!pending) return;
  for (auto& [id, channel] : **pending) channel->close();
}

}  // namespace pylo::shell
