#pragma once
// A demo user of the local API server, signed in as the web client signs in, and its procedure
// calls, to set up what a test then looks at in the program.
#include <filesystem>
#include <map>
#include <string>

#include "api_server.hpp"
#include "support.hpp"
#include "webdriver.hpp"

namespace pylo::e2e {

class DemoAccount {
 public:
  // Signs `email` in at `api` with the demo password the server wrote beside its database in
  // `api_dir`.
  DemoAccount(std::string api, const std::filesystem::path& api_dir, const std::string& email);
  const std::string& token() const { return token_; }
  // Calls `procedure` (e.g. "lists/list") with `input`; its answer, or throws on a refusal.
  Json call(const std::string& procedure, const Json& input) const;
  // Leaves the program's fresh window signed in as this user, as the sign-in page would, on `path`.
  void open_signed_in(const Session& s, const std::string& path) const;

 private:
  std::string api_;
  std::string token_;
};

// What a suite of tests in the program as the demo user keeps: a scratch home named `name`, the API
// server on `api_port` in it (with `settings`), the demo user Anna signed in there and the WebDriver
// server; torn down in the reverse order.
struct DemoSuite {
  DemoSuite(const std::string& name, int api_port, const std::map<std::string, std::string>& settings = {})
      : home(name),
        api(api_port, home.root() / "api", settings),
        anna(api.url(), home.root() / "api", "anna.becker@nordlicht.example") {}
  ScratchHome home;
  ApiServer api;
  DemoAccount anna;
  WebDriverServer webdriver;
};

// Signs a new user named `name` up from the program's sign-in page at the API server on
// `api_port`, as the sign-up page would (a fresh address each time), and keeps the session in the page.
void sign_up_in_page(const Session& s, int api_port, const std::string& name);

// Loads the client afresh in the program, waits for a signed-in page and goes to `path` in the app.
void reload_signed_in(const Session& s, const std::string& path);

}  // namespace pylo::e2e
