/*
 * Passes the process arguments to brevlo_main and returns its result as exit status.
 */
#include "cli/cli.h"

int main(int argc, char** argv) { return brevlo::brevlo_main(argc, argv); }
