// SHA-256 (FIPS 180-4) of resource bytes, as Base64 text, for the resource
// reports of the document saves.
#include <cstdint>
#include <string>

#include "api/qor_documents.h"
#include "engine/serialize/text_envelope.h"
#include "engine/utils/sha256.h"

namespace qor::documents {

std::string sha256Base64(const std::uint8_t* data, std::size_t length) {
  const auto digest = utils::sha256(data, length);
  return serialize::encodeBase64(digest.data(), digest.size());
}

}  // namespace qor::documents
