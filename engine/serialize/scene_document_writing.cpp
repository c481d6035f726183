/*
 * Turns the design blocks of one scene into the JSON text of a scene document. Writing settles
 * which scene is meant, lists its blocks once, and derives the elements, hierarchy and typefaces
 * from that one list, so that these parts agree. When the document has to load again, the counts
 * are held to the limits before any text goes out, and the text itself is checked as it passes
 * through the stream. The other functions answer questions a save asks beforehand, by the same
 * rule of which blocks belong. Storages are walked from the last held to the first, and the
 * written order rests on that.
 */
#include "engine/serialize/scene_document_writing.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/serialize/block_budget.h"
#include "engine/serialize/block_references.h"
#include "engine/serialize/checked_document_stream.h"
#include "engine/serialize/design_block_element.h"
#include "engine/serialize/document_hierarchy.h"
#include "engine/serialize/document_json.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/document_resources.h"
#include "engine/serialize/document_state.h"
#include "engine/serialize/effect_stack_budget.h"
#include "engine/serialize/document_list_budgets.h"
#include "engine/serialize/list_budget.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/settings/list_length_limit.h"
#include "engine/settings/setting_limits.h"
#include "engine/types/json_fields.h"
#include "engine/utils/abort.h"
#include "engine/utils/huge_pages.h"

