// The page bridge end to end inside one process: the real WebKitGTK backend, the fixture's
// embedded files, and a handler that echoes, answers late from another thread, answers twice,
// drops a call, and emits events.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "../process_table.hpp"
#include "lib/toolkit/application.hpp"
#include "lib/toolkit/event_subscriptions.hpp"
#include "lib/webkitgtk/backend.hpp"
#include "shell/app_context.hpp"
#include "test_settings.hpp"

namespace pylo::generated {
extern const toolkit::AssetTable web_client_assets;
}

namespace pylo {
namespace {

using toolkit::Json;

class ProbeHandler final : public toolkit::InvokeHandler {
 public:
  explicit ProbeHandler(toolkit::AppHandle& app) : app_(app) {}

  void handle(toolkit::InvokeRequest request, toolkit::ResponderPtr responder) override {
    calls.push_back({{"command", request.command}, {"label", request.window_label}, {"url", request.page_url}});
    if (request.command == "echo") {
      received_args = request.args;
      responder->resolve(request.args);
    } else if (request.command == "late_twice") {
      std::thread([responder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        responder->resolve("first");
        responder->resolve("second");
        responder->reject("third");
      }).detach();
    } else if (request.command == "reject_cut_text") {
      responder->reject("host b\xC3");  // "bü" cut after the first byte of "ü"
    } else if (request.command == "drop") {
      // The responder goes out of scope unanswered.
    } else if (request.command == "plugin:event|listen") {
      const auto event = request.args.at("event").get<std::string>();
      responder->resolve(subscriptions_.subscribe(request.window_label, request.page_load, event));
      // As the shell hands a kept link to the page that has just subscribed: right after the answer.
      if (event == "greeted-event") app_.run_on_main([this] { app_.emit("greeted-event", "welcome"); });
    } else if (request.command == "plugin:event|unlisten") {
      subscriptions_.unsubscribe(request.window_label, request.page_load, request.args.at("event").get<std::string>(),
                                 request.args.at("eventId").get<std::uint64_t>());
      responder->resolve(nullptr);
    } else if (request.command == "emit") {
      app_.emit(request.args.at("event").get<std::string>(), request.args.at("payload"));
      responder->resolve(nullptr);
    } else if (request.command == "report") {
      report = request.args;
      responder->resolve(nullptr);
      app_.run_on_main([this] {
        for (const char* label : {"probe", "main"}) (void)app_.webviews().close(label);
      });
    } else {
      responder->reject("unknown");
    }
  }
  bool delivers(const toolkit::EventTarget& page, const std::string& event) const override {
    return subscriptions_.subscribed(page.window_label, page.page_load, event);
  }

  Json calls = Json::array();
  Json received_args;
  Json report;

 private:
  toolkit::AppHandle& app_;
  toolkit::EventSubscriptions subscriptions_;
};

constexpr const char* kProbe = R"js((async () => {
  const ipc = window.__PYLO_IPC__;
  const out = {};
  const every = new Uint8Array(258).map((_, i) => i);
  const echoed = await ipc.invoke('echo', { bytes: new Uint8Array([0, 1, 255]), buffer: new Uint8Array([7]).buffer,
    every, nested: [null, { view: new DataView(every.buffer, 250, 2) }],
    marker: { __pyloBytes: 'AAE=' }, text: 'Grüße', n: 1.5, big: 9007199254740991, list: [1, null, true, { deep: 'x' }] });
  out.echoBytesIsBuffer = echoed.bytes instanceof ArrayBuffer;
  out.echoBytes = Array.from(new Uint8Array(echoed.bytes));
  out.echoBuffer = Array.from(new Uint8Array(echoed.buffer));
  out.echoEvery = Array.from(new Uint8Array(echoed.every)).every((b, i) => b === i % 256) && echoed.every.byteLength;
  out.echoNested = Array.from(new Uint8Array(echoed.nested[1].view));
  out.echoRest = { marker: echoed.marker, text: echoed.text, n: echoed.n, big: echoed.big, list: echoed.list };
  out.uncloneable = await ipc.invoke('echo', { f: () => 1 }).then(() => 'resolved', (e) => e);
  out.late = await ipc.invoke('late_twice');
  out.dropped = await ipc.invoke('drop').then(() => 'resolved', (e) => e);
  out.unknown = await ipc.invoke('nope').then(() => 'resolved', (e) => e);
  out.cutText = await ipc.invoke('reject_cut_text').then(() => 'resolved', (e) => e);
  const seen = [];
  const unlisten = await ipc.listen('probe-event', (p) => seen.push(p));
  await ipc.invoke('emit', { event: 'probe-event', payload: { a: 1 } });
  out.eventBeforeAnswer = seen.length === 1;
  await ipc.invoke('emit', { event: 'other-event', payload: 2 });
  await new Promise((r) => setTimeout(r, 100));
  await unlisten();
  await ipc.invoke('emit', { event: 'probe-event', payload: { a: 2 } });
  await new Promise((r) => setTimeout(r, 100));
  out.events = seen;
  out.greeted = await Promise.race([new Promise((resolve) => ipc.listen('greeted-event', resolve)),
                                    new Promise((resolve) => setTimeout(() => resolve('lost'), 5000))]);
  await ipc.invoke('report', out);
})();)js";

