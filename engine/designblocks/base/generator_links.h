// The links from generated blocks to the blocks they belong to, kept on
// both ends: a GeneratorRelationship on the generated block and, on its
// generator, the GeneratedLinks that find it again without a walk over
// every link in the scene. Production code makes every link through
// linkToGenerator, so that both ends agree.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"

namespace qor::designblocks {

// On a generator: the entities linked to it by linkToGenerator, in the
// order the links were made. Some may have gone since or name another
// generator now (readers check); they are dropped once the list has grown
// to `compactAt`, which is then set to twice what is kept.
struct GeneratedLinks {
  std::vector<ecs::Entity> value;
  std::size_t compactAt = 16;
};

// Gives `generated` a GeneratorRelationship naming `generator` (replacing
// one it has) and records it in the generator's GeneratedLinks.
void linkToGenerator(ecs::Registry& registry, ecs::Entity generated, ecs::Entity generator);

// Appends to `out` the live entities whose GeneratorRelationship names
// `generator` now, in the order they were linked (an entity linked to it
// twice may come twice).
void appendLinkedTo(const ecs::Registry& registry, ecs::Entity generator, std::vector<ecs::Entity>& out);

}  // namespace qor::designblocks
