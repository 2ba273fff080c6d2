/*
 * Builds the application's settings and hands them to the shell to run.
 */
#include "build_settings.hpp"
#include "shell/run.hpp"

int main() { pylo::shell::run(pylo::build_settings()); }
