// The command bridge's costs, measured inside the page of the real program (driven by
// WebKitWebDriver; run it under a display, e.g. xvfb-run):
//  - round trip of a trivial synchronous command through the whole bridge (relay, permission
//    check, dispatch) beside a raw WebKit script-message round trip in a bare window;
//  - a 5 MB download through the HTTP facility beside the webview's own fetch of the same body
//    from the same loopback server.
// Prints medians and ratios with the goals (bridge ≤ 1.3 × raw; facility ≥ 0.5 × own fetch).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "../tests/e2e/webdriver.hpp"
#include "../tests/integration/loopback_server.hpp"

namespace {

using pylo::e2e::Json;
constexpr int kRounds = 500;
constexpr int kRuns = 7;
constexpr std::size_t kBodySize = 5 * 1024 * 1024;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// WebKit rounds performance.now() to whole milliseconds here, so a batch is timed as a whole.
constexpr const char* kBridgeLoop = R"js(
  const [rounds, done] = arguments;
  (async () => {
    const ipc = window.__PYLO_IPC__;
    for (let i = 0; i < 50; i++) await ipc.invoke('whatsapp_agent_running', {});
    const t0 = performance.now();
    for (let i = 0; i < rounds; i++) await ipc.invoke('whatsapp_agent_running', {});
    done((performance.now() - t0) / rounds);
  })().catch((e) => done({error: String(e)}));
)js";

constexpr const char* kDownloads = R"js(
  const [url, runs, done] = arguments;
  const ipc = window.__PYLO_IPC__;
  const viaFacility = async () => {
    const rid = await ipc.invoke('plugin:http|fetch', {clientConfig: {method: 'GET', url, headers: [], data: null}});
    const head = await ipc.invoke('plugin:http|fetch_send', {rid});
    let total = 0;
    for (;;) {
      const piece = await ipc.invoke('plugin:http|fetch_read_body', {rid: head.rid});
      if (new Uint8Array(piece)[piece.byteLength - 1] === 1) return total;
      total += piece.byteLength - 1;
    }
  };
  const viaWebview = async () => (await (await fetch(url, {cache: 'no-store'})).arrayBuffer()).byteLength;
  (async () => {
    const result = {facility: [], webview: []};
    for (let i = 0; i < runs; i++) {
      for (const [name, download] of [['facility', viaFacility], ['webview', viaWebview]]) {
        const t0 = performance.now();
        const bytes = await download();
        result[name].push({ms: performance.now() - t0, bytes});
      }
    }
    done(result);
  })().catch((e) => done({error: String(e)}));
)js";

// One run of the bare window: the mean round trip in milliseconds.
std::optional<double> raw_round_trip() {
  std::string command = fmt::format("'{}' {}", PYLO_RAW_MESSAGE_WINDOW, kRounds);
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  if (pclose(out) != 0) return std::nullopt;
  Json value = Json::parse(text, nullptr, false);
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

}  // namespace

int main() {
  std::string body(kBodySize, 'p');
  pylo::testing::LoopbackServer server([&](const pylo::testing::HttpRequestSeen&) {
    return pylo::testing::HttpReply{200, {{"Access-Control-Allow-Origin", "*"}}, body, {}};
  });
  // The test-scope program admits this server through its HTTP facility.
  const std::string api_base = fmt::format("http://127.0.0.1:{}", server.port());
  setenv("PYLO_TEST_API_BASE", api_base.c_str(), 1);
  pylo::e2e::WebDriverServer driver;

  // The load of a shared machine drifts: each bridge run is paired with a raw run right after it,
  // and the ratio is the median of the pairs' ratios.
  std::vector<double> bridge_means, raw_means, round_trip_ratios, facility_mbps, webview_mbps, download_ratios;
  {
    pylo::e2e::Session session(driver, PYLO_DESKTOP_TEST_SCOPE);
    session.execute_async(
        "const done = arguments[0];"
        "if (document.readyState === 'complete') done(); else addEventListener('load', () => done());");
    for (int run = 0; run < kRuns; ++run) {
      Json per_call = session.execute_async(kBridgeLoop, Json::array({kRounds}));
      if (!per_call.is_number()) return std::fprintf(stderr, "bridge loop: %s\n", per_call.dump().c_str()), 1;
      auto raw = raw_round_trip();
      if (!raw) return std::fprintf(stderr, "raw window failed\n"), 1;
      bridge_means.push_back(per_call.get<double>());
      raw_means.push_back(*raw);
      round_trip_ratios.push_back(bridge_means.back() / raw_means.back());
    }
    Json downloads = session.execute_async(kDownloads, Json::array({api_base + "/blob", kRuns}));
    if (!downloads.contains("facility")) return std::fprintf(stderr, "downloads: %s\n", downloads.dump().c_str()), 1;
    for (const char* name : {"facility", "webview"}) {
      for (const auto& d : downloads[name]) {
        if (d["bytes"].get<std::size_t>() != kBodySize) return std::fprintf(stderr, "%s: short body\n", name), 1;
        double mbps = kBodySize / 1e6 / (d["ms"].get<double>() / 1000.0);
        (std::string(name) == "facility" ? facility_mbps : webview_mbps).push_back(mbps);
      }
    }
    for (std::size_t i = 0; i < facility_mbps.size(); ++i)
      download_ratios.push_back(facility_mbps[i] / webview_mbps[i]);
  }

  fmt::print("command round trip, mean of {} calls, median of {} runs:\n", kRounds, kRuns);
  fmt::print("  bridge (relay, permission check, dispatch)  {:.3f} ms\n", median(bridge_means));
  fmt::print("  raw WebKit script message                   {:.3f} ms\n", median(raw_means));
  fmt::print("  ratio bridge/raw, median of pairs           {:.2f}  (goal <= 1.3)\n", median(round_trip_ratios));
  fmt::print("5 MB download from a loopback server, median of {} runs:\n", kRuns);
  fmt::print("  HTTP facility                               {:.1f} MB/s\n", median(facility_mbps));
  fmt::print("  webview's own fetch                         {:.1f} MB/s\n", median(webview_mbps));
  fmt::print("  ratio facility/webview, median of pairs     {:.2f}  (goal >= 0.5)\n", median(download_ratios));
  return 0;
}
