#pragma once
// Whole numbers as pages send them: JavaScript has only doubles, so 3, 3.0 and an unsigned 3 are
// the same number here; fractions, negatives and non-numbers are not whole numbers.
#include <cmath>
#include <cstdint>
#include <optional>

#include "ipc.hpp"

namespace pylo::toolkit {

inline std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t max = UINT64_MAX) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    return n <= max ? std::optional(n) : std::nullopt;
  }
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    return n >= 0 && static_cast<std::uint64_t>(n) <= max ? std::optional<std::uint64_t>(n) : std::nullopt;
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d > 9007199254740991.0 || d > static_cast<double>(max))
      return std::nullopt;
    return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

}  // namespace pylo::toolkit
