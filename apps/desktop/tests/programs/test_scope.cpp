// A program whose API base address, and so its HTTP facility's scope, is the loopback server
// named by PYLO_TEST_API_BASE, so that each test run takes a free port.
#include <cstdio>
#include <cstdlib>

#include "shell/run.hpp"
#include "test_settings.hpp"

int main() {
  const char* api_base = std::getenv("PYLO_TEST_API_BASE");
  if (api_base == nullptr || *api_base == '\0') {
    std::fprintf(stderr, "PYLO_TEST_API_BASE must name the test's API server\n");
    return 2;
  }
  auto settings = pylo::testing::test_program_settings();
  settings.api_base = api_base;
  pylo::shell::run(settings);
}
