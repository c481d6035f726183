// Reading a scene document, step by step: the header, the structure
// checked before anything changes, the reading aside, the scene replaced,
// and the loaded blocks put in their places.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/serialize/aside_reading.h"
#include "engine/serialize/block_references.h"
#include "engine/serialize/document_hierarchy.h"
#include "engine/serialize/document_json.h"
#include "engine/serialize/document_state.h"
#include "engine/serialize/scene_header.h"
#include "engine/serialize/streamed_elements.h"
#include "engine/types/json_limits.h"
#include "engine/types/uri.h"

namespace qor::editor::sceneio {

// Parses the text (in place: `document` points into `text`) within
// `limits`, leaving out the members no reader reads
// (serialize::parseDocumentText), and checks the keys every scene document
// has: the format, the version and, from 1.5.0, whether the document is
// part of an archive, which needs its location.
// With `elements`, the document's elements go to it as the parse meets them
// where it takes them (StreamedElements).
Result<SceneHeader> readSceneHeader(std::span<char> text, Json& document, const std::optional<types::URI>& source,
                                    const types::JsonLimits& limits, StreamedElements* elements = nullptr);

// The structure of a scene document: its elements, its hierarchy (a forest
// of known blocks, rooted in one of them) and its selection.
struct SceneStructure {
  std::vector<ElementEntry> entries;
  HierarchyRecord hierarchy;
  std::unordered_map<std::uint32_t, std::uint32_t> parents;
  std::vector<std::uint32_t> selectedIds;
};

// A document of more than `maxBlocks` elements is refused
// (serialize::checkDocumentBlocks) before its elements are read.
// Elements that came through `elements` are checked there, the same way.
Result<SceneStructure> checkSceneStructure(const Json& document, const SceneHeader& header, std::size_t maxBlocks,
                                           std::size_t maxAncestors, StreamedElements* elements = nullptr);

// Reads every element of the document into the entity of its own id
// (where that id is free, else into a new one).
LoadedBlocks readElementsUnderTheirIds(core::ServiceRegistry& services, Json& document,
                                       const SceneStructure& structure, bool oldForm);

// The first reading, aside (see AsideReading): the engine-state records and
// every element under its own id, with the kinds of their references
// checked, into `read`. Nobody hears of it.
// Elements that came through `elements` were read there, aside already.
Result<void> readSceneAside(core::ServiceRegistry& services, Json& document, const SceneHeader& header,
                            const SceneStructure& structure, bool applyDocumentState, SceneDocumentState& state,
                            LoadedBlocks& read, StreamedElements* elements = nullptr);

// Clears the scene and moves the blocks read aside (`read`: each element in
// its id where that was free, else in a new one) in under the same ids. When
// something took one of those ids while the old scene went, the document is
// read again, each element into its id where that is free and into a new
// one otherwise; without the document's elements (`streamed`: they were
// read as the parse met them) the load fails then. The references are
// mapped to the blocks made.
Result<LoadedBlocks> replaceScene(core::ServiceRegistry& services, Json& document, const SceneHeader& header,
                                  const SceneStructure& structure, AsideReading& reading, LoadedBlocks read,
                                  bool streamed = false);

// The blocks of a loaded scene take their places: the types' fix-ups, the
// hierarchy, the root, the selection, the scene references, the page
// dimensions and the stack of a stack layout.
void placeSceneBlocks(core::ServiceRegistry& services, const SceneStructure& structure, const LoadedBlocks& blocks);

// Gives every block of `order` the nearest scene among its ancestors as its
// SceneRef.
void setSceneReferences(ecs::Registry& registry, const std::vector<Entity>& order);

// The scene takes the page dimensions that
// designblocks::recordedScenePageDimensions finds among its pages.
void fillPageDimensions(ecs::Registry& registry, Entity root);

// A scene in a stack layout whose children hold no stack gains one, a
// vertical stack 10 units apart, that takes the scene's pages.
void addMissingStack(core::ServiceRegistry& services, Entity root);

// After a load the editor is in transform mode with selection and hover
// allowed and the arrow cursor.
void resetEditorState(core::ServiceRegistry& services);

}  // namespace qor::editor::sceneio
