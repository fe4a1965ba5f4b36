#include "common/error.h"

#include <cstring>

namespace brevlo {

Error os_error(int errnum) {
  return Error(std::string(std::strerror(errnum)) + " (os error " + std::to_string(errnum) + ")");
}

}  // namespace brevlo
