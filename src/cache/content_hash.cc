/*
 * Hashes a text's bytes in one call, keeping no state.
 */
#include "cache/content_hash.h"

#include <xxhash.h>

namespace brevlo {

ContentHash content_hash(std::string_view text) {
  XXH128_canonical_t canonical;
  // Canonical form is big-endian, so equal texts give equal bytes whatever the CPU's byte order.
  XXH128_canonicalFromHash(&canonical, XXH3_128bits(text.data(), text.size()));
  ContentHash hash;
  static_assert(sizeof canonical.digest == sizeof hash.bytes);
  for (std::size_t i = 0; i < hash.bytes.size(); ++i) hash.bytes[i] = canonical.digest[i];
  return hash;
}

}  // namespace brevlo
