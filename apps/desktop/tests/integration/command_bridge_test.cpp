// The whole bridge as a page reaches it: permission check, facilities, command table and the
// shell's bodies, against a fake application handle.
#include "lib/toolkit/command_bridge.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge_support.hpp"
#include "lib/toolkit/once_responder.hpp"
#include "shell/command_table.hpp"
#include "shell/permission_tables.hpp"
#include "test_settings.hpp"

namespace pylo::testing {
namespace {

// The page address sent with a call is part of the permission decision. The same window name with
// a different page can be refused, as the cases in RefusesWhatIsNotGrantedBeforeItRuns show.
constexpr const char* kOwnPage = "pylo-app://localhost/index.html";
// The host lies under linkedin.test, the name Harness gives to build_permission_table. The scheme
// counts too: the same host over plain http is refused below.
constexpr const char* kLinkedinPage = "https://www.linkedin.test/feed/";

// One complete bridge for each test, with its files in a directory of its own. The lambdas handed
// to the bridge capture `this`, so the object has to stay where it was built; the mutex member
// already rules out copying and moving it.
struct Harness {
  explicit Harness(std::vector<std::string> arguments = {}) {
    auto table = shell::build_permission_table({"http://127.0.0.1:9", "linkedin.test", false});
    EXPECT_TRUE(table) << table.error();
    // Started before the bridge, which takes a share of the result. The `run` directory is where
    // starts meet: a second start given the same directory hands its links to this one, which
    // DeepLinksOfTheStartAndOfLaterStarts relies on.
    deep_links = toolkit::DeepLinks::start({"pylo"}, arguments, dir.path() / "run").links;
    bridge = std::make_unique<toolkit::CommandBridge>(toolkit::BridgeParts{
        std::move(*table),
        [this](const toolkit::InvokeRequest& call, toolkit::ResponderPtr responder, toolkit::Runtime& runtime) {
          // The returned bool says whether the command table knows the name. An unknown name gives
          // false and leaves the responder unanswered, as NamesAreMatchedExactly checks.
          return shell::dispatch_command(app, runtime, site, call, responder);
        },
        dir.path() / "cache" / "cookies.txt", deep_links,
        [this](const std::string& url) -> std::expected<void, std::string> {
          // Recording the address and reporting success takes the place of a real browser, so a
          // test can count what got past the opener's checks.
          std::lock_guard lock(mutex);
          opened.push_back(url);
          return {};
        }});
  }

  // Hands the call over and returns without waiting, so a test can look at count() before any
  // wait, or have several calls running at once. The defaults describe the main window showing the
  // app's own page.
  std::shared_ptr<RecordingResponder> call(const std::string& command, Json args = Json::object(),
                                           const std::string& window = "main", const std::string& page = kOwnPage) {
    auto responder = std::make_shared<RecordingResponder>();
    // The page load number is left at its default here. The event test needs it and therefore
    // calls handle() itself with a fifth value.
    bridge->handle({command, std::move(args), window, page}, responder);
    return responder;
  }
  // Waits for the answer and removes the outer layer: wait() may give nothing at all, while Answer
  // holds either a value or an error text. Silence becomes the error "no answer", so a test that
  // looks for a certain text fails on it with a readable message.
  Answer invoke(const std::string& command, Json args = Json::object(), const std::string& window = "main",
                const std::string& page = kOwnPage) {
    auto answer = call(command, std::move(args), window, page)->wait();
    if (!answer) return std::unexpected(std::string("no answer"));
    return *answer;
  }

