#pragma once
// Address patterns and scopes: "*" matches any rest of a normalised address. Patterns are checked
// when the permission tables are built, so a malformed one is a build defect, not a run-time surprise.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "url.hpp"

namespace pylo::toolkit {

// True when `text` matches `pattern`, where each "*" stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text);

// Checks a pattern: the part before its first "*" must already be in normalised form, so that
// matching against normalised addresses means what it says.
std::expected<void, std::string> validate_address_pattern(std::string_view pattern);

// "every address under `base`": the normalised base, without a trailing "/", followed by "/*".
std::expected<std::string, std::string> pattern_under(std::string_view base);

struct AddressScope {
  std::vector<std::string> allowed;
  std::vector<std::string> denied;

  bool empty() const { return allowed.empty() && denied.empty(); }
  // Allowed when one allowed pattern and no denied pattern matches the normalised address.
  bool admits(const Url& url) const;
  void merge(const AddressScope& other);
};

}  // namespace pylo::toolkit
