/*
 * Hands the arguments to program_main and returns its result as exit status.
 */
#include "cli/run_cli.h"

int main(int argc, char** argv) {
  return marrowkit::cli::program_main(argc, argv);
}