namespace qor::editor::sceneio {

using namespace types::jsonfields;

namespace {

// The hierarchy a scene document holds: the children of each written block
// (page titles left out), and the root.
struct WrittenHierarchy {
  // Stays null when no written block carries the RootSceneTag.
  Entity root = ecs::nullEntity;
  // A list of pairs, not a map, so that the parents keep the order of the elements. A block
  // without children has an entry too, with an empty list.
  std::vector<std::pair<Entity, std::vector<Entity>>> children;
};

// Looks for the root among the written elements only, so a root scene that is left out of the
// document is never named as its root.
WrittenHierarchy hierarchyToWrite(entities::SceneEntitiesService& sceneEntities, const std::vector<Entity>& elements) {
  auto& registry = sceneEntities.registry;
  WrittenHierarchy hierarchy;
  for (const Entity e : elements) {
    hierarchy.children.emplace_back(e, childrenToWrite(sceneEntities, e));
    if (registry.allOf<scene::RootSceneTag>(e)) hierarchy.root = e;
  }
  return hierarchy;
}

}  // namespace

std::vector<Entity> childrenToWrite(const entities::SceneEntitiesService& sceneEntities, Entity block) {
  std::vector<Entity> children;
  designblocks::DesignBlockUtils::collectChildren(block, sceneEntities, false, false, children);
  // Page titles go after collecting; the children that remain keep their order.
  std::erase_if(children, [&](Entity c) { return isPageTitle(sceneEntities.registry, c); });
  return children;
}

std::vector<Entity> selectionToWrite(const ecs::Registry& registry) {
  std::vector<Entity> selected;
  const auto* tags = registry.findStorage<selection::SelectedTag>();
  // Without a storage the count starts at 0, the loop never runs and `tags` is not dereferenced.
  // The counter is unsigned, so it stops at 0 and reads at pos - 1 rather than counting below
  // zero.
  for (std::size_t pos = tags ? tags->size() : 0; pos > 0; --pos) {
    const Entity e = tags->at(pos - 1);
    // The selection tag alone does not make an entity a design block, so that is asked first.
    if (registry.allOf<designblocks::DesignBlockTag>(e) && !registry.allOf<designblocks::GeneratedDesignBlockTag>(e) &&
        !isPageTitle(registry, e)) {
      selected.push_back(e);
    }
  }
  return selected;
}

// A scene that is given is returned as it is, without a check of its type. Otherwise the type
// storage is searched from its end: holding scene A, a page and scene B, it yields B. With no
// scene block the result is the null entity, which callers have to expect.
Entity sceneToWrite(const ecs::Registry& registry, Entity scene) {
  if (scene != ecs::nullEntity) return scene;
  if (const auto* types = registry.findStorage<designblocks::DesignBlockType>()) {
    for (std::size_t pos = types->size(); pos > 0; --pos) {
      const Entity e = types->at(pos - 1);
      if (registry.get<designblocks::DesignBlockType>(e).key == designblocks::kSceneTypeKey) return e;
    }
  }
  return scene;
}

namespace {

// Whether the document of `scene` holds the design block `e`.
bool writesDesignBlock(const ecs::Registry& registry, Entity scene, Entity e) {
  // Asked before anything else, so a generated block is left out even when it is also a render
  // block.
  if (registry.allOf<designblocks::GeneratedDesignBlockTag>(e) || isPageTitle(registry, e)) return false;
  // A scene is judged by identity alone; its own SceneRef, if it has one, plays no part.
  if (registry.allOf<scene::SceneTag>(e)) return e == scene;
  if (registry.allOf<designblocks::RenderBlockTag>(e)) return true;
  const auto* ref = registry.tryGet<scene::SceneRef>(e);
  // A block that names no scene is written too, so blocks attached to nothing are kept in the
  // document.
  return !ref || ref->value == scene;
}

// The entities left out, by entity index, as writesDesignBlock leaves them
// out, each found in the storage that leaves it out: the generated blocks,
// the page titles, the other scenes, and the blocks naming another scene
// (but render blocks).
std::vector<Entity> leftOutBlocks(const ecs::Registry& registry, Entity scene) {
  // Each slot holds the whole entity, not just a flag, so a lookup by index can still tell apart
  // two entities that share an index. The null entity marks an index where nothing is left out.
  std::vector<Entity> left;
  const auto leave = [&](Entity e) {
    const std::uint32_t index = ecs::entityIndex(e);
    // Grows to at least double, so that rising indices do not resize each time: with 4 slots,
    // index 4 gives 8 slots, while index 20 gives 21.
    if (left.size() <= index) left.resize(std::max<std::size_t>(index + 1, 2 * left.size()), ecs::nullEntity);
    left[index] = e;
  };
  if (const auto* generated = registry.findStorage<designblocks::GeneratedDesignBlockTag>()) {
    for (const Entity e : generated->packed()) leave(e);
  }
  if (const auto* kinds = registry.findStorage<designblocks::DesignBlockKind>()) {
    for (std::size_t pos = 0; pos < kinds->size(); ++pos) {
      if (isPageTitleKind(kinds->valueRef(pos))) leave(kinds->at(pos));
    }
  }
  if (const auto* scenes = registry.findStorage<scene::SceneTag>()) {
    for (const Entity e : scenes->packed()) {
      if (e != scene) leave(e);
    }
  }
  if (const auto* refs = registry.findStorage<scene::SceneRef>()) {
    for (std::size_t pos = 0; pos < refs->size(); ++pos) {
      const Entity e = refs->at(pos);
      // Scenes and render blocks are skipped because writesDesignBlock decides on them before it
      // looks at the reference. Without this, a render block naming another scene would be lost.
      if (refs->valueRef(pos).value != scene && !registry.anyOf<scene::SceneTag, designblocks::RenderBlockTag>(e)) {
        leave(e);
      }
    }
  }
  return left;
}

}  // namespace

// Takes `scene` literally: given the null entity, every scene counts as another one and is left
// out. Callers that may hold a null entity pass it through sceneToWrite first.
std::vector<Entity> blocksToWrite(const ecs::Registry& registry, Entity scene) {
  std::vector<Entity> elements;
  const auto* tags = registry.findStorage<designblocks::DesignBlockTag>();
  if (tags == nullptr) return elements;
  // A walk of the storages that leave blocks out, in place of a look at
  // each block's components.
  const std::vector<Entity> left = leftOutBlocks(registry, scene);
  elements.reserve(tags->size());
  for (std::size_t pos = tags->size(); pos > 0; --pos) {
    const Entity e = tags->at(pos - 1);
    const std::uint32_t index = ecs::entityIndex(e);
    // An index past the end was never left out, so the block is written: with 8 slots, index 12
    // needs no lookup.
    if (index >= left.size() || left[index] != e) elements.push_back(e);
  }
#ifndef NDEBUG
  // Debug builds compare both ways of telling, order included. A change to the rule in
  // writesDesignBlock therefore needs the same change in leftOutBlocks, or the program aborts
  // here.
  std::vector<Entity> each;
  for (std::size_t pos = tags->size(); pos > 0; --pos) {
    if (writesDesignBlock(registry, scene, tags->at(pos - 1))) each.push_back(tags->at(pos - 1));
  }
  if (each != elements) {
    utils::abortWithMessage("The blocks to write told from the storages are {}, not the {} each block tells",
                            elements.size(), each.size());
  }
#endif
  return elements;
}

bool isBlockToWrite(const ecs::Registry& registry, Entity scene, Entity e) {
  const auto* tags = registry.findStorage<designblocks::DesignBlockTag>();
  // The tag is asked here because writesDesignBlock takes for granted that it is given a design
  // block.
  return tags != nullptr && tags->contains(e) && writesDesignBlock(registry, scene, e);
}

std::optional<std::string> unregisteredTypeToWrite(const ecs::Registry& registry,
                                                   designblocks::DesignBlocksRegistry& types, Entity scene) {
  // A scene holds few types among many blocks: each is looked up once (at
  // most as many as are registered are remembered).
  std::vector<std::string_view> registered;
  // An empty optional means that every type is registered, while an optional holding an empty
  // string means a block without a type. Callers must not treat the two alike.
  for (const Entity e : blocksToWrite(registry, scene)) {
    const auto* type = registry.tryGet<designblocks::DesignBlockType>(e);
    const std::string_view key = type ? std::string_view(type->key) : std::string_view();
    if (std::find(registered.begin(), registered.end(), key) != registered.end()) continue;
    if (types.tryGet(std::string(key)) == nullptr) return std::string(key);
    // Only registered keys get here, as the first unregistered one returns. The views point into
    // the type components, which nothing changes during the walk.
    registered.push_back(key);
  }
  return std::nullopt;
}

void holdInWrittenOrder(ecs::Registry& registry, std::span<const Entity> written) {
  // blocksToWrite walks the design blocks from the one held last.
  const std::vector<Entity> held(written.rbegin(), written.rend());
  registry.storage<designblocks::DesignBlockTag>().arrange(held);
}

std::size_t countBlocksToWrite(const ecs::Registry& registry, Entity scene) {
  return blocksToWrite(registry, sceneToWrite(registry, scene)).size();
}

std::ostringstream streamWithRoomFor(std::size_t elements, std::string&& json) {
  // One element's room more than there are elements, for the records around them: 3 elements
  // reserve 4 * 4096 = 16384 bytes, and an empty scene still gets 4096.
  const std::size_t room = (elements + 1) * kReservedBytesPerElement;
  std::string reserved = std::move(json);
  reserved.clear();
  if (reserved.capacity() < room) {
    reserved = std::string();
    reserved.reserve(room);
    utils::adviseHugePages(reserved.data(), reserved.capacity());
  }
  // Moved rather than copied: a copy of an empty string would not carry the reserved room along.
  return std::ostringstream(std::move(reserved));
}

namespace {

// What a load of a document of `elements` and `records` checks besides its
// text and its blocks' strings: the blocks, their ancestors, effects and
// lists, the number of variables and spot colours, and the template
// variables' values, which it holds to the text limit.
std::optional<Error> checkLoadedCounts(core::ServiceRegistry& services, std::span<const Entity> elements,
                                       const serialize::KeptDocumentRecords& records) {
  // The checks run in turn and the first refusal is returned, so a document over several limits
  // reports just one of them.
  const settings::QORSettings& settings = serialize::documentSettings(services);
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (auto refused = serialize::checkWrittenBlocks(settings, registry, elements)) return refused;
  if (auto refused = serialize::checkWrittenEffectStacks(settings, registry, elements)) return refused;
  if (auto refused = serialize::checkWrittenBlockLists(settings, registry, elements)) return refused;
  if (auto refused = settings::checkListLength(settings, settings::kVariablesList, records.templateVariables.size())) {
    return refused;
  }
  if (auto refused = serialize::checkSpotColorCount(settings, records.spotColors, {})) return refused;
  for (const auto& [name, value] : records.templateVariables) {
    // The name goes into the message so that the user can tell which of the variables is too long.
    if (auto refused = settings::checkSettingLimit(settings.text.maxLength, "text/maxLength",
                                                   fmt::format("Variable \"{}\" value length", name),
                                                   static_cast<std::int64_t>(value.size()))) {
      return refused;
    }
  }
  return std::nullopt;
}

Result<void> writeBody(core::ServiceRegistry& services, std::ostream& stream, Entity scene, bool partOfArchive,
                       const serialize::KeptDocumentRecords& records, bool checkedForLoad) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  // Settled before the blocks are listed, since blocksToWrite does not look for a scene itself.
  scene = sceneToWrite(registry, scene);
  const std::vector<Entity> elements = blocksToWrite(registry, scene);
  if (checkedForLoad) {
    if (auto refused = checkLoadedCounts(services, elements, records)) {
      // Replaces the context of the first entry, so the refusal speaks of the save and not of a
      // load.
      refused->entries()[0].context = std::string(serialize::kNothingSaved);
      return std::move(*refused);
    }
  }
  const WrittenHierarchy hierarchy = hierarchyToWrite(sceneEntities, elements);
  const std::vector<assets::AssetDefinition> typefaces = typefacesOfTexts(registry, elements, records.typefaces);
  // Checked apart from the other counts because this list exists only once the texts' typefaces
  // are joined with those of the records.
  if (checkedForLoad) {
    if (auto refused = serialize::checkTypefaceLists(serialize::documentSettings(services), typefaces)) {
      refused->entries()[0].context = std::string(serialize::kNothingSaved);
      return std::move(*refused);
    }
  }
  const std::vector<Entity> selected = selectionToWrite(registry);

