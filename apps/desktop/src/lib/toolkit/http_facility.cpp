/*
 * Runs web requests for pages and hands their bodies over piece by piece. A fetch checks its
 * arguments and the scope, files a transfer under a number and starts it on a blocking pool
 * thread, where `run_transfer` feeds it through the client's hooks. `send` waits for the head and
 * trades the request's number for a body number, which `read_body` then drains until an end flag
 * or an error. The transfer's mutex and condition variable join the sending thread and the waiting
 * commands, while `mutex_` guards the table. Where both are needed, `mutex_` is taken first, so
 * code holding a transfer's lock releases it before touching the table.
 */
#include "http_facility.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "facility_commands.hpp"
#include "json_number.hpp"
#include "url.hpp"

namespace pylo::toolkit {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kCancelled = "Request cancelled";
// The longest delay a page's own timers know (2^31 - 1 ms).
constexpr std::int64_t kMaxConnectTimeoutMs = 2147483647;

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because `std::tolower` is undefined for negative values, which
  // a plain char above 127 may be.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Letters, digits and the listed marks pass; an empty text, spaces, colons and line breaks do not,
// so a method or header name cannot run into the next part of the request.
bool is_token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Framing and routing headers are curl's to write: a page setting them could split or redirect
// the request.
bool reserved_header(std::string_view lowered) {
  // The names here are lowercase and compared exactly, so the caller must lower its text first.
  for (std::string_view name : {"host", "content-length", "transfer-encoding", "connection", "expect", "keep-alive",
                                "te", "trailer", "upgrade"})
    if (lowered == name) return true;
  return false;
}

}  // namespace

// Shared by the facility's table, the transfer's thread and the waiting readers.
struct HttpTransfer {
  // Request and scope are filled in before the transfer's thread starts and are not changed
  // afterwards, so that thread reads them without the mutex. The fields below it are shared and
  // need it.
  HttpRequest request;
  AddressScope scope;

  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  std::optional<HttpResponseHead> head;  // set once the final response's headers are in
  std::deque<Bytes> pieces;
  // Total bytes in `pieces`; it must change together with the queue under the mutex, since
  // `buffer_piece` decides by it whether to wait.
  std::size_t buffered = 0;
  // Set when the whole body has arrived. `ended` and `error` exclude each other, but `cancelled`
  // may stand beside either.
  bool ended = false;
  std::optional<std::string> error;
  // Moved on by `send` and `read_body`, not by arriving data, so it measures how long the page has
  // been idle.
  Clock::time_point last_touched = Clock::now();

