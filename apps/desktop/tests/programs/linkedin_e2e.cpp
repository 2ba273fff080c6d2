// The whole LinkedIn road: the web client built against its own API server (PYLO_E2E_API_BASE),
// in a program that talks to the fake LinkedIn site.
#include "shell/run.hpp"
#include "test_settings.hpp"

int main() {
  auto settings = pylo::testing::test_program_settings();
  settings.api_base = PYLO_E2E_API_BASE;
  settings.linkedin = pylo::testing::fake_linkedin_site(PYLO_LINKEDIN_TEST_CERT);
  pylo::shell::run(settings);
}
