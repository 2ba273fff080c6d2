/*
 * Sends LinkedIn requests from the native side with the session of the LinkedIn webview.
 * `linkedin_credentials` polls the webview's cookies until they show a session, and
 * `credentials_from_cookies` turns them into a cookie header and a CSRF token. The two request
 * functions share `get`, which follows redirects through hooks and asks its caller for fresh
 * headers at every hop, so that credentials go only to addresses that pass the LinkedIn checks.
 * The API request reports failures inside its JSON, whereas the download returns a failed request
 * as error text.
 */
#include "linkedin_http.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <thread>

#include <fmt/format.h>

#include "../lib/toolkit/http_client.hpp"
#include "../lib/toolkit/url.hpp"
#include "linkedin_main_thread.hpp"
#include "linkedin_text.hpp"
#include "linkedin_window.hpp"

namespace pylo::shell {
namespace {

using toolkit::Json;

constexpr std::chrono::seconds kConnectTimeout{30};
constexpr std::chrono::seconds kStallLimit{60};  // an answer that sends nothing for this long has failed

// A `status` of 0 means that no response head arrived. With `body_error` set, `status` and
// `content_type` are still valid but `body` is empty.
struct Answer {
  long status = 0;
  std::optional<std::string> content_type;
  std::vector<std::uint8_t> body;
  std::optional<std::string> body_error;  // the answer came, but its body could not be read
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Header names are compared without regard to case, and when the header occurs more than once the
// last value wins.
std::optional<std::string> content_type_of(const toolkit::HttpHeaders& headers) {
  std::optional<std::string> found;
  for (const auto& [name, value] : headers) {
    std::string lowered = name;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered == "content-type") found = value;
  }
  return found;
}

// GET `url`; `headers_for` decides the headers of every hop, redirects included, from that hop's
// address. Error: the text of a request that could not be sent.
std::expected<Answer, std::string> get(const LinkedinSite& site, const std::string& url,
                                       const std::function<toolkit::HttpHeaders(const toolkit::Url&)>& headers_for,
                                       bool read_error_body, const std::atomic<bool>* stop) {
  auto parsed = toolkit::parse_url(url);
  if (!parsed) return std::unexpected(parsed.error());
  toolkit::HttpRequest request;
  request.url = std::move(*parsed);
  request.connect_timeout = kConnectTimeout;
  request.stall_limit = kStallLimit;
  if (site.extra_ca_file) request.extra_ca_pem = read_file(*site.extra_ca_file);

  Answer answer;
  toolkit::HttpHooks hooks;
  // Replaces the whole header list at each hop instead of adding to it, so a cookie set for one
  // address is not carried along to the next.
  hooks.on_hop = [&](toolkit::HttpRequest& hop) -> std::expected<void, std::string> {
    hop.headers = headers_for(hop.url);
    return {};
  };
  // Declines the body of an error status unless the caller wants it: the API call also reads error
  // answers, while the download needs only their status.
  hooks.on_head = [&](const toolkit::HttpResponseHead& head) {
    answer.status = head.status;
    answer.content_type = content_type_of(head.headers);
    return head.status < 400 || read_error_body;
  };
  hooks.on_body = [&](std::span<const std::uint8_t> piece) {
    answer.body.insert(answer.body.end(), piece.begin(), piece.end());
    return true;
  };
  // Set when the program exits: a request still running is given up.
  hooks.cancelled = [stop] { return stop != nullptr && stop->load(); };
  auto sent = toolkit::http_send(std::move(request), hooks);
  if (sent) return answer;
  const auto& failure = sent.error();
  std::string message = failure.kind == toolkit::HttpFailure::Kind::TooManyRedirects
                            ? "Number of redirects hit maximum amount"
                        : failure.kind == toolkit::HttpFailure::Kind::Cancelled ? "the program is exiting"
                                                                                : failure.detail;
  // Without a status nothing was answered, so the request itself failed. Otherwise the head is
  // kept and the partial body is dropped, so that a cut-off answer cannot pass for a complete one.
  if (answer.status == 0) return std::unexpected(message);
  answer.body.clear();
  answer.body_error = message;
  return answer;
}

}  // namespace

// Builds the credentials from all cookies, but returns none unless `li_at` is among them. For
// example, `li_at=abc` and `JSESSIONID="ajax:1"` give the header `li_at=abc; JSESSIONID="ajax:1"`
// and the token `ajax:1`: the quotes stay in the header and are stripped only from the token.
// Without JSESSIONID the token is empty.
std::optional<LinkedinCredentials> credentials_from_cookies(const std::vector<toolkit::Cookie>& cookies) {
  LinkedinCredentials credentials;
  bool signed_in = false;
  for (const auto& cookie : cookies) {
    if (!credentials.cookie_header.empty()) credentials.cookie_header += "; ";
    credentials.cookie_header += cookie.name + "=" + cookie.value;
    if (cookie.name == "JSESSIONID") {
      std::string_view value = cookie.value;
      while (!value.empty() && value.front() == '"') value.remove_prefix(1);
      while (!value.empty() && value.back() == '"') value.remove_suffix(1);
      credentials.csrf_token = std::string(value);
    }
    if (cookie.name == "li_at") signed_in = true;
  }
  if (!signed_in) return std::nullopt;
  return credentials;
}

// Has three outcomes: an error when the window or the main thread fails, an empty optional when no
// read showed a session, or the credentials. It sleeps and waits for the main thread, so it must
// be called from another thread.
std::expected<std::optional<LinkedinCredentials>, std::string> linkedin_credentials(toolkit::AppHandle& app,
                                                                                    const LinkedinSite& site,
                                                                                    CredentialPolling polling) {
  if (auto window = ensure_linkedin_window(app, site, false, std::nullopt); !window)
    return std::unexpected(window.error());
  using Read = std::expected<std::vector<toolkit::Cookie>, std::string>;
  for (int attempt = 1; attempt <= polling.attempts; ++attempt) {
    auto read = wait_on_main<Read>(app, [origin = site.origin](toolkit::AppHandle& a, std::function<void(Read)> done) {
      a.webviews().cookies_for_url(kLinkedinLabel, origin, std::move(done));
    });
    // A main thread that no longer answers will not answer the next read either.
    if (!read) return std::unexpected(read.error());
    // A failed read (the window was closed meanwhile, ...) counts as a read without cookies.
    if (*read)
      if (auto credentials = credentials_from_cookies(**read)) return credentials;
    // Pauses only between reads: three attempts mean three reads and two pauses.
    if (attempt < polling.attempts) std::this_thread::sleep_for(polling.pause);
  }
  return std::optional<LinkedinCredentials>();
}

// Answers with a JSON object in every case, and a request that got no response has status 0 and
// code "network". A `path` such as `/voyager/api/me` is appended to the site's origin, while one
// starting with "http" is used as it is.
Json linkedin_voyager_get(const LinkedinSite& site, const std::string& path, const LinkedinCredentials& credentials,
                          const std::atomic<bool>* stop) {
  std::string url = path.starts_with("http") ? path : site.origin + path;
  auto headers_for = [&](const toolkit::Url& hop) {
    toolkit::HttpHeaders headers{{"accept", "application/vnd.linkedin.normalized+json+2.1"}};
    // Checked for each hop, so a redirect that leaves LinkedIn gets neither the cookies nor the
    // token.
    if (is_linkedin_address(site, hop.to_string())) {
      headers.emplace_back("cookie", credentials.cookie_header);
      headers.emplace_back("csrf-token", credentials.csrf_token);
    }
    headers.emplace_back("x-restli-protocol-version", "2.0.0");
    headers.emplace_back("x-li-lang", "en_US");
    headers.emplace_back("user-agent", LINKEDIN_USER_AGENT);
    return headers;
  };
  auto answer = get(site, url, headers_for, true, stop);
  if (!answer) return Json{{"ok", false}, {"status", 0}, {"code", "network"}, {"message", answer.error()}};
  // A body that could not be read counts as empty, so the answer keeps its status and has a null
  // `body`.
  std::string text = answer->body_error ? std::string() : decode_body(answer->body, answer->content_type);
  // With exceptions turned off, invalid JSON gives a discarded value, which is replaced by null
  // below; the start of the raw text is still returned in `text`.
  Json body = text.empty() ? Json(nullptr) : Json::parse(text, nullptr, false);
  if (body.is_discarded()) body = nullptr;
  return Json{{"ok", answer->status < 400},
              {"status", answer->status},
              {"body", std::move(body)},
              {"text", first_chars(text, 400)}};
}

// Returns the image as base64 together with its content type. A 404 gives `{"ok": false, "status":
// 404}`, whereas a 200 whose body broke off gives the error text.
std::expected<Json, std::string> linkedin_download_get(const LinkedinSite& site, const std::string& url,
                                                       const std::string& cookie_header,
                                                       const std::atomic<bool>* stop) {
  auto headers_for = [&](const toolkit::Url& hop) {
    toolkit::HttpHeaders headers;
    // Uses the check for image addresses, not the one of the API request; a hop that fails it is
    // still requested, but without the cookie.
    if (is_linkedin_image_address(site, hop.to_string())) headers.emplace_back("cookie", cookie_header);
    headers.emplace_back("user-agent", LINKEDIN_USER_AGENT);
    return headers;
  };
  auto answer = get(site, url, headers_for, false, stop);
  if (!answer) return std::unexpected(answer.error());
  // Comes before the body check because the body of an error status was declined and its absence
  // does not matter.
  if (answer->status >= 400) return Json{{"ok", false}, {"status", answer->status}};
  if (answer->body_error) return std::unexpected(*answer->body_error);
  return Json{{"ok", true},
              {"status", answer->status},
              {"contentType", image_content_type(answer->content_type)},
              {"base64", base64_encode(answer->body)}};
}

}  // namespace pylo::shell