  // The caller holds `mutex`. True means no more pieces are awaited, though some may still be
  // queued.
  bool finished_locked() const { return ended || error.has_value() || cancelled; }
  void fail(std::string text) {
    {
      std::lock_guard lock(mutex);
      // The first error stays, and a transfer that ended well is not turned into a failed one.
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

// Hands a piece of the body to the readers, waiting while they are behind; a reader gone for good
// releases the connection.
bool buffer_piece(HttpTransfer& t, std::span<const std::uint8_t> piece, std::string& idle_error) {
  std::unique_lock lock(t.mutex);
  // The limit is tested before the piece is added, so the buffer can exceed 4 MiB by up to one
  // piece.
  while (t.buffered >= HttpFacility::kMaxBuffered && !t.cancelled) {
    // The clock is checked again because `last_touched` may have moved during the wait, and `send`
    // moves it without a notify. With a touch at 0 s the wait times out at 120 s; if `send`
    // answered the head at 100 s, the limit is now 220 s and the loop waits on.
    if (t.changed.wait_until(lock, t.last_touched + HttpFacility::kIdleLimit) == std::cv_status::timeout &&
        Clock::now() >= t.last_touched + HttpFacility::kIdleLimit) {
      idle_error = fmt::format("response body not read for {} s", HttpFacility::kIdleLimit.count());
      return false;
    }
  }
  if (t.cancelled) return false;
  t.pieces.emplace_back(piece.begin(), piece.end());
  t.buffered += piece.size();
  lock.unlock();
  t.changed.notify_all();
  return true;
}

void run_transfer(const std::shared_ptr<HttpTransfer>& transfer, const std::shared_ptr<HttpCookieJar>& cookies) {
  HttpTransfer& t = *transfer;
  // Filled by `buffer_piece` when the page stops reading. The client reports a refused piece as a
  // plain Send failure, so this text replaces its detail below.
  std::string idle_error;
  HttpHooks hooks;
  hooks.on_hop = [&t](HttpRequest& hop) -> std::expected<void, std::string> {
    // Runs for redirects too, so an admitted address cannot lead on to one outside the scope. The
    // text returned here does not reach the page; the HopRefused case builds its own from the
    // address.
    if (!t.scope.admits(hop.url)) return std::unexpected(std::string("outside the scope"));
    return {};
  };
  hooks.on_head = [&t](const HttpResponseHead& head) {
    {
      std::lock_guard lock(t.mutex);
      t.head = head;
    }
    t.changed.notify_all();
    return true;
  };
  hooks.on_body = [&](std::span<const std::uint8_t> piece) { return buffer_piece(t, piece, idle_error); };
  hooks.cancelled = [&t] {
    std::lock_guard lock(t.mutex);
    return t.cancelled;
  };

  // A copy, because the redirect message below still reads `t.request` after this one has been
  // moved away.
  HttpRequest request = t.request;
  request.cookies = cookies;
  auto sent = http_send(std::move(request), hooks);
  if (sent) {
    {
      std::lock_guard lock(t.mutex);
      t.ended = true;
    }
    t.changed.notify_all();
    return;
  }
  const HttpFailure& failure = sent.error();
  switch (failure.kind) {
    case HttpFailure::Kind::Cancelled:
      // Nothing to record: `cancel()` has already set the flag and woken the waiters.
      return;
    case HttpFailure::Kind::Send:
      return t.fail(fmt::format("error sending request for url ({}): {}", failure.url,
                                idle_error.empty() ? failure.detail : idle_error));
    case HttpFailure::Kind::TooManyRedirects:
      return t.fail(
          fmt::format("too many redirects (more than {}) for url ({})", t.request.max_redirections, failure.url));
    case HttpFailure::Kind::HopRefused:
      return t.fail(fmt::format("url not allowed on the configured scope: {}", failure.url));
  }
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
  // A missing key and an explicit null both give nullptr, so a page may send null for an option it
  // leaves out.
  auto field = [&](const char* key) -> const Json* {
    auto f = config.find(key);
    return f == config.end() || f->is_null() ? nullptr : &*f;
  };

  HttpRequest request;
  const Json* method = field("method");
  if (method == nullptr || !method->is_string() || !is_token(method->get<std::string>()))
    return bad("`method` must be an HTTP method");
  request.method = method->get<std::string>();
  // The usual methods are put in capitals, so "post" is sent as "POST"; another token keeps the
  // case the page gave it.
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
      // A line break in a value would end the header and start another one. NUL needs its own
      // search because the "\r\n" literal is read as a C string, which stops at its terminator.
      if (value.find_first_of("\r\n", 0) != std::string::npos || value.find('\0') != std::string::npos)
        return bad(fmt::format("invalid value of header {}", name));
      if (reserved_header(lower(name))) return bad(fmt::format("header {} is set by the facility", name));
      request.headers.emplace_back(std::move(name), std::move(value));
    }
  }

  if (const Json* data = field("data")) {
    // A typed array arrives as binary, a plain list as numbers from 0 to 255; 256 or 1.5 is
    // refused. An empty list still sets a body of no bytes, while null leaves the body unset.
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
    // Capped while still 64 bits wide: 4294967296 becomes 1000, whereas narrowing it first would
    // give 0 and turn redirects off.
    request.max_redirections = static_cast<unsigned>(std::min<std::uint64_t>(*n, 1000));
  }
  if (const Json* timeout = field("connectTimeout")) {
    // Checked as a double before any conversion: 1e308 or NaN cast to an integer is undefined.
    double ms = timeout->is_number() ? timeout->get<double>() : -1;
    // Written as a negated range so that NaN, which fails both comparisons, is refused along with
    // the -1 standing for a non-number. A fraction is cut off: 1500.7 becomes 1500 ms.
    if (!(ms >= 0 && ms <= kMaxConnectTimeoutMs))
      return bad(fmt::format("`connectTimeout` must be milliseconds from 0 to {}", kMaxConnectTimeoutMs));
    request.connect_timeout = std::chrono::milliseconds(static_cast<std::int64_t>(ms));
  }
  // The system's proxy settings apply to every request; a page may not choose its own proxy,
  // nor switch certificate checks off.
  if (field("proxy") != nullptr) return bad("`proxy` is not supported: the system's proxy settings apply");
  if (const Json* danger = field("danger")) {
    // An empty object, or one whose members are all null or false, passes. Any other value is
    // refused whatever its key, so an unknown option cannot slip through.
    bool harmless = danger->is_object() && std::all_of(danger->begin(), danger->end(), [](const Json& v) {
                      return v.is_null() || (v.is_boolean() && !v.get<bool>());
                    });
    if (!harmless) return bad("certificate checks cannot be switched off");
  }
  return request;
}

}  // namespace

// The jar is shared with the running transfers, so it outlives the facility if one of them is
// still finishing.
HttpFacility::HttpFacility(Runtime& runtime, std::filesystem::path cookie_jar)
    : runtime_(runtime), cookies_(std::make_shared<HttpCookieJar>(std::move(cookie_jar))) {}

HttpFacility::~HttpFacility() { cancel_all(); }

