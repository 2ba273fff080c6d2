/*
 * Turns a policy text into a list of directives and back, and builds on both to add script sources
 * to a policy. Parsing lowercases directive names and collapses whitespace but keeps sources as
 * written, so a policy that passes through policy_with_script_hashes comes out in this normal form
 * and not byte for byte. Nothing is kept between calls.
 */
#include "csp.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace pylo::toolkit {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> split_tokens(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::vector<CspDirective> parse_csp(std::string_view policy) {
  std::vector<CspDirective> out;
  std::size_t start = 0;
  // The bound is inclusive: a policy ending in ';' leaves start equal to size(), where substr
  // still gives an empty piece. Such pieces have no tokens and are skipped.
  while (start <= policy.size()) {
    auto semi = policy.find(';', start);
    auto tokens =
        split_tokens(policy.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (!tokens.empty()) {
      std::string name = tokens.front();
      // Lowercased before the duplicate test, so "Script-Src" and "script-src" count as one
      // directive.
      std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // The first occurrence of a directive wins, as browsers treat duplicates.
      if (std::ranges::none_of(out, [&](const CspDirective& d) { return d.first == name; }))
        out.emplace_back(std::move(name), std::vector<std::string>(tokens.begin() + 1, tokens.end()));
    }
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return out;
}

std::string render_csp(const std::vector<CspDirective>& directives) {
  std::string out;
  for (const auto& [name, sources] : directives) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& source : sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

std::string policy_with_script_hashes(std::string_view policy, std::span<const std::string_view> hashes) {
  auto directives = parse_csp(policy);
  auto it = std::ranges::find_if(directives, [](const CspDirective& d) { return d.first == "script-src"; });
  if (it == directives.end()) {
    directives.emplace_back("script-src", std::vector<std::string>{});
    it = std::prev(directives.end());
  }
  auto& sources = it->second;
  if (std::ranges::find(sources, "'self'") == sources.end()) sources.insert(sources.begin(), "'self'");
  // Hashes go in as given, so each must already have its quotes and algorithm prefix.
  for (auto hash : hashes) sources.emplace_back(hash);
  return render_csp(directives);
}

}  // namespace pylo::toolkit
