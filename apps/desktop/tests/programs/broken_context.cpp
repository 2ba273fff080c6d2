// A program whose context cannot be built (its development address does not parse): how a
// failed start ends.
#include "shell/run.hpp"
#include "test_settings.hpp"

int main() {
  auto settings = pylo::testing::test_program_settings();
  settings.dev_url = "http://[not an address";
  pylo::shell::run(settings);
}
