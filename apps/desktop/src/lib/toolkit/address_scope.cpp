/*
 * Decides whether an address falls within a set of wildcard patterns. Patterns are compared as
 * plain text with an address's text form, so a pattern whose fixed part is spelt differently would
 * silently never match; validation therefore insists that this part equals its own parsed and
 * reprinted form. A pattern can also be derived from a base address. A scope holds allowed and
 * denied lists, and a denied match wins whatever the order in which scopes were merged.
 */
#include "address_scope.hpp"

#include <fmt/format.h>

namespace pylo::toolkit {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one back-track point: linear for the patterns used here.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      // `star` and `mark` remember the latest "*" and where its run begins; the run starts out
      // empty.
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest "*" takes one more character and matching resumes after it. With
      // "a*bc" and "abbc", the "*" first takes nothing, "c" fails against the second "b", then the
      // "*" takes one "b" and "bc" fits.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up, so any pattern left over after trailing stars means no match.
  return p == pattern.size();
}

std::expected<void, std::string> validate_address_pattern(std::string_view pattern) {
  // Without a "*", find gives npos and the whole pattern is checked as the fixed part.
  std::string_view prefix = pattern.substr(0, pattern.find('*'));
  auto bad = [&](std::string_view why) {
    return std::unexpected(fmt::format("malformed address pattern {}: {}", pattern, why));
  };
  auto colon = prefix.find(':');
  if (colon == std::string_view::npos) return bad("no scheme before the first *");
  // "http://*", "mailto:*": a scheme (and maybe "//") with nothing else fixed.
  std::string_view after_scheme = prefix.substr(colon + 1);
  if (after_scheme.empty() || after_scheme == "//") {
    // A bare scheme is no address, so ":x" completes it for the parser. The parsed scheme is then
    // compared with the original spelling.
    auto url = parse_url(std::string(prefix.substr(0, colon)) + ":x");
    if (!url || url->scheme != prefix.substr(0, colon)) return bad("scheme not in lower case");
    return {};
  }
  // Otherwise the fixed part must run at least to the start of the path.
  auto authority_end = after_scheme.starts_with("//") ? after_scheme.find('/', 2) : std::string_view::npos;
  if (after_scheme.starts_with("//") && authority_end == std::string_view::npos)
    return bad("the host must be followed by a path");
  auto url = parse_url(prefix);
  if (!url) return bad(url.error());
  if (!url->userinfo.empty()) return bad("user info");
  if (url->to_string() != prefix) return bad(fmt::format("not normalised (would be {})", url->to_string()));
  return {};
}

std::expected<std::string, std::string> pattern_under(std::string_view base) {
  auto url = parse_url(base);
  if (!url) return std::unexpected(url.error());
  if (!url->userinfo.empty() || url->query || url->fragment || !url->has_authority)
    return std::unexpected(fmt::format("{} is not a base address", base));
  std::string path = url->path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  return url->origin() + path + "/*";
}

bool AddressScope::admits(const Url& url) const {
  // An address with user info is refused before any pattern is tried. One that matches no pattern
  // is refused too, so an empty scope admits nothing.
  if (!url.userinfo.empty()) return false;
  const std::string text = url.without_fragment();
  for (const auto& pattern : denied)
    if (glob_match(pattern, text)) return false;
  for (const auto& pattern : allowed)
    if (glob_match(pattern, text)) return true;
  return false;
}

void AddressScope::merge(const AddressScope& other) {
  allowed.insert(allowed.end(), other.allowed.begin(), other.allowed.end());
  denied.insert(denied.end(), other.denied.begin(), other.denied.end());
}

}  // namespace pylo::toolkit