void HttpFacility::cancel_all() {
  std::lock_guard lock(mutex_);
  // Entries stay in the table; a later `send` on one still finds it and answers that it was
  // cancelled.
  for (auto& [rid, transfer] : resources_) transfer->cancel();
}

void HttpFacility::handle(std::string_view command, const Json& args, const AddressScope& scope,
                          const ResponderPtr& responder) {
  using namespace facility;
  // Handled before the id is read, since a fetch has none yet. Both cancel commands can share one
  // method because request and body ids come from the same table.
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
  // Checked here as well as before each hop, so that a refused first address fails the fetch
  // itself and no transfer is started.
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
  // The job holds its own references and not `this`, unlike the jobs of `send` and `read_body`,
  // which use the table.
  runtime_.spawn_blocking([transfer, cookies = cookies_] { run_transfer(transfer, cookies); });
  responder->resolve(rid);
}

void HttpFacility::send(Rid rid, const ResponderPtr& responder) {
  auto transfer = find(rid);
  if (!transfer) return responder->reject(fmt::format("unknown request id {}", rid));
  // The request id stays valid while waiting, so that a cancel meanwhile still reaches the transfer.
  runtime_.spawn_blocking([this, rid, transfer, responder] {
    std::unique_lock lock(transfer->mutex);
    // A head is enough to go on, even if the body has since failed; `read_body` reports that error
    // later.
    transfer->changed.wait(lock, [&] { return transfer->head || transfer->finished_locked(); });
    if (transfer->cancelled) return responder->reject(kCancelled);
    if (!transfer->head) {
      // Relies on `ended` not being set before `on_head` has run: a finished, uncancelled transfer
      // without a head then has its error.
      std::string error = *transfer->error;
      lock.unlock();
      take(rid);
      return responder->reject(error);
    }
    const HttpResponseHead head = *transfer->head;
    // Restarts the idle limit, giving the page the full 120 s to begin reading.
    transfer->last_touched = Clock::now();
    lock.unlock();

    Json headers = Json::array();
    for (const auto& [name, value] : head.headers) headers.push_back({name, value});
    Rid body_rid;
    {
      std::lock_guard table_lock(mutex_);
      // The erase doubles as the check for a cancel during the wait. `cancel` removes the id under
      // the same mutex, so just one of the two finds it; if this one does, the transfer goes back
      // in under a new id, for example 2 after 1.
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
        // The first piece is taken whatever its size, or one above 1 MiB would never leave the
        // queue. Pieces of 600, 400 and 100 KiB give an answer of 1000 KiB, as the third would
        // pass 1024.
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
      // Must come before the flag is appended, so that just body bytes are subtracted.
      transfer->buffered -= piece.size();
      lock.unlock();
      // Wakes `buffer_piece`, which may be waiting for room.
      transfer->changed.notify_all();
      // The last byte of an answer is a flag: 0 after data, so 3 body bytes arrive as 4, and a
      // lone 1 once the body is complete.
      piece.push_back(0);
      return responder->resolve(Json::binary(std::move(piece)));
    }
    // Reached once the queue is empty, so data received before a failure is delivered first.
    // Cancelled is asked first because a piece refused on cancel can leave a Send error as well.
    std::optional<std::string> failure = transfer->cancelled ? std::optional<std::string>(kCancelled) : transfer->error;
    lock.unlock();
    take(rid);
    if (failure) return responder->reject(*failure);
    responder->resolve(Json::binary(Bytes{1}));
  });
}

void HttpFacility::cancel(Rid rid, const ResponderPtr& responder) {
  // An unknown id is not an error, so a page may cancel twice or after the body has ended.
  if (auto transfer = take(rid)) transfer->cancel();
  responder->resolve(nullptr);
}

std::shared_ptr<HttpTransfer> HttpFacility::take(Rid rid) {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  if (it == resources_.end()) return nullptr;
  // Only the table's reference goes to the caller; jobs already waiting keep theirs, so the
  // transfer stays alive for them.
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
  // The caller holds `mutex_`. Zero is skipped when the counter wraps: 4294967295 is followed by
  // 1.
  if (next_rid_ == 0) next_rid_ = 1;
  resources_.emplace(rid, std::move(transfer));
  return rid;
}

// Drops what a page left behind (a reload mid-request): finished transfers untouched for longer
// than the idle limit. Running ones end by themselves through the same limit.
void HttpFacility::sweep_locked() {
  const auto now = Clock::now();
  std::erase_if(resources_, [&](const auto& entry) {
    // Takes each transfer's mutex while the caller holds `mutex_`. The sweep runs on a fetch, so
    // leftovers remain until the next one.
    std::lock_guard lock(entry.second->mutex);
    return entry.second->finished_locked() && now - entry.second->last_touched > kIdleLimit;
  });
}

}  // namespace pylo::toolkit
