// The program on the tests' fixture files.
#include "shell/run.hpp"
#include "test_settings.hpp"

int main() { pylo::shell::run(pylo::testing::test_program_settings()); }
