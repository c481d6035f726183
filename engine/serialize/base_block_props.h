// The base-property record of a block element: placement and appearance of
// design blocks, then the state every block shares. The writer always
// writes the newest record version; the reader accepts every older one.
//
// Failures are exceptions, as with the value types' JSON forms: a key the
// version requires and the element lacks is the archive's exception, a value
// of the wrong JSON type, outside its field or enumeration, or not finite a
// cereal::Exception or types::JsonFormError. The caller (the document
// loader) turns them into its load error.
#pragma once

#include <cstdint>

#include "engine/ecs/entity.h"
#include "engine/utils/archive_fwd.h"

namespace qor::entities {
class BaseEntitiesService;
}  // namespace qor::entities

namespace qor::serialize {

class ChildPositions;

// The record version the writer writes and the newest the reader knows; a
// newer one is read like it.
inline constexpr std::int16_t kBaseBlockPropsVersion = 45;

// Writes "base_props_version" and the record's keys into the current object;
// `positions` gives the block's place among its siblings.
void saveBaseBlockProps(cereal::JSONOutputArchive& archive, ecs::Entity block, entities::BaseEntitiesService& scene,
                        ChildPositions& positions);

// Reads the record of `version` (its "base_props_version", which the caller
// has read) into `block`, which the block type has initialised, and stores
// the version as designblocks::DeserializedBaseBlockVersion.
void loadBaseBlockProps(cereal::JSONInputArchive& archive, ecs::Entity block, entities::BaseEntitiesService& scene,
                        std::int16_t version);

}  // namespace qor::serialize