// Runs an application with a probe window (hidden unless `visible`) that runs `script` once loaded,
// until its windows close (closed for it after 30 s). Returns the application, not yet destroyed.
std::unique_ptr<toolkit::Application> run_probe(toolkit::Builder& builder, const char* script,
                                                std::vector<toolkit::RunEvent>* events = nullptr,
                                                bool visible = false) {
  auto context = shell::build_context(testing::test_program_settings(), generated::web_client_assets);
  if (!context) {
    ADD_FAILURE() << context.error();
    return nullptr;
  }
  builder.setup([script, visible](toolkit::AppHandle& app) {
    toolkit::WebviewOptions probe;
    probe.label = "probe";
    probe.url = "pylo-app://localhost/about.html";
    probe.size = {400, 300};
    probe.visible = visible;
    probe.on_load_finished = [&app, script](const std::string&) {
      (void)app.webviews().evaluate_script("probe", script);
    };
    ASSERT_TRUE(app.webviews().create_webview(std::move(probe)));
  });
  auto app = builder.build(std::move(*context), webkitgtk::make_backend());
  if (!app) {
    ADD_FAILURE() << app.error();
    return nullptr;
  }
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished)
      (*app)->run_on_main([&] {
        for (const char* label : {"probe", "main"}) (void)(*app)->webviews().close(label);
      });
  });
  (*app)->run([&](toolkit::AppHandle&, toolkit::RunEvent e) {
    if (events != nullptr) events->push_back(e);
  });
  finished = true;
  watchdog.join();
  return std::move(*app);
}

// Installs a handler of type H and tells where it is.
template <class H>
toolkit::InvokeHandlerFactory installed(H*& handler) {
  return [&handler](toolkit::AppHandle& app) {
    auto h = std::make_unique<H>(app);
    handler = h.get();
    return h;
  };
}

