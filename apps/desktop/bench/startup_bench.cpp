// Start to first page-load-finished, and the resident memory of the whole process tree (UI, web
// and network processes) a few seconds after the load: Pylo against a minimal WebKitGTK window
// showing the same embedded page. Both start under WebDriver the same way; the load time is the
// page's own load end on the wall clock, minus the moment the session was requested.
//   pylo-startup-bench [runs]     (needs a display; e.g. under xvfb-run)
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "../tests/e2e/webdriver.hpp"

namespace {

using pylo::e2e::Json;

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

// Every process below `root`, without `root` itself (the WebDriver server).
long tree_rss_kib(int root) {
  auto ppid = parents();
  long total = 0;
  for (auto [pid, parent] : ppid) {
    for (int p = parent; p > 1; p = ppid.contains(p) ? ppid[p] : 0) {
      if (p == root) {
        total += rss_kib(pid);
        break;
      }
    }
  }
  return total;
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
  return {load_ms, tree_rss_kib(driver_pid()) / 1024.0};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::map<std::string, std::vector<Sample>> samples;
  const std::vector<std::pair<std::string, std::string>> programs = {{"pylo", PYLO_DESKTOP},
                                                                     {"minimal", PYLO_MINIMAL_WINDOW}};
  measure(PYLO_MINIMAL_WINDOW);  // warm the file cache
  for (int i = 0; i < runs; ++i) {
    for (const auto& [name, binary] : programs) {
      auto sample = measure(binary);
      samples[name].push_back(sample);
      fmt::print("run {} {:8}  load {:7.1f} ms  rss {:7.1f} MiB\n", i + 1, name, sample.load_ms, sample.rss_mib);
    }
  }
  auto med = [&](const std::string& name, double Sample::*field) {
    std::vector<double> v;
    for (const auto& s : samples[name]) v.push_back(s.*field);
    return median(v);
  };
  double pl = med("pylo", &Sample::load_ms), ml = med("minimal", &Sample::load_ms);
  double pr = med("pylo", &Sample::rss_mib), mr = med("minimal", &Sample::rss_mib);
  fmt::print("\nmedian of {} runs      pylo     minimal   ratio (goal)\n", runs);
  fmt::print("start to load end   {:7.1f} ms {:7.1f} ms   {:.3f} (<= 1.10)\n", pl, ml, pl / ml);
  fmt::print("process tree RSS    {:7.1f} MiB{:7.1f} MiB  {:.3f} (<= 1.05)\n", pr, mr, pr / mr);
  return 0;
}