  return guardedLoad(
      [](const std::string& message) { return detailError(fmt::format("Could not write the scene: {}", message)); },
      [&] {
        // The archive closes the outermost JSON object in its destructor, so the text is complete
        // only when this lambda ends. It must not outlive `stream`.
        serialize::JSONOutputArchive archive(stream, &services);
        // The same archive seen as its base: the record helpers and saveDesignBlock write through
        // one writer, so the records appear in the order of the calls.
        cereal::JSONOutputArchive& out = archive;
        writeString(out, "format", kSceneFormat);
        writeString(out, "version", serialize::versionToString(serialize::kSceneDocumentVersion));
        writeArray(out, "designElements", [&] {
          for (const Entity e : elements) {
            writeElement(out, [&] {
              writeUint(out, "entity", ecs::toIntegral(e));
              serialize::saveDesignBlock(archive, e);
            });
          }
        });
        writeNode(out, "hierarchy", [&] { writeHierarchy(out, hierarchy.root, hierarchy.children); });
        writeIdArray(out, "selected", selected);
        writeBool(out, "isPartOfArchive", partOfArchive);
        writeSpotColors(out, records);
        writeDocumentTypefaces(out, typefaces);
        writeTemplateStrings(out, records);
        writeSettings(out, records);
        // These two lists are always written, and always empty.
        writeArray(out, "externalImageAssets", [] {});
        writeArray(out, "externalAssetCategories", [] {});
      });
}

}  // namespace

