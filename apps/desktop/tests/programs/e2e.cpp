// The program on the web client built against the end-to-end tests' own API server, whose
// address that build holds (PYLO_E2E_API_BASE).
#include "shell/run.hpp"
#include "test_settings.hpp"

int main() {
  auto settings = pylo::testing::test_program_settings();
  settings.api_base = PYLO_E2E_API_BASE;
  pylo::shell::run(settings);
}
