// Start to first page-load-finished, and the memory of the whole process tree (UI, web and network
// processes; resident and proportional) a few seconds after the load: Pylo against a minimal
// WebKitGTK window showing the same page (the sign-in page of the client's browser build, which
// reaches the API server without Pylo's bridge). Both start under WebDriver the same way; the load
// time is the page's own load end on the wall clock, minus the moment the session was requested.
// Then as it is used: both signed in the same way as the demo user of the local API server
// (started here on port 3000 with the demo data), start to the network screen's rows painted and
// the tree's memory there. Each run's line names every process with its PSS, and the machine's load.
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

// Each process below `root` by name (as the kernel keeps it, cut to 15 characters: "WebKitWebProces")
// with its PSS in MiB, sorted by name: where the tree's memory sits.
std::vector<std::pair<std::string, double>> pss_by_process(int root) {
  auto ppid = parents();
  std::vector<std::pair<std::string, double>> out;
  for (auto [pid, parent] : ppid)
    for (int p = parent; p > 1; p = ppid.contains(p) ? ppid[p] : 0)
      if (p == root) {
        if (long kib = pss_kib(pid); kib > 0) out.emplace_back(process_name(pid), kib / 1024.0);
        break;
      }
  std::sort(out.begin(), out.end());
  return out;
}

int driver_pid() {
  for (auto [pid, parent] : parents()) {
    if (parent != getpid()) continue;
    if (process_name(pid).starts_with("WebKitWebDriver")) return pid;
  }
  return -1;
}

double load_1min() {
  std::ifstream loadavg("/proc/loadavg");
  double load = 0;
  loadavg >> load;
  return load;
}

struct Sample {
  double load_ms;
  double rss_mib;
  double pss_mib;
  std::vector<std::pair<std::string, double>> pss_by_process;
  double machine_load;
};

// The tree's memory a few seconds after what was measured happened, once it has settled.
Sample settled(double load_ms) {
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const int driver = driver_pid();
  return {load_ms, tree_kib(driver, rss_kib) / 1024.0, tree_kib(driver, pss_kib) / 1024.0, pss_by_process(driver),
          load_1min()};
}

Sample measure(const std::string& binary) {
  pylo::e2e::WebDriverServer server;
  double t0 = now_ms();
  pylo::e2e::Session s(server, binary);
  auto load_end = s.execute_async(
      "const done = arguments[0];"
      "const end = () => done(performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventEnd);"
      "if (document.readyState === 'complete') setTimeout(end); else addEventListener('load', () => setTimeout(end));");
  return settled(load_end.get<double>() - t0);
}

// `binary` started, signed in (the sign-in page takes the session, as after a sign-in) and on the
// network screen: the time to its rows painted, and the tree's memory there.
Sample measure_signed_in(const std::string& binary, const pylo::e2e::DemoAccount& anna) {
  pylo::e2e::WebDriverServer server;
  double t0 = now_ms();
  pylo::e2e::Session s(server, binary);
  anna.open_signed_in(s, "/netzwerk");
  auto painted = s.execute_async(
      "const done = arguments[0];"
      "const wait = () => document.querySelectorAll('main tbody tr').length > 0"
      "  ? requestAnimationFrame(() => setTimeout(() => done(performance.timeOrigin + performance.now())))"
      "  : setTimeout(wait, 20);"
      "wait();");
  return settled(painted.get<double>() - t0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The median PSS of each process of a kind (the n-th of that name in each run) over the runs.
std::vector<std::pair<std::string, double>> median_by_process(const std::vector<Sample>& runs) {
  std::map<std::pair<std::string, int>, std::vector<double>> values;
  for (const auto& run : runs) {
    std::map<std::string, int> seen;
    for (const auto& [name, mib] : run.pss_by_process) values[{name, seen[name]++}].push_back(mib);
  }
  std::vector<std::pair<std::string, double>> out;
  for (const auto& [key, v] : values) out.emplace_back(key.first, median(v));
  return out;
}

std::string processes_line(const std::vector<std::pair<std::string, double>>& processes) {
  std::string line;
  for (const auto& [name, mib] : processes) line += fmt::format(" {} {:.1f}", name, mib);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const auto scratch = std::filesystem::temp_directory_path() / fmt::format("pylo-startup-bench-{}", getpid());
  std::filesystem::create_directories(scratch);
  pylo::e2e::ApiServer api(3000, scratch);
  const pylo::e2e::DemoAccount anna(api.url(), scratch, "anna.becker@nordlicht.example");

  std::map<std::string, std::vector<Sample>> samples;
  measure_signed_in(PYLO_MINIMAL_WINDOW, anna);  // warm the file cache
  for (int i = 0; i < runs; ++i) {
    for (const auto& [name, measured] : std::vector<std::pair<std::string, std::function<Sample()>>>{
             {"pylo", [] { return measure(pylo_program()); }},
             {"minimal", [] { return measure(PYLO_MINIMAL_WINDOW); }},
             {"signed-in", [&] { return measure_signed_in(pylo_program(), anna); }},
             {"bare-in", [&] { return measure_signed_in(PYLO_MINIMAL_WINDOW, anna); }}}) {
      auto sample = measured();
      samples[name].push_back(sample);
      fmt::print("run {} {:9}  load {:7.1f} ms  rss {:7.1f} MiB  pss {:7.1f} MiB  machine load {:4.1f}  ({} )\n", i + 1,
                 name, sample.load_ms, sample.rss_mib, sample.pss_mib, sample.machine_load,
                 processes_line(sample.pss_by_process));
      std::fflush(stdout);
    }
  }
  auto med = [&](const std::string& name, double Sample::*field) {
    std::vector<double> v;
    for (const auto& s : samples[name]) v.push_back(s.*field);
    return median(v);
  };
  auto figure = [&](const char* what, const char* a, const char* b, double Sample::*field, const char* unit,
                    const char* goal) {
    double x = med(a, field), y = med(b, field);
    fmt::print("{:30}{:8.1f} {:3} {:8.1f} {:3}  {:.3f}{}\n", what, x, unit, y, unit, x / y,
               *goal != 0 ? fmt::format(" ({})", goal) : "");
  };
  std::vector<double> loads;
  for (const auto& [name, list] : samples)
    for (const auto& s : list) loads.push_back(s.machine_load);
  fmt::print("\nmedian of {} runs (machine load {:.1f}, {:.1f}-{:.1f}; {} cores)\n", runs, median(loads),
             *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()),
             std::thread::hardware_concurrency());
  fmt::print("first page                        pylo          minimal      ratio (goal)\n");
  figure("start to load end", "pylo", "minimal", &Sample::load_ms, "ms", "<= 1.10");
  figure("process tree RSS", "pylo", "minimal", &Sample::rss_mib, "MiB", "<= 1.05");
  fmt::print("signed in on the network screen   pylo          minimal\n");
  figure("start to rows painted", "signed-in", "bare-in", &Sample::load_ms, "ms", "<= 2.0");
  figure("process tree PSS", "signed-in", "bare-in", &Sample::pss_mib, "MiB", "<= 1.10");
  figure("process tree RSS", "signed-in", "bare-in", &Sample::rss_mib, "MiB", "");
  fmt::print("  PSS by process, pylo    {}\n", processes_line(median_by_process(samples["signed-in"])));
  fmt::print("  PSS by process, minimal {}\n", processes_line(median_by_process(samples["bare-in"])));
  std::filesystem::remove_all(scratch);
  return 0;
}
