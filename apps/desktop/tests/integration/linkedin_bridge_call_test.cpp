// Bridge calls against a stand-in LinkedIn window whose pages run nothing: the test sees every
// script evaluated in it, fires its finished page loads and answers in place of the bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "bridge_support.hpp"
#include "lib/toolkit/runtime.hpp"
#include "shell/linkedin_commands.hpp"
#include "shell/linkedin_window.hpp"
#include "test_settings.hpp"

namespace pylo::testing {
namespace {

class StandInWindow : public toolkit::WebviewHost {
 public:
  using Result = std::expected<void, std::string>;
  Result create_webview(toolkit::WebviewOptions options) override {
    std::lock_guard lock(mutex_);
    if (options_) return std::unexpected(std::string("a window with this label exists"));
    options_ = std::move(options);
    return {};
  }
  bool has_webview(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    return options_ && options_->label == label;
  }
  Result show(std::string_view) override { return {}; }
  Result hide(std::string_view) override { return {}; }
  Result focus(std::string_view) override { return {}; }
  Result close(std::string_view) override { return {}; }
  Result navigate(std::string_view, const std::string&) override { return {}; }
  Result evaluate_script(std::string_view, const std::string& script) override {
    std::lock_guard lock(mutex_);
    scripts_.push_back(script);
    return {};
  }
  std::expected<std::string, std::string> current_url(std::string_view) const override {
    std::lock_guard lock(mutex_);
    return options_ ? options_->url : std::string();
  }
  void cookies_for_url(std::string_view, const std::string&,
                       std::function<void(std::expected<std::vector<toolkit::Cookie>, std::string>)> done) override {
    done(std::vector<toolkit::Cookie>{});
  }
  void clear_browsing_data(std::string_view, toolkit::Done done) override { done({}); }
  void clear_data_store(const std::string&, toolkit::Done done) override { done({}); }
  void emit(const std::string&, const Json&) override {}
  void run_on_main(std::function<void()> task) override { task(); }

  // A new page in the window has finished loading, announced as the backend does.
  void finish_load(const std::string& url) {
    std::function<void(const std::string&)> announce;
    {
      std::lock_guard lock(mutex_);
      ASSERT_TRUE(options_) << "no window";
      announce = options_->on_load_finished;
    }
    announce(url);
  }
  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<toolkit::WebviewOptions> options_;
  std::vector<std::string> scripts_;
};

class StandInApp : public toolkit::AppHandle {
 public:
  explicit StandInApp(const std::filesystem::path& root) : paths_{root / "data", root / "cache", root / "resources"} {
    states_.manage(std::make_shared<shell::LinkedinFetchState>());
  }
  const toolkit::AppPaths& paths() const override { return paths_; }
  const toolkit::ManagedStates& states() const override { return states_; }
  void emit(const std::string&, const Json&) override {}
  void run_on_main(std::function<void()> task) override { task(); }
  toolkit::WebviewHost& webviews() override { return window; }

  StandInWindow window;

 private:
  toolkit::AppPaths paths_;
  toolkit::ManagedStates states_;
};

bool is_call_script(const std::string& script) {
  return script.find("__pyloLi.run(op, args, id)") != std::string::npos;
}

std::string id_of(const std::string& call_script) {
  std::smatch match;
  if (!std::regex_search(call_script, match, std::regex(R"re(var id = "(r[0-9]+)";)re"))) return {};
  return match[1];
}

struct Harness {
  ~Harness() {
    // Calls still waiting end now instead of after their 45 s, so the runtime can stop.
    shell::close_pending_linkedin_calls(app);
  }

