// One block inside a document: its UUID, type key, base properties and the
// properties of its type, as the keys of the JSON object the document
// writer has opened for it.
#pragma once

#include <string>

#include "engine/ecs/entity.h"

namespace qor::serialize {

class JSONOutputArchive;
class JSONInputArchive;

// Writes "uuid", "id", the base-property record and the type's keys. A block
// whose type key is not registered throws a cereal::Exception.
void saveDesignBlock(JSONOutputArchive& archive, ecs::Entity block);

// Reads the element of the archive's current object into `block`, which
// the caller created and which has no block components yet. Throws (as the
// record readers do) for a missing key, a value of the wrong kind or range,
// and with "Tried to deserialize designblock that is not registered." for an
// unknown type key.
void loadDesignBlock(JSONInputArchive& archive, ecs::Entity block);

// Maps the type key of an older document to today's, in place, for an
// element of base-property version `version`; keys of version 14 and later
// stay.
void translateLegacyTypeKey(std::string& key, int version);

}  // namespace qor::serialize
