#pragma once
// Content-security policies as texts: directives separated by "; ", sources by " ".
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pylo::toolkit {

using CspDirective = std::pair<std::string, std::vector<std::string>>;

std::vector<CspDirective> parse_csp(std::string_view policy);
std::string render_csp(const std::vector<CspDirective>& directives);

// The policy a page is served with: `policy` with "'self'" and every script hash added to its
// script-src directive, which is created at the end when the policy has none.
std::string policy_with_script_hashes(std::string_view policy, std::span<const std::string_view> hashes);

}  // namespace pylo::toolkit
