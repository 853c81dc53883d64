/*
 * Hands the command line to run_main and returns its exit code.
 */
#include "app/runner.h"

int main(int argc, char** argv) {
  return hv::run_main(argc, argv);
}
