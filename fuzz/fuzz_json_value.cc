// The JSON reader on arbitrary bytes: no crash, positioned refusals, values
// that write back to text reading as the same value, and skipping that accepts
// whatever reading accepts and stops at the same byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json_reader.h"
#include "json/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  brevlo::JsonReader reading(text);
  brevlo::Result<brevlo::JsonValue> value = reading.read_value();
  if (!value) {
    if (value.error().message.find(" at line ") == std::string::npos) std::abort();
    return 0;
  }

  brevlo::JsonReader skipping(text);
  if (!skipping.skip_value()) std::abort();
  const bool read_rest_empty = !reading.skip_whitespace();
  const bool skipped_rest_empty = !skipping.skip_whitespace();
  if (read_rest_empty != skipped_rest_empty) std::abort();

  const std::string written = brevlo::to_json(*value);
  if (written.find('\n') != std::string::npos) std::abort();
  brevlo::Result<brevlo::JsonValue> again = brevlo::parse_json_value(written);
  if (!again || !(*again == *value) || brevlo::to_json(*again) != written) std::abort();
  return 0;
}
