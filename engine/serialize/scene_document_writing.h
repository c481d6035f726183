// Writing a scene document: which blocks, which hierarchy and which
// selection it holds, and the document itself in its order of records.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_fwd.h"
#include "engine/result/result.h"
#include "engine/serialize/serializer.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::editor::sceneio {

using ecs::Entity;

// The scene a save writes: `scene`, or without one the scene block made
// last.
Entity sceneToWrite(const ecs::Registry& registry, Entity scene);

// The blocks a scene document holds, the block made last first: the scene,
// the design blocks of that scene or of none (neither generated nor page
// titles) and every render block.
std::vector<Entity> blocksToWrite(const ecs::Registry& registry, Entity scene);
// Whether blocksToWrite(`scene`) lists `e`, told from `e` alone.
bool isBlockToWrite(const ecs::Registry& registry, Entity scene, Entity e);
// Holds `written`, blocks listed as blocksToWrite lists them, so that it
// lists them in that order again, whatever order they were made in since;
// the other blocks stay where they are held.
void holdInWrittenOrder(ecs::Registry& registry, std::span<const Entity> written);

// The type key of the first block of blocksToWrite(`scene`) whose type
// `types` does not hold (the empty key for a block without one); none when
// every block has a registered type.
std::optional<std::string> unregisteredTypeToWrite(const ecs::Registry& registry,
                                                   designblocks::DesignBlocksRegistry& types, Entity scene);

// The children of `block` that the document's hierarchy lists: neither
// generated nor page titles, in their order.
std::vector<Entity> childrenToWrite(const entities::SceneEntitiesService& sceneEntities, Entity block);

// The selected design blocks a document lists, the one selected last first;
// generated blocks and page titles are left out.
std::vector<Entity> selectionToWrite(const ecs::Registry& registry);

// Nothing when a load with the engine's settings would keep every string of
// the blocks of `blocks` (serialize::checkDocumentStrings: each kind's
// budget, and the longest token as written), else that refusal, its
// context saying that nothing is saved: a save the host asks for checks
// first, so that a document it writes loads again (a budget lowered after
// a string was set would otherwise make one its own load refuses).
std::optional<Error> checkStringsToSave(core::ServiceRegistry& services, std::span<const Entity> blocks);
// The same for the blocks of the scene document of `scene` (blocksToWrite).
std::optional<Error> checkSceneStringsToSave(core::ServiceRegistry& services, Entity scene);

// The number of blocks the document of `scene` holds.
std::size_t countBlocksToWrite(const ecs::Registry& registry, Entity scene);

// A stream over room reserved for a few kilobytes per element, so that a
// large document is not copied each time the stream outgrows its buffer;
// room never written is never touched. The room of the last save (`json`)
// is used again when it is large enough: its pages are mapped already.
constexpr std::size_t kReservedBytesPerElement = 4096;

std::ostringstream streamWithRoomFor(std::size_t elements, std::string&& json);

// Writes the JSON text of the scene document of `scene` (the null entity:
// the scene block made last) to `stream`: format and version, the blocks,
// the hierarchy, the selection, the archive flag, spot colours, typefaces,
// template strings and settings (those of `records`). Fails when a block
// cannot be written; `checkedForLoad`, also when a load with the engine's
// limits would refuse what was written (serialize::writeCheckedDocument):
// the stream then holds a document nobody is to be handed.
Result<void> writeSceneBody(core::ServiceRegistry& services, std::ostream& stream, Entity scene, bool partOfArchive,
                            const serialize::KeptDocumentRecords& records, bool checkedForLoad);

}  // namespace qor::editor::sceneio