TEST(WebkitBridge, CarriesCallsAnswersAndEventsBetweenPageAndHandler) {
  ProbeHandler* handler = nullptr;
  toolkit::Builder builder;
  builder.invoke_handler(installed(handler));
  std::vector<toolkit::RunEvent> events;
  auto app = run_probe(builder, kProbe, &events);
  ASSERT_TRUE(app);

  ASSERT_NE(handler, nullptr);
  const Json& r = handler->report;
  ASSERT_TRUE(r.is_object()) << "the probe did not report";
  // Bytes travel as bytes both ways.
  EXPECT_TRUE(handler->received_args["bytes"].is_binary());
  EXPECT_EQ(handler->received_args["bytes"], Json::binary({0, 1, 255}));
  EXPECT_EQ(handler->received_args["buffer"], Json::binary({7}));
  EXPECT_EQ(handler->received_args["nested"][1]["view"], Json::binary({250, 251}));
  EXPECT_EQ(r["echoBytesIsBuffer"], true);
  EXPECT_EQ(r["echoBytes"], Json({0, 1, 255}));
  EXPECT_EQ(r["echoBuffer"], Json({7}));
  EXPECT_EQ(r["echoEvery"], 258);
  EXPECT_EQ(r["echoNested"], Json({250, 251}));
  // An object that looks like an old byte marker is just an object, both ways.
  EXPECT_EQ(handler->received_args["marker"], Json({{"__pyloBytes", "AAE="}}));
  EXPECT_EQ(
      r["echoRest"],
      Json::parse(
          R"({"marker":{"__pyloBytes":"AAE="},"text":"Grüße","n":1.5,"big":9007199254740991,"list":[1,null,true,{"deep":"x"}]})"));
  // Arguments that cannot be copied out of the page are refused there, with a text.
  EXPECT_EQ(r["uncloneable"], "the arguments of command echo cannot be sent");
  EXPECT_EQ(std::count(handler->calls.begin(), handler->calls.end(), handler->calls[0]), 1) << handler->calls.dump();
  // One answer per call, whatever the thread; a dropped call is refused, not left hanging.
  EXPECT_EQ(r["late"], "first");
  EXPECT_EQ(r["dropped"], "the call ended without an answer");
  EXPECT_EQ(r["unknown"], "unknown");
  // A refusal whose text is not UTF-8 still reaches the page as text.
  EXPECT_EQ(r["cutText"], "host b\uFFFD");
  // Events reach the subscribed handler until it unsubscribes.
  EXPECT_EQ(r["events"], Json::array({{{"a", 1}}}));
  EXPECT_EQ(r["eventBeforeAnswer"], true) << "an event a command emits arrives before its answer";
  EXPECT_EQ(r["greeted"], "welcome") << "an event sent right after the subscription's answer reaches its handler";
  // Every call names the calling window and its page.
  for (const auto& call : handler->calls) {
    EXPECT_EQ(call["label"], "probe");
    EXPECT_EQ(call["url"], "pylo-app://localhost/about.html");
  }
  EXPECT_EQ(events, (std::vector<toolkit::RunEvent>{toolkit::RunEvent::Ready, toolkit::RunEvent::ExitRequested,
                                                    toolkit::RunEvent::Exit}));
}

// The first page subscribes and goes to a second page, which tampers with the built-ins the
// bridge's page half uses and subscribes only to a barrier: events are sent in order, so once the
// barrier is there, an event for the first page would have been too.
constexpr const char* kNavigatingProbe = R"js((async () => {
  const ipc = window.__PYLO_IPC__;
  if (!location.search) {
    await ipc.listen('probe-event', () => {});
    location.replace('pylo-app://localhost/about.html?second');
    return;
  }
  const seen = [];
  const get = Map.prototype.get;
  Map.prototype.get = function (key) {
    if (key === 'probe-event') seen.push('leaked');
    return get.call(this, key);
  };
  const barrier = new Promise((resolve) => ipc.listen('barrier', () => { seen.push('barrier'); resolve(); }));
  await ipc.invoke('emit', { event: 'probe-event', payload: 1 });
  await ipc.invoke('emit', { event: 'barrier', payload: 2 });
  await barrier;
  await ipc.invoke('report', { seen });
})();)js";

// What the probe `script` reported to a ProbeHandler; null when it did not.
Json probe_report(const char* script) {
  ProbeHandler* handler = nullptr;
  toolkit::Builder builder;
  builder.invoke_handler(installed(handler));
  auto app = run_probe(builder, script);
  return app && handler != nullptr ? handler->report : Json();
}

TEST(WebkitBridge, APageThatNavigatesLosesItsSubscriptions) {
  EXPECT_EQ(probe_report(kNavigatingProbe), Json({{"seen", {"barrier"}}}));
}

// The probe window is hidden: nobody could answer a dialog there.
constexpr const char* kDialogProbe = R"js((async () => {
  alert('a');
  const answers = { confirm: confirm('b'), prompt: prompt('c', 'd') };
  await window.__PYLO_IPC__.invoke('report', answers);
})();)js";

TEST(WebkitBridge, AHiddenWindowsDialogsAreDeclinedAtOnce) {
  EXPECT_EQ(probe_report(kDialogProbe), Json({{"confirm", false}, {"prompt", nullptr}}))
      << "the page waited on a dialog";
}

