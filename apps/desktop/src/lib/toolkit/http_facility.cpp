#include "http_facility.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

#include "facility_commands.hpp"
#include "json_number.hpp"
#include "url.hpp"

namespace pylo::toolkit {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kCancelled = "Request cancelled";

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Framing and routing headers are curl's to write: a page setting them could split or redirect
// the request.
bool reserved_header(std::string_view lowered) {
  for (std::string_view name : {"host", "content-length", "transfer-encoding", "connection", "expect", "keep-alive",
                                "te", "trailer", "upgrade"})
    if (lowered == name) return true;
  return false;
}

}  // namespace

// One curl share handle for cookies, so that every request sees the cookies of the others; the
// jar file is loaded once and written after every transfer.
struct CookieStore {
  explicit CookieStore(std::filesystem::path jar_path) : jar(std::move(jar_path)) {
    std::error_code ec;
    std::filesystem::create_directories(jar.parent_path(), ec);
    ::chmod(jar.parent_path().c_str(), 0700);
    // Created owner-only before curl first writes it: the jar holds session cookies.
    int fd = ::open(jar.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      ::close(fd);
    }
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CookieStore::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CookieStore::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    if (CURL* loader = curl_easy_init()) {
      curl_easy_setopt(loader, CURLOPT_SHARE, share);
      curl_easy_setopt(loader, CURLOPT_COOKIEFILE, jar.c_str());
      curl_easy_setopt(loader, CURLOPT_COOKIELIST, "RELOAD");
      curl_easy_cleanup(loader);
    }
  }
  ~CookieStore() { curl_share_cleanup(share); }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CookieStore*>(self)->mutexes[data % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieStore*>(self)->mutexes[data % kLocks].unlock();
  }

  static constexpr int kLocks = CURL_LOCK_DATA_LAST;
  std::filesystem::path jar;
  CURLSH* share = nullptr;
  std::mutex mutexes[kLocks];
};

struct HttpRequest {
  std::string method;
  Url url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<Bytes> body;
  unsigned max_redirections = HttpFacility::kDefaultMaxRedirections;
  std::optional<long> connect_timeout_ms;
};

struct ResponseHead {
  long status = 0;
  std::string status_text;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Shared by the facility's table, the transfer's thread and the waiting readers.
struct HttpTransfer {
  HttpRequest request;
  AddressScope scope;

  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  std::optional<ResponseHead> head;  // set once the final response's headers are in
  std::deque<Bytes> pieces;
  std::size_t buffered = 0;
  bool ended = false;
  std::optional<std::string> error;
  Clock::time_point last_touched = Clock::now();

