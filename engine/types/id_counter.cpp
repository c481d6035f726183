/*
 * Builds the error for exhausted ids and an exception that keeps only that error's message text.
 */
#include "engine/types/id_counter.h"

#include <string>

namespace qor::types {

Error idsUsedUp(std::string_view what, std::uint64_t last) {
  return makeError(ErrorId::UTILS_IDS_USED_UP, {{"what", std::string(what)}, {"count", std::int64_t(last)}});
}

IdsUsedUpError::IdsUsedUpError(const Error& error) : std::runtime_error(error.getMessageText()) {}

}  // namespace qor::types
