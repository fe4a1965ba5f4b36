// The stored-entry decoder on arbitrary bytes, both as given and with the
// right check appended so that the fuzzer reaches past it: no crash, no
// allocation beyond the input's size, and whatever is accepted encodes back
// to exactly the bytes it was decoded from. The key is a fixed one: what it
// changes is the check's seed.
#include <xxhash.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cache/entry_codec.h"

namespace {

constexpr std::string_view kKey = "key of the fuzzed entry";

void check(std::string_view bytes) {
  const std::optional<brevlo::DecodedEntry> decoded = brevlo::decode_entry(bytes, kKey);
  if (!decoded) return;
  if (brevlo::encode_entry(decoded->indexed, decoded->with_uses, kKey) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  std::string checked(input);
  const std::uint64_t sum = XXH3_64bits_withSeed(checked.data(), checked.size(), XXH3_64bits(kKey.data(), kKey.size()));
  for (int i = 0; i < 8; ++i) checked.push_back(static_cast<char>(sum >> (8 * i)));
  check(checked);
  return 0;
}
