#pragma once
// LinkedIn's site as the program's settings name it, the fixed addresses and user agent of the
// LinkedIn window, and the address tests that decide where the session's cookies may go.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pylo::shell {

struct LinkedinSite {
  std::string origin;                    // "https://www." + domain, no port in the real build
  std::string domain;                    // lower case; every LinkedIn host name ends with it
  std::vector<std::string> media_hosts;  // domains of LinkedIn's image hosts
  // A certificate (PEM file) trusted besides the system's (the tests' fake site); none in the product.
  std::optional<std::string> extra_ca_file;
  // The host names the LinkedIn window accepts that certificate for.
  std::vector<std::string> extra_ca_hosts;

  std::string login_page() const { return origin + "/login"; }
  std::string feed_page() const { return origin + "/feed/"; }
  std::string connections_page() const { return origin + "/mynetwork/invite-connect/connections/"; }
};

// The site from its settings' texts: the domain in lower case, the image hosts from a list
// separated by commas, semicolons or blanks.
LinkedinSite make_linkedin_site(std::string_view origin, std::string_view domain, std::string_view media_hosts);
// Host names from such a list.
std::vector<std::string> split_host_list(std::string_view text);

inline constexpr std::string_view kLinkedinLabel = "linkedin";
inline constexpr std::string_view kLinkedinTitle = "LinkedIn \u2014 PYLO";
inline constexpr std::string_view LINKEDIN_USER_AGENT =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
    "Safari/537.36";
// Identifies the window's own persistent website data store.
inline constexpr std::string_view kLinkedinDataStoreId = "pylolinkedinpart";
inline constexpr std::string_view kLinkedinPartitionFolder = "linkedin-partition";

// Judges from the address alone whether the page looks signed in.
bool linkedin_url_looks_logged_in(std::string_view url, std::string_view domain);

// An https address whose host is `domain` or ends with "." + domain. Anything that does not parse
// strictly is no such address.
bool is_address_on(std::string_view url, std::string_view domain);
// Where the session's cookies and CSRF token may go: LinkedIn's own hosts ...
bool is_linkedin_address(const LinkedinSite& site, std::string_view url);
// ... and, for image downloads, LinkedIn's image hosts as well.
bool is_linkedin_image_address(const LinkedinSite& site, std::string_view url);

}  // namespace pylo::shell
