#include "shell/run.hpp"

int main() { pylo::shell::run(); }
