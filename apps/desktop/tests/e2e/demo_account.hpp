#pragma once
// A demo user of the local API server, signed in as the web client signs in, and its procedure
// calls, to set up what a test then looks at in the program.
#include <filesystem>
#include <string>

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

// Signs a new user named `name` up from the program's sign-in page at the API server on
// `api_port`, as the sign-up page would (a fresh address each time), and keeps the session in the page.
void sign_up_in_page(const Session& s, int api_port, const std::string& name);

// Loads the client afresh in the program, waits for a signed-in page and goes to `path` in the app.
void reload_signed_in(const Session& s, const std::string& path);

}  // namespace pylo::e2e
