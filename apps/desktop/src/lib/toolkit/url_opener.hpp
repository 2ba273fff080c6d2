#pragma once
// Opens an address with the system's default handler (the browser, the mail program), limited to
// the opener's scope: mailto:, tel:, http: and https: addresses.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "address_scope.hpp"

namespace pylo::toolkit {

class UrlOpener {
 public:
  using Launcher = std::function<std::expected<void, std::string>(const std::string& url)>;

  // Without a launcher, GIO's default handler for the address's scheme.
  explicit UrlOpener(Launcher launcher = {});

  // The normalised address when the scope admits it, else the refusal.
  std::expected<std::string, std::string> check(std::string_view url) const;
  // Checks, then launches; blocks while the handler starts.
  std::expected<void, std::string> open(std::string_view url) const;

  static const AddressScope& scope();

 private:
  Launcher launcher_;
};

}  // namespace pylo::toolkit
