#pragma once
// A small WebDriver client for the end-to-end tests: starts WebKitWebDriver on a free loopback
// port and drives one session of a program over the W3C protocol.
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

namespace pylo::e2e {

using Json = nlohmann::json;

struct HttpAnswer {
  long status = 0;
  Json body;
};

HttpAnswer http(const std::string& method, const std::string& url, const Json* body = nullptr, long timeout_s = 90);

class WebDriverServer {
 public:
  WebDriverServer();
  ~WebDriverServer();
  WebDriverServer(const WebDriverServer&) = delete;
  WebDriverServer& operator=(const WebDriverServer&) = delete;
  const std::string& base() const { return base_; }
  // The running program `binary` that this server started; -1 when there is none.
  pid_t program_pid(const std::string& binary) const;
  // Ends this driver with the programs it started, and starts a fresh one on another port.
  void restart();

 private:
  void start();
  void end();

  pid_t pid_ = -1;
  std::string base_;
};

class Session {
 public:
  // Starts `binary` with "--automation" (and `args` after it) and attaches to its first window.
  // `capabilities` join the session's required ones.
  Session(WebDriverServer& server, const std::string& binary, const std::vector<std::string>& args = {},
          const Json& capabilities = Json::object());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Json get(const std::string& path) const;
  Json post(const std::string& path, const Json& body) const;
  Json execute(const std::string& script, Json args = Json::array()) const;
  // `script` finishes by calling its last argument (the WebDriver callback).
  Json execute_async(const std::string& script, Json args = Json::array()) const;
  // Calls `command` through the page's bridge: {ok, value} or {ok: false, error}, as the page's
  // promise settled.
  Json invoke(const std::string& command, const Json& args = Json::object()) const;
  // Closes the session's current window as the user's click on its close button would.
  void close_window() const;
  // Saves the window's contents as a PNG file.
  void screenshot(const std::string& path) const;

  // Chooses the file at `path` in the file input `element` (an element a script returned), as
  // the file chooser would. (Typing into other fields is unsupported in a program's window.)
  void choose_file(const Json& element, const std::string& path) const;

  // The message of the script dialog (alert, confirm, prompt) open in the page; none while there is none.
  std::optional<std::string> dialog_text() const;
  // Answers the open dialog: types `typed` into a prompt first, then accepts or dismisses it.
  void answer_dialog(bool accept, const std::optional<std::string>& typed = std::nullopt) const;

  // The session's address at the WebDriver server, for a helper program that drives it too.
  const std::string& url() const { return url_; }

 private:
  std::string url_;
};

// A TCP listener on 127.0.0.1 that counts connections, to prove a request was never sent.
class ConnectionCounter {
 public:
  ConnectionCounter();
  ~ConnectionCounter();
  int port() const { return port_; }
  int accepted();  // connections accepted so far (non-blocking)

 private:
  int fd_ = -1;
  int port_ = 0;
  int accepted_ = 0;
};

int free_port();

}  // namespace pylo::e2e
