#pragma once
// Strict URL parsing and normalisation for every check that compares addresses: the HTTP
// facility's scope, the pages' origins and the opener. Anything ambiguous (backslashes, control
// characters, percent-encoded or non-ASCII host names, bad ports) is refused rather than guessed.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace pylo::toolkit {

struct Url {
  std::string scheme;                   // lowercased
  bool has_authority = false;           // "scheme://..." as opposed to "mailto:..."
  std::string userinfo;                 // kept only so that callers can refuse it
  std::string host;                     // lowercased; IPv6 literals keep their brackets
  std::optional<unsigned> port;         // none when absent or the scheme's default
  std::string path;                     // escapes normalised, dot segments resolved
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // "scheme://host[:port]" for addresses with an authority, else "scheme:".
  std::string origin() const;
  // The whole address without the fragment (what goes on the wire).
  std::string without_fragment() const;
  std::string to_string() const;
};

// Parses an absolute address and normalises it: scheme and host lowercased, default port dropped,
// unreserved characters decoded, other escapes in upper case, characters that need it encoded,
// "." and ".." segments resolved (also when written as %2e).
std::expected<Url, std::string> parse_url(std::string_view text);

// Resolves a reference (a redirect's Location) against an absolute base address.
std::expected<Url, std::string> resolve_url(const Url& base, std::string_view reference);

std::optional<unsigned> default_port(std::string_view scheme);

}  // namespace pylo::toolkit
