// The HTTP facility against real HTTP servers on the loopback interface.
#include "lib/toolkit/http_facility.hpp"

#include <sys/stat.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>

#include "bridge_support.hpp"
#include "lib/toolkit/facility_commands.hpp"

namespace pylo::testing {
namespace {

using namespace toolkit::facility;

// Drives the facility directly, without the bridge and its permission table, so the scope passed
// with each call is the only grant in play. Handlers often capture test variables by reference;
// those variables are declared before the fixture so that they outlive its server.
struct Fixture {
  explicit Fixture(LoopbackServer::Handler handler) : server(std::move(handler)) {
    // The port is known only once the server exists, so the scope is filled in here. It covers
    // paths below /in/ on this one port and nothing else.
    scope.allowed = {fmt::format("http://127.0.0.1:{}/in/*", server.port())};
  }

  Answer call(const char* command, Json args) {
    auto responder = std::make_shared<RecordingResponder>();
    facility.handle(command, args, scope, responder);
    auto answer = responder->wait();
    return answer ? *answer : std::unexpected(std::string("no answer"));
  }
  Answer fetch(const std::string& url, const std::string& method = "GET", Json data = nullptr,
               Json extra = Json::object()) {
    // `extra` is merged over these defaults and replaces equal keys: a test that passes `headers`
    // swaps out the empty list instead of adding to it.
    Json config = {{"method", method}, {"url", url}, {"headers", Json::array()}, {"data", std::move(data)}};
    config.update(extra);
    return call(kHttpFetch, {{"clientConfig", config}});
  }
  // fetch + fetch_send; the response head.
  Answer send(const std::string& url, const std::string& method = "GET", Json data = nullptr,
              Json extra = Json::object()) {
    // An error here can come from either step. A bad address already fails in fetch, while a
    // refused redirect or connection fails in fetch_send.
    auto rid = fetch(url, method, std::move(data), std::move(extra));
    if (!rid) return rid;
    // The head that comes back carries its own `rid`, the one for reading or cancelling the body.
    return call(kHttpFetchSend, {{"rid", *rid}});
  }
  // Reads the whole body; checks the flag byte of every piece.
  std::expected<std::string, std::string> read_all(const Json& rid, int* pieces = nullptr) {
    // The last byte of each piece is a flag and not part of the body: 0 means data, 1 means the
    // end. For example, the bytes 'h', 'i', 0 add "hi", and a following piece that ends in 1
    // finishes the loop. An empty piece has no flag and is an error.
    std::string body;
    while (true) {
      auto piece = call(kHttpFetchReadBody, {{"rid", rid}});
      if (!piece) return std::unexpected(piece.error());
      if (!piece->is_binary() || piece->get_binary().empty()) return std::unexpected(std::string("not bytes"));
      const auto& bytes = piece->get_binary();
      if (bytes.back() == 1) return body;
      if (bytes.back() != 0) return std::unexpected(std::string("bad flag"));
      body.append(bytes.begin(), bytes.end() - 1);
      // Counts data pieces only, not the closing one. The caller sets the starting value.
      if (pieces != nullptr) ++*pieces;
    }
  }