  // The order of the members matters, because they are destroyed in reverse. The bridge goes
  // first, while the app, site, mutex and list that its callbacks use still exist; the directory
  // goes last, after everything that was given a path inside it.
  TempDir dir;
  FakeApp app{dir.path()};
  std::mutex mutex;
  std::vector<std::string> opened;
  shell::LinkedinSite site = testing::test_program_settings().linkedin;
  std::shared_ptr<toolkit::DeepLinks> deep_links;
  std::unique_ptr<toolkit::CommandBridge> bridge;
};

// The agent question is mixed with window commands so that the order is tested across different
// bodies, not only for one command repeated.
TEST(CommandBridge, SynchronousCommandsAnswerInPlaceInArrivalOrder) {
  Harness h;
  std::vector<std::shared_ptr<RecordingResponder>> calls;
  for (const char* command : {"whatsapp_agent_running", "linkedin_window_open", "whatsapp_agent_running",
                              "linkedin_session_status", "hide_linkedin_window", "whatsapp_agent_running"}) {
    calls.push_back(h.call(command));
    // Answered before handle() returned, on this (the main) thread: the next call cannot overtake it.
    ASSERT_EQ(calls.back()->count(), 1u) << command;
    EXPECT_EQ(calls.back()->answered_on(), std::this_thread::get_id());
  }
  EXPECT_EQ(*calls[0]->wait(), Json(false));
  EXPECT_EQ(*calls[5]->wait(), Json(false));
  EXPECT_EQ(*calls[1]->wait(), Json(false));
  // Without a LinkedIn window the status still has its three keys, with href null and not left
  // out. The comparison covers the whole object, so an extra key would fail as well.
  EXPECT_EQ(*calls[3]->wait(), (Json{{"windowOpen", false}, {"href", nullptr}, {"urlLooksLoggedIn", false}}));
  // Hiding a window that does not exist counts as success and answers null.
  EXPECT_EQ(*calls[4]->wait(), Json(nullptr));
}

// Both calls are handed over before either is waited for. The fake app has no windows, so the
// error with kNoWindowsText is the expected end and shows that the command body was reached.
TEST(CommandBridge, AsynchronousCommandsRunAsTasksAndEachIsAnswered) {
  Harness h;
  auto first = h.call("linkedin_voyager_fetch", {{"path", "/voyager/api/me"}});
  auto second = h.call("linkedin_voyager_fetch", {{"path", "/voyager/api/relationships"}});
  for (auto& call : {first, second}) {
    auto answer = call->wait();
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->has_value());
    EXPECT_NE(answer->error().find(kNoWindowsText), std::string::npos);
    // The opposite of the synchronous test: the answer has to come from a thread other than the
    // one that called handle().
    EXPECT_NE(call->answered_on(), std::this_thread::get_id());
    EXPECT_EQ(call->count(), 1u);
  }
}

TEST(CommandBridge, RefusesWhatIsNotGrantedBeforeItRuns) {
  Harness h;
  struct Case {
    const char* command;
    const char* window;
    const char* page;
  };
  // The cases vary command, window and page against what is granted. For example,
  // whatsapp_agent_running is granted to `main` on kOwnPage but not on localhost.example.com,
  // whose address merely begins like the own page's; comparing by prefix would let it in. The
  // misspelled Whatsapp_agent_running gets the same "not allowed" as a known command without a
  // grant.
  const Case cases[] = {
      {"linkedin_report_result", "main", kOwnPage},
      {"open_linkedin_window", "linkedin", kLinkedinPage},
      {"start_whatsapp_agent", "linkedin", kOwnPage},
      {"whatsapp_agent_running", "main", "https://example.com/"},
      {"whatsapp_agent_running", "main", "pylo-app://localhost.example.com/"},
      {"Whatsapp_agent_running", "main", kOwnPage},
      {"plugin:http|fetch", "linkedin", kLinkedinPage},
      {"plugin:opener|open_url", "linkedin", kOwnPage},
      {"plugin:deep-link|get_current", "linkedin", kLinkedinPage},
      {"plugin:event|listen", "linkedin", "http://www.linkedin.test/"},
  };
  for (const auto& c : cases) {
    // Every case carries a url the opener would accept, so the empty `opened` list after the loop
    // shows that the refusal came before the opener ran and not because of a bad argument.
    auto answer = h.invoke(c.command, {{"url", "https://example.com/"}}, c.window, c.page);
    ASSERT_FALSE(answer.has_value()) << c.command;
    EXPECT_NE(answer.error().find("not allowed"), std::string::npos) << c.command << ": " << answer.error();
  }
  EXPECT_TRUE(h.opened.empty());
  // The LinkedIn window's own command gets through (and reaches its body).
  auto report = h.invoke("linkedin_report_result", {{"id", "r1"}, {"payload", nullptr}}, "linkedin", kLinkedinPage);
  // A null payload is a valid report. Leaving the key out is an error, as the next test shows.
  EXPECT_EQ(report, Json(nullptr));
}

// The calls have to pass the permission check to get as far as their arguments, which is why each
// case names a window that holds the grant.
TEST(CommandBridge, InvalidArgumentsNameTheArgumentAndTheCommand) {
  Harness h;
  struct Case {
    const char* command;
    Json args;
    const char* window;
    const char* expected;  // a fragment of the answer's error
  };
  // Three kinds of argument are told apart. A required one such as `apiUrl` must be there with the
  // right type. `args` of linkedin_voyager_call must be there but may be null. `mode` may be
  // absent or null, yet the number 3 is refused.
  const Case cases[] = {
      {"start_whatsapp_agent",
       {{"apiUrl", 5}, {"agentToken", "t"}, {"connectedAccountId", "a"}},
       "main",
       "invalid args `apiUrl` for command `start_whatsapp_agent`: expected a string, got a number"},
      {"start_whatsapp_agent",
       {{"apiUrl", "http://x"}, {"connectedAccountId", "a"}},
       "main",
       "invalid args `agentToken` for command `start_whatsapp_agent`: missing required key"},
      {"linkedin_voyager_fetch",
       {{"path", nullptr}},
       "main",
       "invalid args `path` for command `linkedin_voyager_fetch`: expected a string, got null"},
      {"linkedin_download", Json::object(), "main", "invalid args `url` for command `linkedin_download`"},
      {"open_linkedin_window",
       {{"mode", 3}},
       "main",
       "invalid args `mode` for command `open_linkedin_window`: expected a string or null, got a number"},
      {"linkedin_voyager_call", {{"op", "ping"}}, "main", "invalid args `args` for command `linkedin_voyager_call`"},
      {"linkedin_report_result",
       {{"id", "r1"}},
       "linkedin",
       "invalid args `payload` for command `linkedin_report_result`"},
      // Optional and nullable arguments reach the body.
      {"open_linkedin_window", Json::object(), "main", kNoWindowsText},
      {"open_linkedin_window", {{"mode", nullptr}}, "main", kNoWindowsText},
      {"linkedin_voyager_call", {{"op", "ping"}, {"args", nullptr}}, "main", kNoWindowsText},
  };
  for (const auto& c : cases) {
    auto answer = h.invoke(c.command, c.args, c.window);
    // Even the last three cases end in an error, because the fake app has no windows; the text
    // tells a failed argument check from a body that ran.
    ASSERT_FALSE(answer.has_value()) << c.command << " " << c.args.dump();
    EXPECT_NE(answer.error().find(c.expected), std::string::npos) << c.args.dump() << ": " << answer.error();
  }
  // Refused before the agent directory was touched.
  EXPECT_FALSE(std::filesystem::exists(h.app.paths().data_dir / "whatsapp-agent" / "agent.env"));
}

// Poisoning means that a task left by exception while it held the lock, so the state behind it can
// no longer be relied on. Commands that need that state must then answer with a fixed text.
TEST(CommandBridge, PoisonedAgentLockAnswersTheTextAndChangesNothing) {
  Harness h;
  auto& state = h.app.state<shell::AgentState>();
  try {
    // The guard must still be alive when the exception leaves the block, since its release during
    // unwinding is what marks the lock. Catching the exception afterwards does not clear the mark.
    auto guard = state.child.lock();
    throw std::runtime_error("a task failed while holding the lock");
  } catch (const std::runtime_error&) {
  }
  // The start command gets a complete set of arguments so that it passes the argument check and
  // gets as far as the lock.
  for (auto [command, args] : std::vector<std::pair<const char*, Json>>{
           {"start_whatsapp_agent",
            {{"apiUrl", "http://localhost:3000"}, {"agentToken", "t"}, {"connectedAccountId", "a"}}},
           {"stop_whatsapp_agent", Json::object()},
           {"clear_whatsapp_session", Json::object()},
           {"whatsapp_agent_running", Json::object()}}) {
    auto answer = h.invoke(command, args);
    ASSERT_FALSE(answer.has_value()) << command;
    EXPECT_EQ(answer.error(), shell::kPoisonedLockText) << command;
  }
  // The start command must therefore take the lock before it writes agent.env. With the order
  // reversed, a failed start would leave new settings behind.
  EXPECT_FALSE(std::filesystem::exists(h.app.paths().data_dir / "whatsapp-agent" / "agent.env"));
}

// Calls the command table directly, because the bridge's permission check would refuse these
// spellings before the table saw them.
TEST(CommandBridge, NamesAreMatchedExactly) {
  TempDir dir;
  FakeApp app(dir.path());
  toolkit::Runtime runtime(1, 1);
  const auto site = testing::test_program_settings().linkedin;
  // Different case, a space at either end, one character too few, one too many, and the empty
  // name: trimming, case folding or prefix matching would each let one of them through.
  for (const char* name : {"whatsapp_agent_Running", "whatsapp_agent_running ", " whatsapp_agent_running",
                           "whatsapp_agent_runnin", "whatsapp_agent_running_", "WHATSAPP_AGENT_RUNNING", ""}) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_FALSE(shell::dispatch_command(app, runtime, site, {name, Json::object(), "main", kOwnPage}, responder))
        << name;
    EXPECT_EQ(responder->count(), 0u);
  }
  auto responder = std::make_shared<RecordingResponder>();
  // The exact name with the same arguments is accepted, so the refusals above are due to the
  // spelling alone.
  EXPECT_TRUE(shell::dispatch_command(app, runtime, site, {"whatsapp_agent_running", Json::object(), "main", kOwnPage},
                                      responder));
  EXPECT_EQ(*responder->wait(), Json(false));
}