  bool finished_locked() const { return ended || error.has_value() || cancelled; }
  void fail(std::string text) {
    {
      std::lock_guard lock(mutex);
      if (!error && !ended) error = std::move(text);
    }
    changed.notify_all();
  }
  void cancel() {
    {
      std::lock_guard lock(mutex);
      cancelled = true;
    }
    changed.notify_all();
  }
};

namespace {

// What one hop's callbacks collect.
struct Hop {
  Hop(HttpTransfer* t, bool follow_redirects) : transfer(t), follow(follow_redirects) {}
  HttpTransfer* transfer;
  bool follow;  // whether a redirect answer would be followed
  long status = 0;
  std::string status_text;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> location;
  bool redirect = false;  // this hop's answer is a redirect we follow: its body is dropped
  std::string idle_error;
};

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    hop.headers.clear();
    hop.location.reset();
    hop.status_text.clear();
    auto sp = line.find(' ');
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    hop.status = 0;
    for (std::size_t i = 0; i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
      hop.status = hop.status * 10 + (rest[i] - '0');
    if (rest.size() > 4) hop.status_text = std::string(rest.substr(4));
    return size * count;
  }
  if (line.empty()) {
    if (hop.status >= 100 && hop.status < 200) return size * count;  // an interim answer; the real one follows
    hop.redirect = hop.follow && is_redirect(hop.status) && hop.location.has_value();
    if (!hop.redirect) {
      std::string final_url = hop.transfer->request.url.without_fragment();
      {
        std::lock_guard lock(hop.transfer->mutex);
        hop.transfer->head = ResponseHead{hop.status, hop.status_text, final_url, hop.headers};
      }
      hop.transfer->changed.notify_all();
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
  hop.headers.emplace_back(std::move(name), std::string(value));
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t n = size * count;
  if (hop.redirect) return n;
  HttpTransfer& t = *hop.transfer;
  std::unique_lock lock(t.mutex);
  // Back-pressure: wait for the reader; a reader gone for good releases the connection.
  while (t.buffered >= HttpFacility::kMaxBuffered && !t.cancelled) {
    if (t.changed.wait_until(lock, t.last_touched + HttpFacility::kIdleLimit) == std::cv_status::timeout &&
        Clock::now() >= t.last_touched + HttpFacility::kIdleLimit) {
      hop.idle_error = fmt::format("response body not read for {} s", HttpFacility::kIdleLimit.count());
      return 0;
    }
  }
  if (t.cancelled) return 0;
  t.pieces.emplace_back(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
  t.buffered += n;
  lock.unlock();
  t.changed.notify_all();
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Hop*>(user)->transfer;
  std::lock_guard lock(t.mutex);
  return t.cancelled ? 1 : 0;
}

void run_transfer(const std::shared_ptr<HttpTransfer>& transfer, const std::shared_ptr<CookieStore>& cookies) {
  HttpTransfer& t = *transfer;
  HttpRequest& request = t.request;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return t.fail("cannot create an HTTP transfer");
  char error_buffer[CURL_ERROR_SIZE];
  unsigned redirects = 0;

  while (true) {
    curl_easy_reset(curl);
    error_buffer[0] = '\0';
    const std::string address = request.url.without_fragment();
    Hop hop(&t, request.max_redirections > 0);
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : request.headers)
      headers = curl_slist_append(headers, (value.empty() ? name + ";" : name + ": " + value).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_SHARE, cookies->share);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_COOKIEJAR, cookies->jar.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
    if (request.connect_timeout_ms) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, *request.connect_timeout_ms);

    if (request.method == "GET") {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
      if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      if (request.body || request.method == "POST") {
        static const std::uint8_t kEmpty = 0;
        const std::uint8_t* data = request.body && !request.body->empty() ? request.body->data() : &kEmpty;
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body ? request.body->size() : 0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
      }
    }
    if (request.body && request.method == "GET") {
      // curl would otherwise turn a GET with a body into a POST.
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    }

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    // Written now rather than at clean-up, so the jar is current before the caller hears the end.
    curl_easy_setopt(curl, CURLOPT_COOKIELIST, "FLUSH");

    bool cancelled;
    {
      std::lock_guard lock(t.mutex);
      cancelled = t.cancelled;
    }
    if (cancelled) break;
    if (rc != CURLE_OK) {
      std::string detail = !hop.idle_error.empty()   ? hop.idle_error
                           : error_buffer[0] != '\0' ? std::string(error_buffer)
                                                     : std::string(curl_easy_strerror(rc));
      t.fail(fmt::format("error sending request for url ({}): {}", address, detail));
      break;
    }
    if (!hop.redirect) {
      {
        std::lock_guard lock(t.mutex);
        t.ended = true;
      }
      t.changed.notify_all();
      break;
    }

    if (++redirects > request.max_redirections) {
      t.fail(fmt::format("too many redirects (more than {}) for url ({})", request.max_redirections, address));
      break;
    }
    auto next = resolve_url(request.url, *hop.location);
    if (!next || (next->scheme != "http" && next->scheme != "https") || !t.scope.admits(*next)) {
      t.fail(
          fmt::format("url not allowed on the configured scope: {}", next ? next->without_fragment() : *hop.location));
      break;
    }
    bool to_get = hop.status == 303 ? request.method != "HEAD"
                                    : (hop.status == 301 || hop.status == 302) && request.method == "POST";
    if (to_get) {
      request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers, [](const auto& h) {
        auto n = lower(h.first);
        return n == "content-type" || n == "content-encoding" || n == "content-language" || n == "content-location";
      });
    }
    if (next->origin() != request.url.origin())
      std::erase_if(request.headers, [](const auto& h) { return lower(h.first) == "authorization"; });
    request.url = std::move(*next);
  }
  curl_easy_setopt(curl, CURLOPT_COOKIEJAR, nullptr);  // flushed already
  curl_easy_cleanup(curl);
}

std::expected<std::uint32_t, std::string> read_rid(const Json& args) {
  auto it = args.find("rid");
  auto rid = it == args.end() ? std::nullopt : whole_number(*it, UINT32_MAX);
  if (!rid) return std::unexpected(std::string("invalid argument `rid`: expected a resource id"));
  return static_cast<std::uint32_t>(*rid);
}

std::expected<HttpRequest, std::string> read_client_config(const Json& args) {
  auto bad = [](std::string_view what) {
    return std::unexpected(fmt::format("invalid argument `clientConfig`: {}", what));
  };
  auto it = args.find("clientConfig");
  if (it == args.end() || !it->is_object()) return bad("expected an object");
  const Json& config = *it;
  auto field = [&](const char* key) -> const Json* {
    auto f = config.find(key);
    return f == config.end() || f->is_null() ? nullptr : &*f;
  };

  HttpRequest request;
  const Json* method = field("method");
  if (method == nullptr || !method->is_string() || !is_token(method->get<std::string>()))
    return bad("`method` must be an HTTP method");
  request.method = method->get<std::string>();
  for (const char* standard : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"})
    if (lower(request.method) == lower(standard)) request.method = standard;

  const Json* url = field("url");
  if (url == nullptr || !url->is_string()) return bad("`url` must be a string");
  auto parsed = parse_url(url->get<std::string>());
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return std::unexpected(fmt::format("url not allowed on the configured scope: {}", url->get<std::string>()));
  request.url = std::move(*parsed);

  if (const Json* headers = field("headers")) {
    if (!headers->is_array()) return bad("`headers` must be a list of name and value pairs");
    for (const auto& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return bad("`headers` must be a list of name and value pairs");
      auto name = pair[0].get<std::string>();
      auto value = pair[1].get<std::string>();
      if (!is_token(name)) return bad(fmt::format("invalid header name \"{}\"", name));
      if (value.find_first_of("\r\n", 0) != std::string::npos || value.find('\0') != std::string::npos)
        return bad(fmt::format("invalid value of header {}", name));
      if (reserved_header(lower(name))) return bad(fmt::format("header {} is set by the facility", name));
      request.headers.emplace_back(std::move(name), std::move(value));
    }
  }

  if (const Json* data = field("data")) {
    if (data->is_binary()) {
      request.body = Bytes(data->get_binary().begin(), data->get_binary().end());
    } else if (data->is_array()) {
      Bytes bytes;
      bytes.reserve(data->size());
      for (const auto& b : *data) {
        auto byte = whole_number(b, 255);
        if (!byte) return bad("`data` must be bytes");
        bytes.push_back(static_cast<std::uint8_t>(*byte));
      }
      request.body = std::move(bytes);
    } else {
      return bad("`data` must be bytes or null");
    }
  }
  if (const Json* max = field("maxRedirections")) {
    auto n = whole_number(*max);
    if (!n) return bad("`maxRedirections` must be a whole number");
    request.max_redirections = static_cast<unsigned>(std::min<std::uint64_t>(*n, 1000));
  }
  if (const Json* timeout = field("connectTimeout")) {
    if (!timeout->is_number() || timeout->get<double>() < 0) return bad("`connectTimeout` must be milliseconds");
    request.connect_timeout_ms = static_cast<long>(timeout->get<double>());
  }
  // The system's proxy settings apply to every request; a page may not choose its own proxy,
  // nor switch certificate checks off.
  if (field("proxy") != nullptr) return bad("`proxy` is not supported: the system's proxy settings apply");
  if (const Json* danger = field("danger")) {
    bool harmless = danger->is_object() && std::all_of(danger->begin(), danger->end(), [](const Json& v) {
                      return v.is_null() || (v.is_boolean() && !v.get<bool>());
                    });
    if (!harmless) return bad("certificate checks cannot be switched off");
  }
  return request;
}

}  // namespace

HttpFacility::HttpFacility(Runtime& runtime, std::filesystem::path cookie_jar)
    : runtime_(runtime), cookies_(std::make_shared<CookieStore>(std::move(cookie_jar))) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpFacility::~HttpFacility() { cancel_all(); }

void HttpFacility::cancel_all() {
  std::lock_guard lock(mutex_);
  for (auto& [rid, transfer] : resources_) transfer->cancel();
}

void HttpFacility::handle(std::string_view command, const Json& args, const AddressScope& scope,
                          const ResponderPtr& responder) {
  using namespace facility;
  if (command == kHttpFetch) return fetch(args, scope, responder);
  auto rid = read_rid(args);
  if (!rid) return responder->reject(rid.error());
  if (command == kHttpFetchSend) return send(*rid, responder);
  if (command == kHttpFetchReadBody) return read_body(*rid, responder);
  if (command == kHttpFetchCancel || command == kHttpFetchCancelBody) return cancel(*rid, responder);
  responder->reject(fmt::format("command {} not found", command));
}

void HttpFacility::fetch(const Json& args, const AddressScope& scope, const ResponderPtr& responder) {
  auto request = read_client_config(args);
  if (!request) return responder->reject(request.error());
  if (!scope.admits(request->url))
    return responder->reject(
        fmt::format("url not allowed on the configured scope: {}", request->url.without_fragment()));

  auto transfer = std::make_shared<HttpTransfer>();
  transfer->request = std::move(*request);
  transfer->scope = scope;
  Rid rid;
  {
    std::lock_guard lock(mutex_);
    sweep_locked();
    rid = insert_locked(transfer);
  }
  runtime_.spawn_blocking([transfer, cookies = cookies_] { run_transfer(transfer, cookies); });
  responder->resolve(rid);
}

void HttpFacility::send(Rid rid, const ResponderPtr& responder) {
  auto transfer = find(rid);
  if (!transfer) return responder->reject(fmt::format("unknown request id {}", rid));
  // The request id stays valid while waiting, so that a cancel meanwhile still reaches the transfer.
  runtime_.spawn_blocking([this, rid, transfer, responder] {
    std::unique_lock lock(transfer->mutex);
    transfer->changed.wait(lock, [&] { return transfer->head || transfer->finished_locked(); });
    if (transfer->cancelled) return responder->reject(kCancelled);
    if (!transfer->head) {
      std::string error = *transfer->error;
      lock.unlock();
      take(rid);
      return responder->reject(error);
    }
    const ResponseHead head = *transfer->head;
    transfer->last_touched = Clock::now();
    lock.unlock();

    Json headers = Json::array();
    for (const auto& [name, value] : head.headers) headers.push_back({name, value});
    Rid body_rid;
    {
      std::lock_guard table_lock(mutex_);
      if (resources_.erase(rid) == 0) return responder->reject(kCancelled);
      body_rid = insert_locked(transfer);
    }
    responder->resolve({{"status", head.status},
                        {"statusText", head.status_text},
                        {"url", head.url},
                        {"headers", std::move(headers)},
                        {"rid", body_rid}});
  });
}

void HttpFacility::read_body(Rid rid, const ResponderPtr& responder) {
  auto transfer = find(rid);
  if (!transfer) return responder->reject(fmt::format("unknown response body id {}", rid));
  runtime_.spawn_blocking([this, rid, transfer, responder] {
    std::unique_lock lock(transfer->mutex);
    transfer->changed.wait(lock, [&] { return !transfer->pieces.empty() || transfer->finished_locked(); });
    transfer->last_touched = Clock::now();
    if (!transfer->pieces.empty()) {
      // Sized first: the body passes through here once, without regrowing, and with room for the flag.
      std::size_t size = 0, count = 0;
      for (const auto& next : transfer->pieces) {
        if (count > 0 && size + next.size() > kMaxPiece) break;
        size += next.size();
        ++count;
      }
      Bytes piece;
      piece.reserve(size + 1);
      for (; count > 0; --count) {
        auto& next = transfer->pieces.front();
        piece.insert(piece.end(), next.begin(), next.end());
        transfer->pieces.pop_front();
      }
      transfer->buffered -= piece.size();
      lock.unlock();
      transfer->changed.notify_all();
      piece.push_back(0);
      return responder->resolve(Json::binary(std::move(piece)));
    }
    std::optional<std::string> failure = transfer->cancelled ? std::optional<std::string>(kCancelled) : transfer->error;
    lock.unlock();
    take(rid);
    if (failure) return responder->reject(*failure);
    responder->resolve(Json::binary(Bytes{1}));
  });
}

void HttpFacility::cancel(Rid rid, const ResponderPtr& responder) {
  if (auto transfer = take(rid)) transfer->cancel();
  responder->resolve(nullptr);
}

std::shared_ptr<HttpTransfer> HttpFacility::take(Rid rid) {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  if (it == resources_.end()) return nullptr;
  auto transfer = std::move(it->second);
  resources_.erase(it);
  return transfer;
}

std::shared_ptr<HttpTransfer> HttpFacility::find(Rid rid) {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

HttpFacility::Rid HttpFacility::insert_locked(std::shared_ptr<HttpTransfer> transfer) {
  Rid rid = next_rid_++;
  if (next_rid_ == 0) next_rid_ = 1;
  resources_.emplace(rid, std::move(transfer));
  return rid;
}

// Drops what a page left behind (a reload mid-request): finished transfers untouched for longer
// than the idle limit. Running ones end by themselves through the same limit.
void HttpFacility::sweep_locked() {
  const auto now = Clock::now();
  std::erase_if(resources_, [&](const auto& entry) {
    std::lock_guard lock(entry.second->mutex);
    return entry.second->finished_locked() && now - entry.second->last_touched > kIdleLimit;
  });
}

}  // namespace pylo::toolkit
