/*
 * Sends HTTP requests with curl and follows redirects itself, one transfer per hop, so that the
 * caller's hooks see each address before it is contacted. http_send() sets up a Hop for each
 * round; on_header() fills in the head and decides whether the answer is a followed redirect, and
 * on_body() drops or forwards the data accordingly. After a redirect, adjust_for_redirect()
 * rewrites the request for the next round. Cookies live in a curl share handle owned by
 * HttpCookieJar, which lets concurrent requests use the same set.
 */
#include "http_client.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

namespace pylo::toolkit {

namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const {
    curl_easy_setopt(curl, CURLOPT_COOKIEJAR, nullptr);  // a jar is flushed after every hop already
    curl_easy_cleanup(curl);
  }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, EasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// 300 and 304 are left out, so they reach the caller as ordinary answers.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Global initialisation must happen once before the first handle, whichever thread comes first.
// The result is null when curl cannot create a handle, so callers test it.
CurlEasy new_easy() {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return CurlEasy(curl_easy_init());
}

// What one hop's callbacks collect.
struct Hop {
  Hop(const HttpHooks& h, bool follow_redirects, std::string address)
      : hooks(h), follow(follow_redirects), url(std::move(address)) {}
  // A reference: the hooks must outlive the transfer, which holds because a Hop lives for one
  // round of http_send().
  const HttpHooks& hooks;
  bool follow;  // whether a redirect answer would be followed
  std::string url;
  HttpResponseHead head;
  std::optional<std::string> location;
  bool redirect = false;   // this hop's answer is a redirect we follow: its body is dropped
  bool skip_body = false;  // the caller wants no body
};

// Curl calls this once per header line. Returning anything but the full byte count would abort the
// transfer, so lines that are ignored return it too.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A status line starts a new answer, so what an interim answer before it left behind is
  // discarded.
  if (line.starts_with("HTTP/")) {
    hop.head = HttpResponseHead{};
    hop.location.reset();
    auto sp = line.find(' ');
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    // For "HTTP/1.1 404 Not Found" the rest is "404 Not Found": three digits build 404, and the
    // text starts at index 4. An answer without a reason phrase leaves the text empty.
    for (std::size_t i = 0; i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
      hop.head.status = hop.head.status * 10 + (rest[i] - '0');
    if (rest.size() > 4) hop.head.status_text = std::string(rest.substr(4));
    return size * count;
  }
  if (line.empty()) {
    if (hop.head.status >= 100 && hop.head.status < 200) return size * count;  // interim; the real one follows
    // The empty line ends the headers, so status and Location are both known by now. A 302 without
    // a Location is no redirect here and goes to the caller with its body.
    hop.redirect = hop.follow && is_redirect(hop.head.status) && hop.location.has_value();
    if (!hop.redirect) {
      hop.head.url = hop.url;
      if (hop.hooks.on_head && !hop.hooks.on_head(hop.head)) hop.skip_body = true;
    }
    return size * count;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  std::string name(line.substr(0, colon));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (lower(name) == "location") hop.location = std::string(value);
  hop.head.headers.emplace_back(std::move(name), std::string(value));
  return size * count;
}

// A return value other than n makes curl stop with CURLE_WRITE_ERROR. http_send() accepts that
// error when skip_body is set; a body hook that returns false ends in a Send failure.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t n = size * count;
  if (hop.redirect) return n;
  if (hop.skip_body) return 0;  // ends the transfer; not a failure
  if (!hop.hooks.on_body) return n;
  return hop.hooks.on_body({reinterpret_cast<const std::uint8_t*>(data), n}) ? n : 0;
}

// Curl calls this repeatedly, even while no data moves, so a cancellation also takes effect on a
// silent connection. A nonzero result aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& hooks = static_cast<Hop*>(user)->hooks;
  return hooks.cancelled && hooks.cancelled() ? 1 : 0;
}

