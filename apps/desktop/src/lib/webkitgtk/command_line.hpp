#pragma once
// The process's own arguments, which the platform keeps (the entry point passes none on).
#include <string>
#include <vector>

namespace pylo::webkitgtk {

std::vector<std::string> read_process_arguments();
// WebDriver sessions start the program with "--automation" (see the e2e tests' capabilities).
bool has_automation_flag(const std::vector<std::string>& arguments);

}  // namespace pylo::webkitgtk