std::optional<Error> checkStringsToSave(core::ServiceRegistry& services, std::span<const Entity> blocks) {
  auto refused = serialize::checkDocumentStrings(services, blocks);
  // Only a refusal has entries to relabel; without one the empty optional passes through.
  if (refused) {
    refused->entries()[0].context = std::string(serialize::kNothingSaved);
  }
  return refused;
}

std::optional<Error> checkSceneStringsToSave(core::ServiceRegistry& services, Entity scene) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const std::vector<Entity> blocks = blocksToWrite(registry, sceneToWrite(registry, scene));
  return checkStringsToSave(services, blocks);
}

Result<void> writeSceneBody(core::ServiceRegistry& services, std::ostream& stream, Entity scene, bool partOfArchive,
                            const serialize::KeptDocumentRecords& records, bool checkedForLoad) {
  // Writing reads the scene: the history's kept states need no copies of
  // what the writers reach writably.
  Result<void> written;
  // The callback's result leaves through `written`, captured by reference, on both paths.
  services.get<entities::SceneEntitiesService>().registry.readUnkept([&] {
    if (!checkedForLoad) {
      written = writeBody(services, stream, scene, partOfArchive, records, false);
      return;
    }
    // The body has to write to `out`, the stream handed in here, and not to `stream`: text sent
    // straight to `stream` would pass by the check.
    written = serialize::writeCheckedDocument(stream, serialize::documentSettings(services), [&](std::ostream& out) {
      return writeBody(services, out, scene, partOfArchive, records, true);
    });
  });
  return written;
}

}  // namespace qor::editor::sceneio
