#pragma once
// Failures of native calls that no caller waits for are written to standard error rather than
// dropped unseen.
#include <cstdio>
#include <expected>
#include <string>
#include <string_view>

namespace pylo::toolkit {

inline void log_failure(std::string_view what, std::string_view error) {
  std::fprintf(stderr, "pylo: %.*s failed: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(error.size()), error.data());
}

// Logs `result` when it failed; `what` names the call ("showing the LinkedIn window").
template <class T>
void log_if_failed(std::string_view what, const std::expected<T, std::string>& result) {
  if (!result) log_failure(what, result.error());
}

}  // namespace pylo::toolkit
