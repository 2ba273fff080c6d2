#pragma once
// Requests inside the user's LinkedIn session, sent from the shell: the session's credentials
// read from the LinkedIn window's cookies, the internal API GET and the image download. Each
// request uses a client of its own; nothing is kept between calls.
#include <atomic>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "../lib/toolkit/app_handle.hpp"
#include "linkedin_site.hpp"

namespace pylo::shell {

struct LinkedinCredentials {
  std::string cookie_header;  // every cookie as stored (quotes kept), in the store's order
  std::string csrf_token;     // JSESSIONID without its quotes; empty when there is none
};

// The credentials of one cookie read; none without the sign-in cookie `li_at`.
std::optional<LinkedinCredentials> credentials_from_cookies(const std::vector<toolkit::Cookie>& cookies);

struct CredentialPolling {
  int attempts = 16;
  std::chrono::milliseconds pause{500};
};

// Makes sure the LinkedIn window exists (hidden on the connections page when it did not) and reads
// its cookies for LinkedIn's origin until `li_at` is there. Error: the window could not be made, or
// the main thread stopped answering (the program is exiting).
// Blocking-pool threads only.
std::expected<std::optional<LinkedinCredentials>, std::string> linkedin_credentials(toolkit::AppHandle& app,
                                                                                    const LinkedinSite& site,
                                                                                    CredentialPolling polling = {});

// GET of an internal API path (joined to the origin) or a full address. Always an answer object:
// {ok, status, body, text}, or {ok: false, status: 0, code: "network", message}. The cookie and
// CSRF headers go only to LinkedIn addresses, checked again on every redirect. A request still
// running when `stop` is set (the program exits) is given up within about a second.
toolkit::Json linkedin_voyager_get(const LinkedinSite& site, const std::string& path,
                                   const LinkedinCredentials& credentials, const std::atomic<bool>* stop = nullptr);

// GET of an image: {ok: true, status, contentType, base64} or {ok: false, status}; the error text
// when the request cannot be sent or the body cannot be read. The cookie goes only to LinkedIn's
// hosts and image hosts, checked again on every redirect. `stop` as above.
std::expected<toolkit::Json, std::string> linkedin_download_get(const LinkedinSite& site, const std::string& url,
                                                                const std::string& cookie_header,
                                                                const std::atomic<bool>* stop = nullptr);

}  // namespace pylo::shell
