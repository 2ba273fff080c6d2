#pragma once
// The one HTTP client (libcurl) of the program: a request follows its redirects hop by hop, by
// hand, so that the caller checks every hop's address and chooses its headers before anything
// is sent there. The HTTP facility and the shell's LinkedIn requests both send through it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "url.hpp"

namespace pylo::toolkit {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A cookie jar file shared by every request given it: what one answer sets, the next one sends.
// The file is created owner-only in a private directory and written after every hop.
class HttpCookieJar {
 public:
  explicit HttpCookieJar(std::filesystem::path file);
  ~HttpCookieJar();
  HttpCookieJar(const HttpCookieJar&) = delete;
  HttpCookieJar& operator=(const HttpCookieJar&) = delete;

  struct Shared;
  Shared& shared() { return *shared_; }

 private:
  std::unique_ptr<Shared> shared_;
};

struct HttpRequest {
  std::string method = "GET";
  Url url;
  HttpHeaders headers;  // sent in this order; an empty value is sent as an empty header
  std::optional<std::vector<std::uint8_t>> body;
  unsigned max_redirections = 20;  // 0: a redirect answer is the response
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::seconds> stall_limit;  // an answer silent for this long has failed
  std::string extra_ca_pem;                         // a certificate trusted besides the system's
  std::shared_ptr<HttpCookieJar> cookies;
};

struct HttpResponseHead {
  long status = 0;
  std::string status_text;
  std::string url;  // the final address, without fragment
  HttpHeaders headers;
};

struct HttpFailure {
  enum class Kind {
    Send,              // no answer, or its body broke off
    TooManyRedirects,  // more than `max_redirections`
    HopRefused,        // the caller (or the scheme) refused a redirect's address
    Cancelled,         // `cancelled` said so
  };
  Kind kind = Kind::Send;
  std::string url;     // the hop's address
  std::string detail;  // libcurl's text, or why the hop was refused
};

// What the caller decides while a request runs. Every member may be left empty.
struct HttpHooks {
  // Before each hop, with the hop's request (for a redirect: its address resolved, the method
  // and headers already adjusted as browsers do). May set the headers, or refuse with a text.
  std::function<std::expected<void, std::string>(HttpRequest& hop)> on_hop;
  // The final answer's head, before its body. False: the body is not read and the request ends.
  std::function<bool(const HttpResponseHead&)> on_head;
  // Each piece of the final answer's body. False stops the transfer (a failure of kind Send).
  std::function<bool(std::span<const std::uint8_t>)> on_body;
  // Polled while the transfer runs; true ends it as Cancelled.
  std::function<bool()> cancelled;
};

// Sends the request on the calling thread, following redirects, and answers the final head
// once the body has been handed to `on_body`.
std::expected<HttpResponseHead, HttpFailure> http_send(HttpRequest request, const HttpHooks& hooks);

}  // namespace pylo::toolkit