// The texts of every label in the program's windows. Main thread.
void collect_labels(GtkWidget* widget, std::vector<std::string>& out) {
  if (GTK_IS_LABEL(widget)) out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child))
    collect_labels(child, out);
}
std::vector<std::string> window_labels() {
  std::vector<std::string> out;
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
    collect_labels(window, out);
    g_object_unref(window);
  }
  return out;
}

// Once the probe's prompt shows, notes what the windows read, and closes them.
class DialogHandler final : public toolkit::InvokeHandler {
 public:
  explicit DialogHandler(toolkit::AppHandle& app) : app_(app) {}
  void handle(toolkit::InvokeRequest request, toolkit::ResponderPtr responder) override {
    responder->resolve(nullptr);
    if (request.command != "prompting") return;
    g_timeout_add(50, &DialogHandler::look, this);
  }
  bool delivers(const toolkit::EventTarget&, const std::string&) const override { return false; }

  std::vector<std::string> labels;

 private:
  static gboolean look(gpointer data) {
    auto* self = static_cast<DialogHandler*>(data);
    auto labels = window_labels();
    const bool shown = std::find(labels.begin(), labels.end(), "Wert für Telefon") != labels.end();
    if (!shown && ++self->looks_ < 200) return G_SOURCE_CONTINUE;
    self->labels = std::move(labels);
    for (const char* label : {"probe", "main"}) (void)self->app_.webviews().close(label);
    return G_SOURCE_REMOVE;
  }

  toolkit::AppHandle& app_;
  int looks_ = 0;
};

TEST(WebkitBridge, AShownWindowsDialogIsTitledWithTheProgramsName) {
  DialogHandler* handler = nullptr;
  toolkit::Builder builder;
  builder.invoke_handler(installed(handler));
  auto app = run_probe(builder, "window.__PYLO_IPC__.invoke('prompting', {}); prompt('Wert für Telefon', '+49');",
                       nullptr, true);
  ASSERT_TRUE(app);
  ASSERT_NE(handler, nullptr);
  const auto& labels = handler->labels;
  ASSERT_NE(std::find(labels.begin(), labels.end(), "Wert für Telefon"), labels.end()) << "no dialog was shown";
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Pylo"), labels.end()) << ::testing::PrintToString(labels);
  for (const auto& text : labels) EXPECT_FALSE(text.starts_with("JavaScript")) << text;
}

// GTK's classic scroll bars would take 21 px of a box fitted to its width (a table choosing its
// columns): the program's own pages draw thin ones.
TEST(WebkitBridge, ScrollBarsOnTheProgramsPagesAreThin) {
  const Json room = probe_report(R"js((async () => {
    const box = document.createElement('div');
    box.style.cssText = 'width: 300px; height: 100px; overflow: auto';
    box.innerHTML = '<div style="width: 2000px; height: 1000px"></div>';
    document.body.append(box);
    await window.__PYLO_IPC__.invoke('report', { across: box.offsetWidth - box.clientWidth,
                                                 down: box.offsetHeight - box.clientHeight });
  })();)js");
  EXPECT_EQ(room, Json({{"across", 8}, {"down", 8}}));
}

// This process's web processes (inside WebKit's sandbox of nested bwrap processes).
std::vector<pid_t> own_web_processes() {
  const auto all = test_support::live_processes();
  std::vector<pid_t> below{getpid()};
  std::vector<pid_t> found;
  for (std::size_t i = 0; i < below.size(); ++i)
    for (const auto& p : all)
      if (p.parent == below[i]) {
        below.push_back(p.pid);
        if (std::filesystem::path(p.program).filename() == "WebKitWebProcess") found.push_back(p.pid);
      }
  return found;
}

// Notes on each load of the probe whether the page was told it came back after a crash; kills
// the web processes after the first load and navigates after the second.
class CrashingHandler final : public toolkit::InvokeHandler {
 public:
  explicit CrashingHandler(toolkit::AppHandle& app) : app_(app) {}
  void handle(toolkit::InvokeRequest request, toolkit::ResponderPtr responder) override {
    responder->resolve(nullptr);
    if (request.command != "loaded" || request.window_label != "probe") return;
    recovered.push_back(request.args.at("recovered"));
    urls.push_back(request.page_url);
    if (recovered.size() == 1) {
      for (pid_t pid : own_web_processes()) kill(pid, SIGKILL);
    } else if (recovered.size() == 2) {
      (void)app_.webviews().navigate("probe", "pylo-app://localhost/about.html");
    } else {
      for (const char* label : {"probe", "main"}) (void)app_.webviews().close(label);
    }
  }
  bool delivers(const toolkit::EventTarget&, const std::string&) const override { return false; }

