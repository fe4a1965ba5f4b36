#include "cli/cli.h"

namespace brevlo {

int brevlo_main(int, char**) { return 2; }

}  // namespace brevlo
