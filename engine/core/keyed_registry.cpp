/*
 * Ends the process with a message when a key rule is broken; the registry template picks the
 * overload that prints the key when the key converts to a string view.
 */
#include "engine/core/keyed_registry.h"

#include "engine/utils/abort.h"

namespace qor::core::detail {

void abortDuplicateKey() { utils::abortWithMessage("An item has already been registered with the given key!"); }

void abortDuplicateKey(std::string_view key) {
  utils::abortWithMessage("An item has already been registered with the given key: '{}'!", key);
}

void abortKeyNotFound() { utils::abortWithMessage("Key not found!"); }

void abortKeyNotRegistered() { utils::abortWithMessage("An item with the given key has not been registered yet!"); }

}  // namespace qor::core::detail