void set_method_and_body(CURL* curl, const HttpRequest& request) {
  if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    // CUSTOMREQUEST changes only the method word: a PUT with a body is sent as curl's POST under
    // another name, and a DELETE without one as its GET.
    if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.body || request.method == "POST") {
      static const std::uint8_t kEmpty = 0;
      // Curl keeps this pointer without copying the data, so the request must stay unchanged until
      // the transfer ends. An empty body still needs a non-null pointer, since with null curl
      // would ask its read callback for the data.
      const std::uint8_t* data = request.body && !request.body->empty() ? request.body->data() : &kEmpty;
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body ? request.body->size() : 0));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
    }
  }
  // curl would otherwise turn a GET with a body into a POST.
  if (request.body && request.method == "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
}

// The next hop's request after a redirect, as browsers make it.
void adjust_for_redirect(HttpRequest& request, long status, Url next) {
  // A 303 turns every method but HEAD into GET, while 301 and 302 do so only for POST: a PUT
  // answered with 302 is repeated as PUT with its body. 307 and 308 change nothing.
  bool to_get = status == 303 ? request.method != "HEAD" : (status == 301 || status == 302) && request.method == "POST";
  if (to_get) {
    request.method = "GET";
    request.body.reset();
    std::erase_if(request.headers, [](const auto& h) {
      auto n = lower(h.first);
      return n == "content-type" || n == "content-encoding" || n == "content-language" || n == "content-location";
    });
  }
  // Credentials meant for one origin are not passed on to another. The comparison needs the old
  // address, so it comes before the assignment below.
  if (next.origin() != request.url.origin())
    std::erase_if(request.headers, [](const auto& h) { return lower(h.first) == "authorization"; });
  request.url = std::move(next);
}

}  // namespace

// One curl share handle for cookies, so that every request sees the cookies of the others; the
// jar file is loaded once.
struct HttpCookieJar::Shared {
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // Curl names the kind of data it wants locked, and each kind has its own mutex.
    static_cast<Shared*>(self)->mutexes[data % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Shared*>(self)->mutexes[data % kLocks].unlock();
  }

  static constexpr int kLocks = CURL_LOCK_DATA_LAST;
  std::filesystem::path file;
  CURLSH* share = nullptr;
  std::mutex mutexes[kLocks];
};

