#pragma once
// Settings of the programs the tests start: the build's settings with what each test program
// changes. The mains are all that differs between them; they link the one shell library.
#include <string>

#include "build_settings.hpp"

namespace pylo::testing {

// The build's settings, on the embedded files also in a development build.
inline shell::Settings test_program_settings() {
  auto settings = build_settings();
  settings.dev_server = false;
  return settings;
}

// The fake LinkedIn site (dev/linkedin-site), its test certificate trusted for its hosts.
inline shell::LinkedinSite fake_linkedin_site(std::string certificate) {
  auto site = shell::make_linkedin_site("https://www.linkedin.test", "linkedin.test", "licdn.test");
  site.extra_ca_file = std::move(certificate);
  site.extra_ca_hosts = {"www.linkedin.test", "linkedin.test", "media.licdn.test", "elsewhere.test"};
  return site;
}

}  // namespace pylo::testing
