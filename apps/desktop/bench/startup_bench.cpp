// Start to first page-load-finished, and the memory of the whole process tree (UI, web and network
// processes; resident and proportional) a few seconds after the load: Pylo against a minimal
// WebKitGTK window showing the same embedded page. Both start under WebDriver the same way; the
// load time is the page's own load end on the wall clock, minus the moment the session was
// requested. Then Pylo as it is used: signed in as the demo user of the local API server (started
// here on port 3000 with the demo data), start to the network screen's rows painted and the tree's
// PSS there, against the minimal window's first load.
//   pylo-startup-bench [runs]     (needs a display; e.g. under xvfb-run; port 3000 free;
//                                  PYLO_PROGRAM=another build of Pylo)
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "../tests/e2e/api_server.hpp"
#include "../tests/e2e/demo_account.hpp"
#include "../tests/e2e/webdriver.hpp"

namespace {

using pylo::e2e::Json;

std::string pylo_program() {
  const char* other = std::getenv("PYLO_PROGRAM");
  return other != nullptr ? other : PYLO_DESKTOP;
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::map<int, int> parents() {
  std::map<int, int> out;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid) == 2) out[pid] = ppid;
  }
  closedir(proc);
  return out;
}

long rss_kib(int pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

long pss_kib(int pid) {
  std::ifstream rollup(fmt::format("/proc/{}/smaps_rollup", pid));
  for (std::string line; std::getline(rollup, line);)
    if (line.starts_with("Pss:")) return std::atol(line.c_str() + 4);
  return 0;
}

// The sum of `of` over every process below `root`, without `root` itself (the WebDriver server).
long tree_kib(int root, long (*of)(int)) {
  auto ppid = parents();
  long total = 0;
  for (auto [pid, parent] : ppid) {
    for (int p = parent; p > 1; p = ppid.contains(p) ? ppid[p] : 0) {
      if (p == root) {
        total += of(pid);
        break;
      }
    }
  }
  return total;
}

std::string process_name(int pid) {
  std::ifstream comm(fmt::format("/proc/{}/comm", pid));
  std::string name;
  std::getline(comm, name);
  return name;
}

// PSS in MiB by program name over every process below `root`: where the tree's memory sits.
std::map<std::string, double> pss_by_program(int root) {
  auto ppid = parents();
  std::map<std::string, double> out;
  for (auto [pid, parent] : ppid)
    for (int p = parent; p > 1; p = ppid.contains(p) ? ppid[p] : 0)
      if (p == root) {
        if (long kib = pss_kib(pid); kib > 0) out[process_name(pid)] += kib / 1024.0;
        break;
      }
  return out;
}

int driver_pid() {
  for (auto [pid, parent] : parents()) {
    if (parent != getpid()) continue;
    std::ifstream comm(fmt::format("/proc/{}/comm", pid));
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("WebKitWebDriver")) return pid;
  }
  return -1;
}

struct Sample {
  double load_ms;
  double rss_mib;
  double pss_mib;
  std::map<std::string, double> pss_by_program;
};

Sample measure(const std::string& binary) {
  pylo::e2e::WebDriverServer server;
  double t0 = now_ms();
  pylo::e2e::Session s(server, binary);
  auto load_end = s.execute_async(
      "const done = arguments[0];"
      "const end = () => done(performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventEnd);"
      "if (document.readyState === 'complete') setTimeout(end); else addEventListener('load', () => setTimeout(end));");
  double load_ms = load_end.get<double>() - t0;
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const int driver = driver_pid();
  return {load_ms, tree_kib(driver, rss_kib) / 1024.0, tree_kib(driver, pss_kib) / 1024.0, pss_by_program(driver)};
}

// Pylo started, signed in (the sign-in page takes the session, as after a sign-in) and on the
// network screen: the time to its rows painted, and the tree's memory there.
Sample measure_signed_in(const pylo::e2e::DemoAccount& anna) {
  pylo::e2e::WebDriverServer server;
  double t0 = now_ms();
  pylo::e2e::Session s(server, pylo_program());
  anna.open_signed_in(s, "/netzwerk");
  auto painted = s.execute_async(
      "const done = arguments[0];"
      "const wait = () => document.querySelectorAll('main tbody tr').length > 0"
      "  ? requestAnimationFrame(() => setTimeout(() => done(performance.timeOrigin + performance.now())))"
      "  : setTimeout(wait, 20);"
      "wait();");
  double rows_ms = painted.get<double>() - t0;
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const int driver = driver_pid();
  return {rows_ms, tree_kib(driver, rss_kib) / 1024.0, tree_kib(driver, pss_kib) / 1024.0, pss_by_program(driver)};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const auto scratch = std::filesystem::temp_directory_path() / fmt::format("pylo-startup-bench-{}", getpid());
  std::filesystem::create_directories(scratch);
  pylo::e2e::ApiServer api(3000, scratch);
  const pylo::e2e::DemoAccount anna(api.url(), scratch, "anna.becker@nordlicht.example");

  std::map<std::string, std::vector<Sample>> samples;
  measure(PYLO_MINIMAL_WINDOW);  // warm the file cache
  for (int i = 0; i < runs; ++i) {
    for (const auto& [name, measured] : std::vector<std::pair<std::string, std::function<Sample()>>>{
             {"pylo", [] { return measure(pylo_program()); }},
             {"minimal", [] { return measure(PYLO_MINIMAL_WINDOW); }},
             {"signed-in", [&] { return measure_signed_in(anna); }}}) {
      auto sample = measured();
      samples[name].push_back(sample);
      fmt::print("run {} {:9}  load {:7.1f} ms  rss {:7.1f} MiB  pss {:7.1f} MiB  (", i + 1, name, sample.load_ms,
                 sample.rss_mib, sample.pss_mib);
      for (const auto& [program, mib] : sample.pss_by_program) fmt::print(" {} {:.1f}", program, mib);
      fmt::print(" )\n");
      std::fflush(stdout);
    }
  }
  auto med = [&](const std::string& name, double Sample::*field) {
    std::vector<double> v;
    for (const auto& s : samples[name]) v.push_back(s.*field);
    return median(v);
  };
  double pl = med("pylo", &Sample::load_ms), ml = med("minimal", &Sample::load_ms);
  double pr = med("pylo", &Sample::rss_mib), mr = med("minimal", &Sample::rss_mib);
  double sl = med("signed-in", &Sample::load_ms), sp = med("signed-in", &Sample::pss_mib);
  double mp = med("minimal", &Sample::pss_mib);
  fmt::print("\nmedian of {} runs                pylo       minimal    ratio (goal)\n", runs);
  fmt::print("start to load end             {:7.1f} ms  {:7.1f} ms   {:.3f} (<= 1.10)\n", pl, ml, pl / ml);
  fmt::print("process tree RSS              {:7.1f} MiB {:7.1f} MiB  {:.3f} (<= 1.05)\n", pr, mr, pr / mr);
  fmt::print("signed in: start to rows      {:7.1f} ms  {:7.1f} ms   {:.3f} (<= 2.0; the minimal window: first load)\n",
             sl, ml, sl / ml);
  fmt::print(
      "signed in: process tree PSS   {:7.1f} MiB {:7.1f} MiB  {:.3f} (<= 1.10; the minimal window: first load)\n", sp,
      mp, sp / mp);
  std::filesystem::remove_all(scratch);
  return 0;
}