HttpCookieJar::HttpCookieJar(std::filesystem::path file) : shared_(std::make_unique<Shared>()) {
  shared_->file = std::move(file);
  const auto& jar = shared_->file;
  std::error_code ec;
  std::filesystem::create_directories(jar.parent_path(), ec);
  ::chmod(jar.parent_path().c_str(), 0700);
  // Created owner-only before curl first writes it: the jar holds session cookies.
  int fd = ::open(jar.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
  // Curl passes this pointer back to the lock functions. Shared sits on the heap, so its address
  // stays the same for as long as the share exists.
  curl_share_setopt(share, CURLSHOPT_USERDATA, shared_.get());
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  shared_->share = share;
  if (auto loader = new_easy()) {
    curl_easy_setopt(loader.get(), CURLOPT_SHARE, share);
    curl_easy_setopt(loader.get(), CURLOPT_COOKIEFILE, jar.c_str());
    // COOKIEFILE only names the file; RELOAD reads it right away. The cookies land in the share,
    // so they outlast this temporary handle.
    curl_easy_setopt(loader.get(), CURLOPT_COOKIELIST, "RELOAD");
  }
}

// Transfers that use the share must have ended by now, as curl refuses to free one still in use.
HttpCookieJar::~HttpCookieJar() { curl_share_cleanup(shared_->share); }

std::expected<HttpResponseHead, HttpFailure> http_send(HttpRequest request, const HttpHooks& hooks) {
  using Kind = HttpFailure::Kind;
  // One handle serves all the hops, so a redirect to the same server can reuse the open
  // connection.
  CurlEasy easy = new_easy();
  if (!easy)
    return std::unexpected(HttpFailure{Kind::Send, request.url.without_fragment(), "cannot create an HTTP transfer"});
  CURL* curl = easy.get();
  HttpCookieJar::Shared* jar = request.cookies ? &request.cookies->shared() : nullptr;
  char error_buffer[CURL_ERROR_SIZE];
  unsigned redirects = 0;

  while (true) {
    // Asked before the first request and again before each redirect target; a refusal ends the
    // whole request.
    if (hooks.on_hop)
      if (auto allowed = hooks.on_hop(request); !allowed)
        return std::unexpected(HttpFailure{Kind::HopRefused, request.url.without_fragment(), allowed.error()});
    // Clears the options but keeps open connections. The pointers to the previous round's Hop go
    // with them, so everything below is set afresh for each hop.
    curl_easy_reset(curl);
    error_buffer[0] = '\0';
    // With max_redirections at 0 a redirect is not followed but returned to the caller as the
    // final answer, body included.
    Hop hop(hooks, request.max_redirections > 0, request.url.without_fragment());
    // A name with nothing after the colon removes curl's own header, here the "Expect:
    // 100-continue" it may add to larger uploads.
    CurlList headers(curl_slist_append(nullptr, "Expect:"));
    // Curl takes "Name:" as an order to leave the header out; "Name;" is its way of sending one
    // with an empty value.
    for (const auto& [name, value] : request.headers)
      headers.reset(curl_slist_append(headers.release(), (value.empty() ? name + ";" : name + ": " + value).c_str()));
    // The certificates are not copied, so they must live through the transfer; the request
    // outlives it.
    curl_blob ca{request.extra_ca_pem.data(), request.extra_ca_pem.size(), CURL_BLOB_NOCOPY};

    curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Curl's own redirects stay off, since they would bypass on_hop and the rewriting of the
    // request.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // A proxy's answer to CONNECT is not the server's: the header callback sees only the latter.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
    if (jar != nullptr) {
      curl_easy_setopt(curl, CURLOPT_SHARE, jar->share);
      curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
      curl_easy_setopt(curl, CURLOPT_COOKIEJAR, jar->file.c_str());
    }
    if (request.connect_timeout)
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout->count()));
    if (request.stall_limit) {
      // Gives up when the transfer stays below one byte per second for the limit, which curl takes
      // in seconds. A slow but moving download has no overall time limit.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_limit->count()));
    }
    if (!request.extra_ca_pem.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    set_method_and_body(curl, request);

    CURLcode rc = curl_easy_perform(curl);
    // The handle outlives this round's header list, so it must let go of the list before it is
    // freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    // Written now rather than at clean-up, so the jar is current before the caller hears the end.
    if (jar != nullptr) curl_easy_setopt(curl, CURLOPT_COOKIELIST, "FLUSH");

    // Tested before the result code, because a transfer aborted by on_progress() would otherwise
    // be reported as a Send failure. A cancellation that comes just after a complete answer counts
    // as well.
    if (hooks.cancelled && hooks.cancelled()) return std::unexpected(HttpFailure{Kind::Cancelled, hop.url, {}});
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && hop.skip_body)) {
      std::string detail = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
      return std::unexpected(HttpFailure{Kind::Send, hop.url, std::move(detail)});
    }
    if (!hop.redirect) {
      hop.head.url = hop.url;
      return std::move(hop.head);
    }
    // With a limit of 2, two redirects are followed and the third raises the count to 3 and fails.
    if (++redirects > request.max_redirections)
      return std::unexpected(HttpFailure{Kind::TooManyRedirects, hop.url, {}});
    // Location may be relative, so it is resolved against the address of this hop and not the
    // first one.
    auto next = resolve_url(request.url, *hop.location);
    if (!next) return std::unexpected(HttpFailure{Kind::HopRefused, *hop.location, next.error()});
    if (next->scheme != "http" && next->scheme != "https")
      return std::unexpected(HttpFailure{Kind::HopRefused, next->without_fragment(), "not an http(s) address"});
    adjust_for_redirect(request, hop.head.status, std::move(*next));
  }
}

}  // namespace pylo::toolkit
