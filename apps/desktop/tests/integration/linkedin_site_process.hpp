#pragma once
// The fake LinkedIn site (dev/linkedin-site) as a child process of a test: HTTPS on loopback for
// the test hosts, reached through its proxy port; it ends when the test closes its stdin or dies.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace pylo::testing {

class LinkedinSiteProcess {
 public:
  LinkedinSiteProcess() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* argv[] = {"node", PYLO_LINKEDIN_SITE, "--cert-dir", PYLO_LINKEDIN_CERT_DIR, nullptr};
    int rc = posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    if (rc != 0) {
      ::close(out[0]);
      throw std::runtime_error("cannot start node");
    }
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c;
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 15000) == 1 && ::read(out[0], &c, 1) == 1) line += c;
    ::close(out[0]);
    auto started = nlohmann::json::parse(line, nullptr, false);
    if (started.is_discarded() || !started.contains("proxyPort"))
      throw std::runtime_error("the site did not start: " + line);
    proxy_port_ = started["proxyPort"].get<int>();
    cert_ = started["cert"].get<std::string>();
  }
  ~LinkedinSiteProcess() {
    ::close(stdin_);
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  LinkedinSiteProcess(const LinkedinSiteProcess&) = delete;
  LinkedinSiteProcess& operator=(const LinkedinSiteProcess&) = delete;

  // The address to give programs as their HTTPS proxy.
  std::string proxy() const { return "http://127.0.0.1:" + std::to_string(proxy_port_); }
  const std::string& certificate() const { return cert_; }

  // The site's test switches: "me=429", "requests=1", "clear=1" (see server.mjs).
  nlohmann::json control(const std::string& query) const {
    std::string url = proxy() + "/__control?" + query, body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t s, std::size_t n, void* u) {
          static_cast<std::string*>(u)->append(d, s * n);
          return s * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) throw std::runtime_error("site control failed");
    return nlohmann::json::parse(body);
  }

  // Points this process's HTTP clients (and the programs it starts) at the site.
  void export_proxy() const {
    ::setenv("https_proxy", proxy().c_str(), 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int proxy_port_ = 0;
  std::string cert_;
};

}  // namespace pylo::testing