// Delivery depends on two things: a subscription made by the same window in the same page load,
// and a page address that may receive the event at the moment of delivery.
TEST(CommandBridge, EventsGoOnlyToThePagesThatSubscribedAndMayReceiveThem) {
  Harness h;
  constexpr const char* kDeepLink = "deep-link://new-url";
  constexpr const char* kAuthState = "linkedin-auth-state";
  // Page loads of this run: the main window's first page (1), the LinkedIn window's (2), the main
  // window's next page (3).
  auto listen = [&](const char* event, const char* window, const char* page, std::uint64_t load) {
    auto responder = std::make_shared<RecordingResponder>();
    h.bridge->handle({"plugin:event|listen", {{"event", event}}, window, page, load}, responder);
    return *responder->wait();
  };
  auto delivers = [&](const char* event, const char* window, const char* page, std::uint64_t load) {
    // Only asks for the decision; no event is sent.
    return h.bridge->delivers({window, page, load}, event);
  };
  auto deep_link = listen(kDeepLink, "main", kOwnPage, 1);
  auto auth_state = listen(kAuthState, "main", kOwnPage, 1);
  ASSERT_TRUE(deep_link && auth_state);
  // Each subscription has an id of its own, which the page needs later to end exactly that one.
  EXPECT_NE(*deep_link, *auth_state);
  // LinkedIn's pages may subscribe to the shell's events, but not to the sign-in links.
  EXPECT_TRUE(listen(kAuthState, "linkedin", kLinkedinPage, 2));
  EXPECT_FALSE(listen(kDeepLink, "linkedin", kLinkedinPage, 2));
  // The main page may subscribe, as the calls above show, so here it is the name, with its space
  // and exclamation mark, that is refused.
  EXPECT_FALSE(listen("bad name!", "main", kOwnPage, 1));

  struct Case {
    const char* why;
    const char* event;
    const char* window;
    const char* page;
    std::uint64_t load;
    bool delivered;
  };
  // A changed route keeps load 1 and the own address, so delivery goes on; a foreign address under
  // load 1 stops it although the subscription still exists. In the last case load 1 belongs to
  // `main`, so the number alone does not identify a page.
  const Case cases[] = {
      {"the subscribing page", kDeepLink, "main", kOwnPage, 1, true},
      {"the subscribing page, another route", kDeepLink, "main", "pylo-app://localhost/netzwerk", 1, true},
      {"an event nobody subscribed to", "whatsapp-agent", "main", kOwnPage, 1, false},
      {"the page of the same load, moved to a foreign address", kDeepLink, "main", "https://example.com/", 1, false},
      {"the LinkedIn page's own subscription", kAuthState, "linkedin", kLinkedinPage, 2, true},
      {"the LinkedIn page, refused the sign-in links", kDeepLink, "linkedin", kLinkedinPage, 2, false},
      {"the LinkedIn window's next page, which did not subscribe", kAuthState, "linkedin", kLinkedinPage, 4, false},
      {"another window with the same page load", kDeepLink, "linkedin", kOwnPage, 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(delivers(c.event, c.window, c.page, c.load), c.delivered) << c.why;

  // Unsubscribing ends what was unsubscribed only.
  auto unlisten = std::make_shared<RecordingResponder>();
  // The id must be the one that listen returned for this event; the deep link subscription of the
  // same page has another id and stays.
  h.bridge->handle({"plugin:event|unlisten", {{"event", kAuthState}, {"eventId", *auth_state}}, "main", kOwnPage, 1},
                   unlisten);
  EXPECT_EQ(unlisten->wait(), Answer(Json(nullptr)));
  EXPECT_FALSE(delivers(kAuthState, "main", kOwnPage, 1));
  EXPECT_TRUE(delivers(kDeepLink, "main", kOwnPage, 1));

  // The main window's next page starts without subscriptions, and a late call of the page it
  // replaced subscribes nothing.
  EXPECT_TRUE(listen(kAuthState, "main", kOwnPage, 3));
  // Load 3 has subscribed to the auth state only. The deep link subscription of load 1 is not
  // carried over, although window and address are the same.
  EXPECT_FALSE(delivers(kDeepLink, "main", kOwnPage, 3));
  // The late call is still answered with success, so the old page sees no error, but afterwards
  // neither load 1 nor load 3 receives the event.
  EXPECT_TRUE(listen(kDeepLink, "main", kOwnPage, 1));
  EXPECT_FALSE(delivers(kDeepLink, "main", kOwnPage, 1));
  EXPECT_FALSE(delivers(kDeepLink, "main", kOwnPage, 3));
}

TEST(CommandBridge, DeepLinksOfTheStartAndOfLaterStarts) {
  // A start without links answers null, not an empty list. This harness is a temporary and is gone
  // before the next one starts.
  EXPECT_EQ(*Harness().invoke("plugin:deep-link|get_current"), Json(nullptr));

  Harness h({"--automation", "pylo://auth/callback?code=abc&next=%2Fnetzwerk", "https://example.com/"});
  // Only the argument with the registered scheme is kept; the option and the https address are
  // dropped. The link is passed on unchanged, with %2F still encoded.
  EXPECT_EQ(*h.invoke("plugin:deep-link|get_current"), Json({"pylo://auth/callback?code=abc&next=%2Fnetzwerk"}));

  // What the bridge's owner wires: handed-over links become the event.
  h.deep_links->set_receiver([&](std::vector<std::string> links) { h.app.emit("deep-link://new-url", Json(links)); });
  auto later = toolkit::DeepLinks::start({"pylo"}, {"pylo://netzwerk?search=x"}, h.dir.path() / "run");
  EXPECT_EQ(later.outcome, toolkit::DeepLinks::Outcome::HandedOver);
  // Checked straight after start() returned, without waiting, so the hand-over has to be complete
  // by then. The payload is a list even for a single link.
  ASSERT_EQ(h.app.events.size(), 1u);
  EXPECT_EQ(h.app.events[0].first, "deep-link://new-url");
  EXPECT_EQ(h.app.events[0].second, Json({"pylo://netzwerk?search=x"}));
}

TEST(CommandBridge, OpenerOpensOnlyItsSchemes) {
  Harness h;
  struct Case {
    const char* url;
    bool opened;
  };
  // The scheme decides first, and the app's own pylo scheme is not among those opened. An https
  // address with a user part is refused although its scheme is fine.
  const Case cases[] = {
      {"https://accounts.example.com/o/oauth2?x=1", true},
      {"http://example.com/", true},
      {"mailto:team@example.com", true},
      {"tel:+4930123456", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"pylo://auth/callback", false},
      {"data:text/html,hi", false},
      {"ftp://example.com/", false},
      {"https://user@example.com/", false},
      {"not an address", false},
  };
  for (const auto& c : cases) {
    // `opened` grows over the whole loop, so each case compares with its own starting count: a
    // refused address must leave it unchanged, an opened one must add exactly one.
    std::size_t before = h.opened.size();
    auto answer = h.invoke("plugin:opener|open_url", {{"url", c.url}});
    EXPECT_EQ(answer.has_value(), c.opened) << c.url;
    EXPECT_EQ(h.opened.size(), before + (c.opened ? 1 : 0)) << c.url;
  }
}

// The inner blocks matter: the responder's destructor runs at their end, and the checks come after
// it.
TEST(OnceResponder, FirstAnswerWinsAndASilentCallIsRejected) {
  auto inner = std::make_shared<RecordingResponder>();
  {
    // The first resolve(1) goes through, and the later reject and resolve are dropped. The
    // destructor adds nothing either, because an answer was already given; hence one answer with
    // the value 1.
    toolkit::OnceResponder once(inner, "cmd");
    once.resolve(1);
    once.reject("late");
    once.resolve(2);
  }
  EXPECT_EQ(inner->count(), 1u);
  EXPECT_EQ(*inner->wait(), Json(1));

  auto forgotten = std::make_shared<RecordingResponder>();
  { toolkit::OnceResponder once(forgotten, "cmd"); }
  // Destroying an unanswered responder rejects the call with the command name in the text, so a
  // command body that loses its responder does not leave the page waiting.
  EXPECT_EQ(forgotten->wait()->error(), "cmd ended without an answer");
}

}  // namespace
}  // namespace pylo::testing
