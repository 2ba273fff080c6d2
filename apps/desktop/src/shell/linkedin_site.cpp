/*
 * Builds the site description from the settings' texts and judges addresses against it. Two kinds
 * of test live here: a loose search for path pieces, which only guesses whether a page looks
 * signed in, and a strict one that parses the address and compares its host. Both cookie tests
 * rest on the strict is_address_on, so a change there alters where cookies may go.
 */
#include "linkedin_site.hpp"

#include <algorithm>
#include <array>

#include "../lib/toolkit/url.hpp"

namespace pylo::shell {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

constexpr std::array<std::string_view, 8> kAuthMarkers = {
    "/login",  "/checkpoint", "/authwall",         "/challenge",
    "/signup", "/uas/login",  "/uas/authenticate", "session_redirect"};
constexpr std::array<std::string_view, 8> kSignedInMarkers = {"/feed",          "/mynetwork", "/in/",      "/messaging",
                                                              "/notifications", "/jobs",      "/voyager/", "/preload/"};

bool contains_any(std::string_view text, const auto& markers) {
  return std::any_of(markers.begin(), markers.end(),
                     [&](std::string_view m) { return text.find(m) != std::string_view::npos; });
}

}  // namespace

LinkedinSite make_linkedin_site(std::string_view origin, std::string_view domain, std::string_view media_hosts) {
  return LinkedinSite{std::string(origin), ascii_lower(domain), split_host_list(media_hosts), {}, {}};
}

std::vector<std::string> split_host_list(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    auto cut = text.find_first_of(",; ");
    auto item = text.substr(0, cut);
    // Drops the empty pieces that neighbouring separators leave, so "a.com, b.com" gives two names
    // although both a comma and a blank are cut.
    if (!item.empty()) out.emplace_back(item);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return out;
}

bool linkedin_url_looks_logged_in(std::string_view url, std::string_view domain) {
  std::string lower = ascii_lower(url);
  std::string d(domain);
  if (lower.find(d + "/") == std::string::npos && lower.find(d + "?") == std::string::npos) return false;
  // The sign-in markers must be tested first: "/login?session_redirect=/feed" contains "/feed"
  // too, yet shows the login page.
  if (contains_any(lower, kAuthMarkers)) return false;
  return contains_any(lower, kSignedInMarkers);
}

bool is_address_on(std::string_view url, std::string_view domain) {
  auto parsed = toolkit::parse_url(url);
  // An empty domain has to be refused because every host ends with the empty text.
  if (!parsed || parsed->scheme != "https" || !parsed->userinfo.empty() || domain.empty()) return false;
  const std::string& host = parsed->host;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool is_linkedin_address(const LinkedinSite& site, std::string_view url) { return is_address_on(url, site.domain); }

bool is_linkedin_image_address(const LinkedinSite& site, std::string_view url) {
  return is_linkedin_address(site, url) ||
         std::any_of(site.media_hosts.begin(), site.media_hosts.end(),
                     [&](const std::string& host) { return is_address_on(url, host); });
}

}  // namespace pylo::shell
