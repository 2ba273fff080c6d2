/*
 * Splits the kernel's NUL-separated argument text into strings and searches them for one flag.
 */
#include "command_line.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace pylo::webkitgtk {

std::vector<std::string> read_process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < all.size()) {
    auto end = all.find('\0', start);
    // Text after the last NUL still counts: "a\0b" gives "a" and "b".
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool has_automation_flag(const std::vector<std::string>& arguments) {
  // The size test comes first, since begin() + 1 is invalid on an empty list.
  return arguments.size() > 1 && std::find(arguments.begin() + 1, arguments.end(), "--automation") != arguments.end();
}

}  // namespace pylo::webkitgtk
