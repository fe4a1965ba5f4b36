#pragma once

namespace brevlo {

// The process entry: prepares the standard streams, parses the command line
// and runs the chosen command. Returns the exit status.
int brevlo_main(int argc, char** argv);

}  // namespace brevlo