  // Destroyed in reverse order: the facility goes before the runtime it was given, and the
  // directory with the cookie jar goes last.
  TempDir dir;
  toolkit::Runtime runtime{2, 16};
  toolkit::HttpFacility facility{runtime, dir.path() / "cache" / "http-cookies.txt"};
  LoopbackServer server;
  toolkit::AddressScope scope;
};

TEST(HttpFacility, LargeBodyArrivesByteForByteInPieces) {
  // 5 * 1048576 + 17 = 5242897 bytes: large enough to need several pieces, and not a round size,
  // so the last piece is a partial one for any power-of-two buffer.
  std::string body(5 * 1024 * 1024 + 17, '\0');
  std::mt19937 random(7);
  // Random bytes include 0 and 1, the flag values, as well as sequences that are not valid UTF-8.
  // A flag mistaken for data or a detour through text would change the result. The fixed seed
  // makes each run send the same body.
  for (auto& c : body) c = static_cast<char>(random());
  Fixture f([&](const HttpRequestSeen&) {
    return HttpReply{200, {{"Content-Type", "application/octet-stream"}}, body, {}};
  });

  auto head = f.send(f.server.url("/in/blob"));
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ((*head)["status"], 200);
  EXPECT_EQ((*head)["url"], f.server.url("/in/blob"));
  EXPECT_TRUE((*head)["headers"].is_array());
  int pieces = 0;
  auto received = f.read_all((*head)["rid"], &pieces);
  ASSERT_TRUE(received) << received.error();
  EXPECT_EQ(received->size(), body.size());
  // Compared inside EXPECT_TRUE, so a failure does not print five megabytes of binary data.
  EXPECT_TRUE(*received == body);
  EXPECT_GT(pieces, 1);
  // The body's id is gone once it has ended.
  EXPECT_FALSE(f.call(kHttpFetchReadBody, {{"rid", (*head)["rid"]}}));
}

// The server sends the body back, so the bytes are checked in both directions: as the server saw
// them and as the page reads them.
TEST(HttpFacility, RequestCarriesMethodHeadersAndBinaryBody) {
  Fixture f([](const HttpRequestSeen& r) {
    return HttpReply{
        201, {{"X-Echo", r.headers.count("x-pylo-account") ? r.headers.at("x-pylo-account") : ""}}, r.body, {}};
  });
  // Zero would end a C string, 255 does not occur in UTF-8, and the braces look like JSON; each
  // would suffer if the body were handled as text.
  toolkit::Bytes bytes{0, 1, 2, 255, '{', '}'};
  auto head = f.send(f.server.url("/in/rpc"), "POST", Json::binary(bytes),
                     {{"headers", Json::array({Json::array({"content-type", "application/json"}),
                                               Json::array({"x-pylo-account", "acc-1"})})}});
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ((*head)["status"], 201);
  auto seen = f.server.requests().at(0);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/in/rpc");
  EXPECT_EQ(seen.headers["content-type"], "application/json");
  EXPECT_EQ(seen.body, std::string(bytes.begin(), bytes.end()));
  // curl can add `Expect: 100-continue` to a request with a body on its own; the server must not
  // see it.
  EXPECT_FALSE(seen.headers.contains("expect"));
  EXPECT_EQ(*f.read_all((*head)["rid"]), std::string(bytes.begin(), bytes.end()));
}

TEST(HttpFacility, OutOfScopeAddressesAreRefusedBeforeAnythingIsSent) {
  Fixture f([](const HttpRequestSeen&) { return HttpReply{200, {}, "secret", {}}; });
  const std::string base = fmt::format("http://127.0.0.1:{}", f.server.port());
  // Each address differs from an allowed one in a single respect. `/in/../out/x` begins with /in/
  // as text but resolves to /out/x, and %2e%2e is the same trick in encoded form. `/inx` lacks the
  // slash after /in. `localhost` reaches the same machine but is a different host name to the
  // scope.
  for (const std::string& url : {base + "/out/x", base + "/in/../out/x", base + "/in/%2e%2e/out", base + "/inx",
                                 fmt::format("http://localhost:{}/in/x", f.server.port()),
                                 fmt::format("http://u@127.0.0.1:{}/in/x", f.server.port()),
                                 fmt::format("https://127.0.0.1:{}/in/x", f.server.port()),
                                 fmt::format("ftp://127.0.0.1:{}/in/x", f.server.port())}) {
    // Only the first step is called: the refusal must come from fetch itself, before there is an
    // id to send.
    auto rid = f.fetch(url);
    ASSERT_FALSE(rid.has_value()) << url;
    EXPECT_NE(rid.error().find("not allowed"), std::string::npos) << rid.error();
  }
  EXPECT_TRUE(f.server.requests().empty());
}

TEST(HttpFacility, RedirectsAreFollowedWithTheScopeCheckedOnEveryHop) {
  Fixture f([](const HttpRequestSeen& r) {
    // The relative target resolves against the current address: /in/start with `next?x=1` becomes
    // /in/next?x=1.
    if (r.target == "/in/start") return HttpReply{302, {{"Location", "next?x=1"}}, "", {}};
    if (r.target == "/in/next?x=1") return HttpReply{200, {}, "arrived", {}};
    if (r.target == "/in/form") return HttpReply{303, {{"Location", "/in/next?x=1"}}, "", {}};
    // The target begins with /in/ but resolves to /out/secret, so a hop must be checked after the
    // dots are resolved, not as the text stands in the header.
    if (r.target == "/in/escape") return HttpReply{307, {{"Location", "/in/../out/secret"}}, "", {}};
    if (r.target == "/in/loop") return HttpReply{302, {{"Location", "/in/loop"}}, "", {}};
    return HttpReply{404, {}, "", {}};
  });
  auto head = f.send(f.server.url("/in/start"));
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ((*head)["status"], 200);
  // The head reports the address that finally answered, not the one the page asked for. A page
  // needs this to resolve relative links in the body.
  EXPECT_EQ((*head)["url"], f.server.url("/in/next?x=1"));
  EXPECT_EQ(*f.read_all((*head)["rid"]), "arrived");

  auto posted = f.send(f.server.url("/in/form"), "POST", Json::binary(toolkit::Bytes{'a'}));
  ASSERT_TRUE(posted) << posted.error();
  auto seen = f.server.requests();
  // A 303 answer turns the POST into a GET without a body; the last recorded request is the
  // followed one.
  EXPECT_EQ(seen.back().method, "GET");
  EXPECT_EQ(seen.back().body, "");

  std::size_t before = f.server.requests().size();
  auto escaped = f.send(f.server.url("/in/escape"));
  ASSERT_FALSE(escaped.has_value());
  EXPECT_NE(escaped.error().find("not allowed"), std::string::npos) << escaped.error();
  EXPECT_EQ(f.server.requests().size(), before + 1);  // the redirect target was never asked

  // The target redirects to itself, so only the limit ends the chain, and reaching it is an error,
  // not a last 302 handed to the page.
  auto looping = f.send(f.server.url("/in/loop"), "GET", nullptr, {{"maxRedirections", 3}});
  ASSERT_FALSE(looping.has_value());
  EXPECT_NE(looping.error().find("too many redirects"), std::string::npos) << looping.error();

  // Zero means not following at all: the 302 itself is the answer, and no error is raised as it is
  // with an exhausted limit.
  auto manual = f.send(f.server.url("/in/start"), "GET", nullptr, {{"maxRedirections", 0}});
  ASSERT_TRUE(manual) << manual.error();
  EXPECT_EQ((*manual)["status"], 302);
}

TEST(HttpFacility, CookiesPersistInAPrivateJarFile) {
  Fixture f([](const HttpRequestSeen& r) {
    // Max-Age makes this a lasting cookie and not one for the session, and `Path=/` makes it apply
    // to /in/me as well.
    if (r.target == "/in/login") return HttpReply{200, {{"Set-Cookie", "sid=s3cr3t; Path=/; Max-Age=3600"}}, "", {}};
    return HttpReply{200, {}, r.headers.count("cookie") ? r.headers.at("cookie") : "", {}};
  });
  auto login = f.send(f.server.url("/in/login"));
  ASSERT_TRUE(login);
  // Reads to the end so that the login exchange is finished before the next request starts.
  f.read_all((*login)["rid"]);
  auto again = f.send(f.server.url("/in/me"));
  ASSERT_TRUE(again);
  // The handler echoes the Cookie header, which holds name and value only; Path and Max-Age are
  // not sent back.
  EXPECT_EQ(*f.read_all((*again)["rid"]), "sid=s3cr3t");

  const auto jar = f.dir.path() / "cache" / "http-cookies.txt";
  // The first facility is still alive at this point, so the cookie must reach the disk while it
  // runs and not only when it is destroyed.
  std::ifstream in(jar);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("s3cr3t"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(jar.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type. 0600 lets only the owner read and
  // write the file, which holds session cookies in plain text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new facility on the same jar (the next start) sends the cookie too.
  toolkit::HttpFacility next(f.runtime, jar);
  auto responder = std::make_shared<RecordingResponder>();
  // This configuration has neither `headers` nor `data`, so both may be left out.
  next.handle(kHttpFetch, {{"clientConfig", {{"method", "GET"}, {"url", f.server.url("/in/me")}}}}, f.scope, responder);
  auto rid = responder->wait();
  // Two layers: `rid` says whether an answer came at all, `*rid` whether it was a value, and
  // `**rid` is the id itself.
  ASSERT_TRUE(rid && *rid);
  auto sent = std::make_shared<RecordingResponder>();
  next.handle(kHttpFetchSend, {{"rid", **rid}}, f.scope, sent);
  ASSERT_TRUE(sent->wait());
  EXPECT_EQ(f.server.requests().back().headers["cookie"], "sid=s3cr3t");
}

TEST(HttpFacility, CancellingAStreamingBodyEndsTheTransfer) {
  // Atomic because the handler's stream writer sets it while the test polls it. It is declared
  // before the fixture because the handler refers to it.
  std::atomic<bool> writer_stopped{false};
  Fixture f([&](const HttpRequestSeen&) {
    HttpReply reply{200, {}, "", [&](int fd) {
                      // Without a cancel the body has no end: the loop stops only when write_all
                      // fails, which is how the server notices the closed connection.
                      std::string piece(64 * 1024, 'x');
                      while (LoopbackServer::write_all(fd, piece)) std::this_thread::sleep_for(1ms);
                      writer_stopped = true;
                      return false;
                    }};
    return reply;
  });
  auto head = f.send(f.server.url("/in/endless"));
  ASSERT_TRUE(head) << head.error();
  auto piece = f.call(kHttpFetchReadBody, {{"rid", (*head)["rid"]}});
  ASSERT_TRUE(piece);
  // Flag 0 shows that the body is still running, so the cancel that follows hits a live transfer
  // and not one that has already ended.
  EXPECT_EQ(piece->get_binary().back(), 0);
  EXPECT_TRUE(f.call(kHttpFetchCancelBody, {{"rid", (*head)["rid"]}}));
  EXPECT_FALSE(f.call(kHttpFetchReadBody, {{"rid", (*head)["rid"]}}));
  // Polls for at most 200 * 10 ms = 2 seconds, because the server notices the closed connection
  // only at one of its next writes.
  for (int i = 0; i < 200 && !writer_stopped; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(writer_stopped);  // the connection was closed under the server
}

TEST(HttpFacility, CancelWhileWaitingForTheAnswerAndConcurrentRequests) {
  std::mutex mutex;
  std::condition_variable arrived;
  int waiting = 0;
  Fixture f([&](const HttpRequestSeen& r) {
    if (r.target == "/in/pair") {
      // Answers only once both requests are in: they must be in flight together.
      std::unique_lock lock(mutex);
      ++waiting;
      arrived.notify_all();
      // The five-second limit keeps the handler from hanging for good if the second request never
      // arrives.
      arrived.wait_for(lock, 5s, [&] { return waiting >= 2; });
      return HttpReply{200, {}, std::to_string(waiting), {}};
    }
    // Longer than the 100 ms pause before the cancel below, so the cancel arrives while the
    // facility is still waiting for the response.
    std::this_thread::sleep_for(1s);
    return HttpReply{200, {}, "late", {}};
  });
  auto a = f.fetch(f.server.url("/in/pair"));
  auto b = f.fetch(f.server.url("/in/pair"));
  ASSERT_TRUE(a && b);
  auto send_a = std::make_shared<RecordingResponder>();
  auto send_b = std::make_shared<RecordingResponder>();
  // Calls handle() directly, because the helper call() would wait for the first answer before the
  // second request could start.
  f.facility.handle(kHttpFetchSend, {{"rid", *a}}, f.scope, send_a);
  f.facility.handle(kHttpFetchSend, {{"rid", *b}}, f.scope, send_b);
  ASSERT_TRUE(send_a->wait() && send_a->wait()->has_value());
  ASSERT_TRUE(send_b->wait() && send_b->wait()->has_value());
  // Each response gets an id of its own, so two bodies can be read side by side without mixing.
  EXPECT_NE((*send_a->wait())->at("rid"), (*send_b->wait())->at("rid"));

  auto slow = f.fetch(f.server.url("/in/slow"));
  ASSERT_TRUE(slow);
  auto pending = std::make_shared<RecordingResponder>();
  f.facility.handle(kHttpFetchSend, {{"rid", *slow}}, f.scope, pending);
  std::this_thread::sleep_for(100ms);
  // Cancelling before the head has arrived takes the request's id; fetch_cancel_body takes the id
  // from the response head instead.
  EXPECT_TRUE(f.call(kHttpFetchCancel, {{"rid", *slow}}));
  // The cancel has its own answer, and the waiting fetch_send must be answered as well, here with
  // an error, or the page would wait on it forever.
  auto answer = pending->wait(2s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error(), "Request cancelled");
}

TEST(HttpFacility, BadConfigurationsAndFailuresAreClearErrors) {
  Fixture f([](const HttpRequestSeen&) { return HttpReply{204, {}, "", {}}; });
  const std::string url = f.server.url("/in/x");
  // JSON text has no NaN or infinity, but a Json value in memory can hold both, so the range check
  // has to deal with them.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* reason;
    Json config;
    const char* expected;
  };
  // The limit is 2^31 - 1 = 2147483647 milliseconds: 2147483648.0 is refused here, and 2147483647
  // is accepted further down. For NaN, a test such as `x < 0 || x > limit` is false on both sides,
  // so it has to be excluded by a check that must come out true.
  const Case cases[] = {
      {"a page may not pick its own proxy",
       {{"method", "GET"}, {"url", url}, {"proxy", {{"all", "http://proxy"}}}},
       "`proxy` is not supported"},
      {"certificate checks stay on",
       {{"method", "GET"}, {"url", url}, {"danger", {{"acceptInvalidCerts", true}}}},
       "certificate checks"},
      {"routing headers are curl's",
       {{"method", "GET"}, {"url", url}, {"headers", Json::array({Json::array({"Host", "evil"})})}},
       "header Host is set by the facility"},
      {"a line break would split the request",
       {{"method", "GET"}, {"url", url}, {"headers", Json::array({Json::array({"X-A", "b\r\nX-Injected: 1"})})}},
       "invalid value of header X-A"},
      {"a method is a token", {{"method", "GE T"}, {"url", url}}, "`method` must be an HTTP method"},
      {"an address is text", {{"method", "GET"}, {"url", 5}}, "`url` must be a string"},
      {"a body is bytes", {{"method", "POST"}, {"url", url}, {"data", "text"}}, "`data` must be bytes or null"},
      {"the message names the whole character, not its first byte",
       {{"method", "GET"}, {"url", "http://b\u00fccher.example/in/x"}},
       "invalid character '\u00fc' in host"},
      {"a four-byte character too",
       {{"method", "GET"}, {"url", "http://\U0001F600.example/"}},
       "invalid character '\U0001F600' in host"},
      {"cast to an integer, 1e308 is undefined",
       {{"method", "GET"}, {"url", url}, {"connectTimeout", 1e308}},
       "`connectTimeout` must be milliseconds from 0 to 2147483647"},
      {"longer than any page timer",
       {{"method", "GET"}, {"url", url}, {"connectTimeout", 2147483648.0}},
       "`connectTimeout` must be milliseconds"},
      {"NaN compares false with every limit",
       {{"method", "GET"}, {"url", url}, {"connectTimeout", nan}},
       "`connectTimeout` must be milliseconds"},
      {"no endless wait",
       {{"method", "GET"}, {"url", url}, {"connectTimeout", infinity}},
       "`connectTimeout` must be milliseconds"},
      {"a delay is not negative",
       {{"method", "GET"}, {"url", url}, {"connectTimeout", -1}},
       "`connectTimeout` must be milliseconds"},
      {"a delay is a number",
       {{"method", "GET"}, {"url", url}, {"connectTimeout", "1000"}},
       "`connectTimeout` must be milliseconds"},
  };
  for (const auto& c : cases) {
    auto rid = f.call(kHttpFetch, {{"clientConfig", c.config}});
    ASSERT_FALSE(rid.has_value()) << c.reason;
    EXPECT_NE(rid.error().find(c.expected), std::string::npos) << c.reason << ": " << rid.error();
    // The letter ü takes two bytes in UTF-8 and the emoji four. A message that quoted only the
    // first byte would still be a string, but no longer valid text, and this check would fail.
    EXPECT_TRUE(g_utf8_validate(rid.error().data(), static_cast<gssize>(rid.error().size()), nullptr))
        << c.reason << ": " << rid.error();
  }
  EXPECT_TRUE(f.server.requests().empty());
  EXPECT_FALSE(f.call(kHttpFetchSend, {{"rid", 999}}));
  // An id is a number; the text "1" is not converted.
  EXPECT_FALSE(f.call(kHttpFetchSend, {{"rid", "1"}}));

  // Nothing listens on this port: the send fails with curl's reason.
  f.scope.allowed.push_back("http://127.0.0.1:9/*");
  auto refused = f.send("http://127.0.0.1:9/x");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("error sending request for url (http://127.0.0.1:9/x)"), std::string::npos);

  // The longest connect timeout a page may give is taken.
  auto patient = f.send(url, "GET", nullptr, {{"connectTimeout", 2147483647}});
  ASSERT_TRUE(patient) << patient.error();

  // A body given as a list of byte values is taken as bytes.
  auto listed = f.send(url, "PUT", Json::array({104, 105}));
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ((*listed)["status"], 204);
  // 104 and 105 are the byte values of 'h' and 'i', so the list arrives as two raw bytes and not
  // as the JSON text [104,105].
  EXPECT_EQ(f.server.requests().back().body, "hi");
  EXPECT_EQ(f.server.requests().back().method, "PUT");
}

}  // namespace
}  // namespace pylo::testing