  std::shared_ptr<RecordingResponder> call(const std::string& op, const Json& args) {
    auto responder = std::make_shared<RecordingResponder>();
    shell::linkedin_voyager_call(app, runtime, site, app.state<shell::LinkedinFetchState>(), op, args,
                                 [responder](shell::CommandResult result) {
                                   if (result)
                                     responder->resolve(std::move(*result));
                                   else
                                     responder->reject(std::move(result.error()));
                                 });
    return responder;
  }
  // The call script of the `n`th call (from 1) once the call has evaluated it.
  std::string call_script(std::size_t n) {
    for (int i = 0; i < 500; ++i, std::this_thread::sleep_for(10ms)) {
      std::vector<std::string> calls;
      for (const auto& s : app.window.scripts())
        if (is_call_script(s) && std::find(calls.begin(), calls.end(), s) == calls.end()) calls.push_back(s);
      if (calls.size() >= n) return calls[n - 1];
    }
    ADD_FAILURE() << "call " << n << " never reached the page";
    return {};
  }
  long evaluations_of(const std::string& script) {
    auto scripts = app.window.scripts();
    return std::count(scripts.begin(), scripts.end(), script);
  }
  void report(const std::string& id, const Json& payload) {
    auto answered = shell::linkedin_report_result(app, app.state<shell::LinkedinFetchState>(), id, payload);
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ(*answered, Json(nullptr));
  }

  TempDir dir;
  StandInApp app{dir.path()};
  shell::LinkedinSite site = testing::test_program_settings().linkedin;
  toolkit::Runtime runtime{2};
};

TEST(LinkedinBridgeCall, ACallWhosePageIsReplacedIsStartedAgainInTheNextPage) {
  Harness h;
  // No window yet: it is created on LinkedIn's page, and the call lands in the blank page before it.
  auto answer = h.call("ping", nullptr);
  std::string script = h.call_script(1);
  std::string id = id_of(script);
  ASSERT_FALSE(id.empty()) << script;
  EXPECT_EQ(h.evaluations_of(script), 1);

  h.app.window.finish_load("https://www.linkedin.com/mynetwork/invite-connect/connections/");
  EXPECT_EQ(h.evaluations_of(script), 2);
  auto scripts = h.app.window.scripts();
  ASSERT_GE(scripts.size(), 2u);
  EXPECT_EQ(scripts.back(), script);
  EXPECT_EQ(scripts[scripts.size() - 2], shell::linkedin_injected_script(h.site));  // the bridge first, as for any call

  // The new page answers; a late answer from the old one is dropped.
  h.report(id, {{"ok", true}, {"loggedIn", true}});
  EXPECT_EQ(answer->wait(), Answer(Json{{"ok", true}, {"loggedIn", true}}));
  h.report(id, {{"ok", true}, {"loggedIn", false}});
  EXPECT_EQ(answer->count(), 1u);

  // Answered, it is not started again by later pages.
  auto evaluated = h.app.window.scripts().size();
  h.app.window.finish_load("https://www.linkedin.com/feed/");
  EXPECT_EQ(h.app.window.scripts().size(), evaluated);
}

TEST(LinkedinBridgeCall, EveryNewPageStartsExactlyTheCallsStillWaiting) {
  Harness h;
  auto ping = h.call("ping", nullptr);
  std::string ping_script = h.call_script(1);
  auto observed = h.call("observed", {{"contains", "connections"}});
  std::string observed_script = h.call_script(2);

  h.app.window.finish_load("https://www.linkedin.com/feed/");
  EXPECT_EQ(h.evaluations_of(ping_script), 2);
  EXPECT_EQ(h.evaluations_of(observed_script), 2);

  // Each answer reaches only its own call; the one still waiting goes to the next page alone.
  h.report(id_of(observed_script), {{"ok", true}, {"paths", Json::array()}});
  EXPECT_EQ(observed->wait(), Answer(Json{{"ok", true}, {"paths", Json::array()}}));
  EXPECT_EQ(ping->count(), 0u);
  h.app.window.finish_load("https://www.linkedin.com/mynetwork/");
  EXPECT_EQ(h.evaluations_of(ping_script), 3);
  EXPECT_EQ(h.evaluations_of(observed_script), 2);

  h.report(id_of(ping_script), {{"ok", true}, {"loggedIn", false}});
  EXPECT_EQ(ping->wait(), Answer(Json{{"ok", true}, {"loggedIn", false}}));
}

}  // namespace
}  // namespace pylo::testing
