#pragma once
// The real local API server for the end-to-end tests, and a forwarding server that can stand in
// front of it on the test program's API port: it records what the program sends, can answer the
// health check with another status, and can hold requests to show what the program does meanwhile.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../integration/loopback_server.hpp"

namespace pylo::e2e {

// `pnpm --filter api-server start` on `port` with its SQLite file in `dir` (and the demo sign-in
// beside it), in a process group of its own; stopped with the object. `settings` are further
// variables of its environment.
class ApiServer {
 public:
  ApiServer(int port, const std::filesystem::path& dir, const std::map<std::string, std::string>& settings = {});
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;
  std::string url() const;  // http://localhost:PORT, as the server names itself

 private:
  void stop();

  int port_;
  pid_t pid_ = -1;
};

struct ProxiedExchange {
  std::string method;
  std::string path;  // without the query
  std::map<std::string, std::string> request_headers;
  std::string request_body;
  int status = 0;
  std::string response_body;
};

class ApiProxy {
 public:
  ApiProxy(int port, std::string upstream);
  ~ApiProxy();

  // The health check's answer: forwarded when unset, else this status.
  void set_health_status(std::optional<int> status);
  // While down, every request is answered 503, as when the server behind has gone.
  void set_down(bool down);
  // Requests to `path` wait before they are answered until release_held() (or the proxy ends).
  void hold(const std::string& path);
  void release_held();
  int held_now();  // requests waiting right now

  std::vector<ProxiedExchange> seen(const std::string& path);
  // Most requests to `path` that were in flight at once.
  int most_at_once(const std::string& path);
  // Waits until `count` requests to `path` have been answered; false after `timeout`.
  bool wait_for(const std::string& path, std::size_t count, std::chrono::seconds timeout);

 private:
  testing::HttpReply handle(const testing::HttpRequestSeen& request);
  testing::HttpReply forward(const testing::HttpRequestSeen& request);

  std::string upstream_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> health_status_;
  bool down_ = false;
  std::string held_path_;
  bool holding_ = false;
  int held_now_ = 0;
  std::map<std::string, int> in_flight_;
  std::map<std::string, int> most_at_once_;
  std::vector<ProxiedExchange> seen_;
  std::unique_ptr<testing::LoopbackServer> server_;
};

}  // namespace pylo::e2e
