#pragma once
// The HTTP facility: pages send web requests from the native side through the HTTP client. Every
// address, including each redirect hop, is parsed, normalised and checked against the caller's
// scope before anything is sent. Bodies stream piece by piece; cookies persist in one jar file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "address_scope.hpp"
#include "http_client.hpp"
#include "ipc.hpp"
#include "runtime.hpp"

namespace pylo::toolkit {

struct HttpTransfer;

class HttpFacility {
 public:
  // Limits of one response body: how much is buffered ahead of the reader, how much one read
  // answers, and how long an unread body holds its connection.
  static constexpr std::size_t kMaxBuffered = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxPiece = 1024 * 1024;
  static constexpr std::chrono::seconds kIdleLimit{120};

  // `cookie_jar`: the file the cookies are kept in; its directory is created private if missing.
  HttpFacility(Runtime& runtime, std::filesystem::path cookie_jar);
  ~HttpFacility();
  // Cancels every transfer and wakes every waiting command; the runtime's pools can then be
  // joined before the facility goes away (its waiting commands refer to it).
  void cancel_all();
  HttpFacility(const HttpFacility&) = delete;
  HttpFacility& operator=(const HttpFacility&) = delete;

  // One of the five commands ("plugin:http|fetch", ...), with the scope of the caller's grant.
  void handle(std::string_view command, const Json& args, const AddressScope& scope, const ResponderPtr& responder);

 private:
  using Rid = std::uint32_t;
  void fetch(const Json& args, const AddressScope& scope, const ResponderPtr& responder);
  void send(Rid rid, const ResponderPtr& responder);
  void read_body(Rid rid, const ResponderPtr& responder);
  void cancel(Rid rid, const ResponderPtr& responder);
  std::shared_ptr<HttpTransfer> take(Rid rid);
  std::shared_ptr<HttpTransfer> find(Rid rid);
  Rid insert_locked(std::shared_ptr<HttpTransfer> transfer);
  void sweep_locked();

  Runtime& runtime_;
  std::shared_ptr<HttpCookieJar> cookies_;
  std::mutex mutex_;
  std::map<Rid, std::shared_ptr<HttpTransfer>> resources_;  // requests and response bodies
  Rid next_rid_ = 1;
};

}  // namespace pylo::toolkit
