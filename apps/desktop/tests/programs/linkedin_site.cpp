// A program that talks to the fake LinkedIn site and trusts its test certificate.
#include "shell/run.hpp"
#include "test_settings.hpp"

int main() {
  auto settings = pylo::testing::test_program_settings();
  settings.linkedin = pylo::testing::fake_linkedin_site(PYLO_LINKEDIN_TEST_CERT);
  pylo::shell::run(settings);
}
