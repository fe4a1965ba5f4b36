// The JSON reader against the writer: whatever the reader accepts, the
// writer's text reads back to the same value and is written again unchanged,
// on one line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mcp/json_reader.h"
#include "mcp/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const brevlo::Result<brevlo::JsonValue> value = brevlo::parse_json_value(text);
  if (!value.ok()) {
    // Every refusal carries its position.
    if (value.error().message.find(" at line ") == std::string::npos) std::abort();
    return 0;
  }
  const std::string written = brevlo::to_json(*value);
  if (written.find('\n') != std::string::npos) std::abort();
  const brevlo::Result<brevlo::JsonValue> again = brevlo::parse_json_value(written);
  if (!again.ok() || !(*again == *value)) std::abort();
  if (brevlo::to_json(*again) != written) std::abort();
  return 0;
}