  Json recovered = Json::array();
  Json urls = Json::array();

 private:
  toolkit::AppHandle& app_;
};

TEST(WebkitBridge, APageWhoseWebProcessDiedIsLoadedAgainAndToldSoOnce) {
  CrashingHandler* handler = nullptr;
  toolkit::Builder builder;
  builder.invoke_handler(installed(handler));
  auto app =
      run_probe(builder, "window.__PYLO_IPC__.invoke('loaded', {recovered: window.__PYLO_PAGE_RECOVERED__ === true});");
  ASSERT_TRUE(app && handler != nullptr);
  EXPECT_EQ(handler->recovered, Json({false, true, false})) << "loads of the probe: " << handler->urls;
}

// Holds the page's calls; once two are held it closes the windows. While it is destroyed (the
// program shutting down) it answers one from another thread, drops the other, emits an event
// and hands work to the main thread, as a handler's tasks may do while it stops.
class HoldingHandler final : public toolkit::InvokeHandler {
 public:
  HoldingHandler(toolkit::AppHandle& app, std::atomic<bool>& late_task_ran, std::size_t& held_at_exit)
      : app_(app), late_task_ran_(late_task_ran), held_at_exit_(held_at_exit) {}
  ~HoldingHandler() override {
    held_at_exit_ = held_.size();
    std::thread([this] {
      if (!held_.empty()) held_.front()->resolve("late");
      held_.clear();
      app_.emit("late-event", 1);
      app_.run_on_main([&ran = late_task_ran_] { ran = true; });
    }).join();
  }
  bool delivers(const toolkit::EventTarget&, const std::string&) const override { return true; }
  void handle(toolkit::InvokeRequest request, toolkit::ResponderPtr responder) override {
    if (request.command != "hold") return responder->resolve(nullptr);
    held_.push_back(std::move(responder));
    if (held_.size() == 2)
      app_.run_on_main([this] {
        for (const char* label : {"probe", "main"}) (void)app_.webviews().close(label);
      });
  }

 private:
  toolkit::AppHandle& app_;
  std::atomic<bool>& late_task_ran_;
  std::size_t& held_at_exit_;
  std::vector<toolkit::ResponderPtr> held_;
};

constexpr const char* kHoldTwo = R"js((async () => {
  const ipc = window.__PYLO_IPC__;
  await ipc.listen('late-event', () => {});
  ipc.invoke('hold');
  ipc.invoke('hold');
})();)js";

TEST(WebkitBridge, QuittingWithCallsInFlightIsClean) {
  std::atomic<bool> late_task_ran{false};
  std::size_t held = 0;
  {
    toolkit::Builder builder;
    builder.invoke_handler(
        [&](toolkit::AppHandle& app) { return std::make_unique<HoldingHandler>(app, late_task_ran, held); });
    auto app = run_probe(builder, kHoldTwo);
    ASSERT_TRUE(app);
    // The handler goes first and its late work reaches a backend that still exists.
    app.reset();
  }
  EXPECT_EQ(held, 2u);
  // A main loop that runs again later, here a second application's, finds that work dropped
  // rather than run against what is gone.
  auto context = shell::build_context(testing::test_program_settings(), generated::web_client_assets);
  ASSERT_TRUE(context) << context.error();
  toolkit::Builder again;
  again.setup([](toolkit::AppHandle& app) { app.run_on_main([&app] { (void)app.webviews().close("main"); }); });
  auto second = again.build(std::move(*context), webkitgtk::make_backend());
  ASSERT_TRUE(second) << second.error();
  (*second)->run([](toolkit::AppHandle&, toolkit::RunEvent) {});
  EXPECT_FALSE(late_task_ran);
}

}  // namespace
}  // namespace pylo
