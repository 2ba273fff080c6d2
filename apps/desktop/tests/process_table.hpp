#pragma once
// The running processes as the tests look them up in /proc: id, parent and program; zombies and
// processes that end while they are read are left out.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace pylo::test_support {

struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  std::string program;  // the first word of its command line
};

inline std::vector<ProcessEntry> live_processes() {
  std::vector<ProcessEntry> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(rest >> state >> parent) || state == "Z") continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string program;
    std::getline(cmdline, program, '\0');
    found.push_back({std::stoi(id), parent, program});
  }
  return found;
}

}  // namespace pylo::test_support
