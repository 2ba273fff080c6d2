#include "linkedin_http.hpp"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "../lib/toolkit/url.hpp"
#include "linkedin_main_thread.hpp"
#include "linkedin_text.hpp"
#include "linkedin_window.hpp"

namespace pylo::shell {
namespace {

using toolkit::Json;

constexpr int kMaxRedirects = 20;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;  // an answer that sends nothing for this long has failed

struct Answer {
  long status = 0;
  std::optional<std::string> content_type;
  std::vector<std::uint8_t> body;
  std::optional<std::string> body_error;  // the answer came, but its body could not be read
};

struct Hop {
  long status = 0;
  std::optional<std::string> content_type;
  std::vector<std::uint8_t> body;
  bool keep_error_body = true;
};

std::string trim_header(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() &&
         (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  return std::string(value);
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (after 1xx) starts a new header block; the body callback needs the status.
    auto space = line.find(' ');
    hop->status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    hop->content_type.reset();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "content-type") hop->content_type = trim_header(line.substr(colon + 1));
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  if (hop->status == 0) return size * count;
  if (hop->status >= 400 && !hop->keep_error_body) return 0;  // not read: ends the transfer
  hop->body.insert(hop->body.end(), data, data + size * count);
  return size * count;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// libcurl asks about once a second even while nothing arrives; a non-zero answer ends the transfer.
int on_progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return stop != nullptr && *static_cast<const std::atomic<bool>*>(stop) ? 1 : 0;
}

// GET `url`, following redirects by hand so that `headers_for` decides the headers of every hop
// from that hop's address. Error: the text of a request that could not be sent.
std::expected<Answer, std::string> get(const LinkedinSite& site, std::string url,
                                       const std::function<std::vector<std::string>(const std::string&)>& headers_for,
                                       bool read_error_body, const std::atomic<bool>* stop) {
  std::string extra_ca = site.extra_ca_file ? read_file(*site.extra_ca_file) : std::string();
  for (int hops = 0;; ++hops) {
    if (hops > kMaxRedirects) return std::unexpected(std::string(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)));
    if (auto parsed = toolkit::parse_url(url); !parsed) return std::unexpected(parsed.error());

    CURL* curl = curl_easy_init();
    if (curl == nullptr) return std::unexpected(std::string("the HTTP client could not be created"));
    Hop hop;
    hop.keep_error_body = read_error_body;
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& header : headers_for(url)) headers = curl_slist_append(headers, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
    curl_blob ca{extra_ca.data(), extra_ca.size(), CURL_BLOB_NOCOPY};
    if (!extra_ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);

    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    std::string next = location != nullptr ? location : "";
    std::string message = error[0] != 0 ? error : curl_easy_strerror(rc);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    bool skipped_body = rc == CURLE_WRITE_ERROR && status >= 400 && !read_error_body;
    if (rc != CURLE_OK && !skipped_body) {
      if (status == 0) return std::unexpected(message);
      Answer failed{status, hop.content_type, {}, message};
      return failed;
    }
    if (is_redirect(status) && !next.empty()) {
      url = std::move(next);
      continue;
    }
    return Answer{status, std::move(hop.content_type), std::move(hop.body), std::nullopt};
  }
}

}  // namespace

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

std::expected<std::optional<LinkedinCredentials>, std::string> linkedin_credentials(toolkit::AppHandle& app,
                                                                                    const LinkedinSite& site,
                                                                                    CredentialPolling polling) {
  if (auto window = ensure_linkedin_window(app, false, std::nullopt); !window) return std::unexpected(window.error());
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
    if (attempt < polling.attempts) std::this_thread::sleep_for(polling.pause);
  }
  return std::optional<LinkedinCredentials>();
}

Json linkedin_voyager_get(const LinkedinSite& site, const std::string& path, const LinkedinCredentials& credentials,
                          const std::atomic<bool>* stop) {
  std::string url = path.starts_with("http") ? path : site.origin + path;
  auto headers_for = [&](const std::string& hop) {
    bool session = is_linkedin_address(site, hop);
    std::vector<std::string> headers{"accept: application/vnd.linkedin.normalized+json+2.1"};
    if (session) {
      headers.push_back(credentials.cookie_header.empty() ? "cookie;" : "cookie: " + credentials.cookie_header);
      headers.push_back(credentials.csrf_token.empty() ? "csrf-token;" : "csrf-token: " + credentials.csrf_token);
    }
    headers.push_back("x-restli-protocol-version: 2.0.0");
    headers.push_back("x-li-lang: en_US");
    headers.push_back("user-agent: " + std::string(LINKEDIN_USER_AGENT));
    return headers;
  };
  auto answer = get(site, url, headers_for, true, stop);
  if (!answer) return Json{{"ok", false}, {"status", 0}, {"code", "network"}, {"message", answer.error()}};
  std::string text = answer->body_error ? std::string() : decode_body(answer->body, answer->content_type);
  Json body = text.empty() ? Json(nullptr) : Json::parse(text, nullptr, false);
  if (body.is_discarded()) body = nullptr;
  return Json{{"ok", answer->status < 400},
              {"status", answer->status},
              {"body", std::move(body)},
              {"text", first_chars(text, 400)}};
}

std::expected<Json, std::string> linkedin_download_get(const LinkedinSite& site, const std::string& url,
                                                       const std::string& cookie_header,
                                                       const std::atomic<bool>* stop) {
  auto headers_for = [&](const std::string& hop) {
    std::vector<std::string> headers;
    if (is_linkedin_image_address(site, hop))
      headers.push_back(cookie_header.empty() ? "cookie;" : "cookie: " + cookie_header);
    headers.push_back("user-agent: " + std::string(LINKEDIN_USER_AGENT));
    return headers;
  };
  auto answer = get(site, url, headers_for, false, stop);
  if (!answer) return std::unexpected(answer.error());
  if (answer->status >= 400) return Json{{"ok", false}, {"status", answer->status}};
  if (answer->body_error) return std::unexpected(*answer->body_error);
  return Json{{"ok", true},
              {"status", answer->status},
              {"contentType", image_content_type(answer->content_type)},
              {"base64", base64_encode(answer->body)}};
}

}  // namespace pylo::shell
