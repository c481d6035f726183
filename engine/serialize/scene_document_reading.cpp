/*
 * Takes a scene document from its text to placed blocks in the scene's registry, in stages that
 * each rely on the one before. The header decides which members must be present, and the structure
 * check collects ids, hierarchy and selection. Then the blocks are read and held to the budgets,
 * the old scene is cleared and the new blocks take its place. Placing them links parents, root,
 * selection and page sizes. Exceptions from the archive code are turned into error results by
 * guardedLoad(). Blocks may also arrive already read, as streamed elements, and the array in the
 * document is then not used.
 */
#include "engine/serialize/scene_document_reading.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_legacy_font_sizes.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/document_page_dimensions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/layout/layout_change_tracker.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/hierarchy_validation.h"
#include "engine/serialize/read_block_budgets.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_in_place_parse.h"

namespace qor::editor::sceneio {

using namespace types::jsonfields;

Result<SceneHeader> readSceneHeader(std::span<char> text, Json& document, const std::optional<types::URI>& source,
                                    const types::JsonLimits& limits, StreamedElements* elements) {
  QOR_TRY_VOID(serialize::parseDocumentText(text, document, limits, ErrorId::EDITOR_SCENE_INPUT_INVALID,
                                            kSceneDocumentMembers, elements));
  // A document that is no object fails at the first key, so a bare array is reported as missing
  // "format".
  for (const char* key : {"format", "version"}) {
    if (!document.IsObject() || !member(document, key)) {
      return Error(ErrorId::EDITOR_SCENE_MISSING_REQUIRED_KEY, {{"key", std::string(key)}});
    }
  }
  const JsonValue& format = *member(document, "format");
  // The comparison uses the stored length, so a name with a null character inside is not taken for
  // its shorter beginning.
  if (!format.IsString() ||
      (std::string_view(format.GetString(), format.GetStringLength()) != kSceneFormat &&
       std::string_view(format.GetString(), format.GetStringLength()) != kLegacySceneFormat)) {
    return Error(ErrorId::EDITOR_UNSUPPORTED_SERIALIZATION_FORMAT);
  }
  Result<serialize::DocumentVersion> version = readDocumentVersion(*member(document, "version"), invalidScene);
  if (!version) return version.error();
  SceneHeader header{*version};
  // Older documents are not asked for the flag. From 1.5.0 on it is required, and a scene that is
  // part of an archive is refused unless the caller gives its source.
  if (header.atLeast(1, 5, 0)) {
    const JsonValue* flag = member(document, "isPartOfArchive");
    if (!flag) return invalidScene("JSON Parsing failed - provided NVP (isPartOfArchive) not found");
    if (!flag->IsBool()) return invalidScene("Serialization JSON error - member (isPartOfArchive) has the wrong type");
    header.partOfArchive = flag->GetBool();
    if (header.partOfArchive && !source) return Error(ErrorId::EDITOR_SCENE_REQUIRES_URL_LOAD);
  }
  return header;
}

Result<SceneStructure> checkSceneStructure(const Json& document, const SceneHeader& header, std::size_t maxBlocks,
                                           std::size_t maxAncestors, StreamedElements* elements) {
  // Streamed elements give both the count and the entries themselves; otherwise both come from the
  // array.
  const bool streamed = elements != nullptr && elements->streamed();
  // Each element makes a block: too many are refused before any is looked at.
  if (const JsonValue* array = member(document, "designElements"); array && array->IsArray()) {
    const std::size_t count = streamed ? elements->count() : array->Size();
    if (auto refused = serialize::checkDocumentBlocks(count, maxBlocks, ErrorId::EDITOR_SCENE_INPUT_INVALID)) {
      return *refused;
    }
  }
  SceneStructure structure;
  Result<void> checked = guardedLoad(invalidScene, [&] {
    // Filled while the entries are gathered. The checks of the hierarchy, its parents and the root
    // all compare against it, so the entries have to come first.
    serialize::DocumentIds known;
    structure.entries = streamed ? elements->entries(known)
                                 : scanElements(required(document, "designElements"), header.oldForm(), true, known);
    ForestCheck forest(known);
    structure.hierarchy = readHierarchy(required(document, "hierarchy"), forest);
    serialize::requireKnownHierarchyParents(structure.hierarchy.children, known);
    forest.requireAcyclic(maxAncestors);
    // Taken only after the acyclic check, which still needs the forest.
    structure.parents = forest.takeParents();
    const std::uint32_t root = structure.hierarchy.root;
    // The null entity's number stands for a document without a root and is let through. Any other
    // root must be a known block, which lets markRoot() look it up without a test.
    if (root != ecs::toIntegral(ecs::nullEntity) && !known.contains(root)) {
      throw cereal::Exception(fmt::format("the hierarchy's root {} is not a block of the document", root));
    }
    // Required from 1.1 on, so a 1.0 document without it loads with nothing selected. Ids that
    // name no block are not refused here; markSelection() passes over them.
    if (header.version.major > 1 || (header.version.major == 1 && header.version.minor >= 1)) {
      const JsonValue& selected = required(document, "selected");
      if (!selected.IsArray()) failWrongType("selected");
      for (const JsonValue& id : selected.GetArray()) structure.selectedIds.push_back(idOf(id, "selected"));
    }
    // Just the kind is checked here, before any block is read from the array.
    if (header.atLeast(1, 8, 0) && !required(document, "documentTypefaces").IsArray()) {
      failWrongType("documentTypefaces");
    }
  });
  if (!checked) return checked.error();
  return structure;
}

// Creates the blocks in the order of the entries, asking the registry for the document's own ids.
// `structure` must come from the same document, since its entries say what to read.
LoadedBlocks readElementsUnderTheirIds(core::ServiceRegistry& services, Json& document,
                                       const SceneStructure& structure, bool oldForm) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  LoadedBlocks blocks;
  blocks.byId.reserve(structure.entries.size());
  blocks.order.reserve(structure.entries.size());
  serialize::JSONInputArchive archive(document, &services);
  readElements(archive, structure.entries, oldForm, [&](std::uint32_t id) {
    // The document's id is stored beside the entity that create() returns. Later steps go through
    // this map and need not assume that the two are equal.
    const Entity e = registry.create(Entity{id});
    blocks.byId.emplace(id, e);
    blocks.order.push_back(e);
    return e;
  });
  return blocks;
}

Result<void> readSceneAside(core::ServiceRegistry& services, Json& document, const SceneHeader& header,
                            const SceneStructure& structure, bool applyDocumentState, SceneDocumentState& state,
                            LoadedBlocks& read, StreamedElements* elements) {
  // Document state is read first, then the blocks, then references and budgets are checked on the
  // finished blocks. On a failure `state` and `read` may be partly filled, so the caller must not
  // use them.
  return guardedLoad(invalidScene, [&] {
    {
      // The inner scope ends this archive before the blocks are read through another one over the
      // same document.
      serialize::JSONInputArchive archive(document, &services);
      readDocumentState(services, archive, header, applyDocumentState, state);
    }
    read = elements != nullptr && elements->streamed()
               ? elements->blocks()
               : readElementsUnderTheirIds(services, document, structure, header.oldForm());
    // `parents` comes from the structure check, as no hierarchy has been applied to these blocks
    // yet.
    checkReferenceKinds(services.get<entities::SceneEntitiesService>().registry, read.byId, structure.parents);
    // The lambda returns nothing, so a refusal leaves it as an exception that carries the whole
    // error.
    if (auto refused = serialize::checkReadBlocks(serialize::documentSettings(services),
                                                  services.get<entities::SceneEntitiesService>().registry,
                                                  read.byId.entries())) {
      throw LoadFailure{std::move(*refused)};
    }
  });
}

Result<LoadedBlocks> replaceScene(core::ServiceRegistry& services, Json& document, const SceneHeader& header,
                                  const SceneStructure& structure, AsideReading& reading, LoadedBlocks read,
                                  bool streamed) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  // The old scene is gone from here on, and a failure further down leaves an empty one. Checks
  // that can refuse a document therefore belong before this call. Clearing first also frees the
  // ids that the new blocks are to take.
  sceneEntities.clear();
  // The blocks come back under the ids they had (an undo reloads the scene
  // it replaces): the layout's nodes of the old blocks would take them for
  // blocks already laid out and leave them without frames. The next pass
  // lays the new scene out from scratch.
  if (auto* flexbox = services.getService<layout::FlexboxLayoutService>()) flexbox->changes().everything = true;
  LoadedBlocks blocks;
  // A document lists the blocks the one made last first (blocksToWrite): they
  // are held in the order the engine that wrote it held them, the reverse of
  // the document's, so that a save of the loaded scene lists them as the
  // document does.
  reading.reverseOrder();
  // For entries 9, 7, 4 this is 4, 7, 9. `read.order` itself keeps the document's order, and the
  // result is returned in that order on both paths.
  const std::vector<Entity> madeFirstFirst(read.order.rbegin(), read.order.rend());
  if (reading.moveIn(madeFirstFirst)) {
    // What the reading made came in under the same ids: its blocks, in the
    // order of the entries, are the scene's.
    blocks = std::move(read);
  } else {
    // Reached when the blocks could not be moved in. Streamed elements cannot be read again from
    // the document, so that case is an error; otherwise the blocks are read a second time, now
    // into the cleared scene.
    Result<void> built = streamed ? Result<void>(invalidScene("the document's blocks could not take their ids"))
                                  : guardedLoad(invalidScene, [&] {
                                      blocks = readElementsUnderTheirIds(services, document, structure,
                                                                         header.oldForm());
                                    });
    if (!built) {
      // Only reachable when something took the blocks' ids as the old
      // scene went, or a block type reads differently the second time.
      sceneEntities.clear();
      return built.error();
    }
  }
  // Runs after both paths, once it is settled which entity stands for each id.
  remapAllReferences(sceneEntities.registry, blocks);
  return blocks;
}

namespace {

// The root of the loaded scene (marked as such), null for a document
// without one. Old text records get their font sizes by the root's design
// unit.
Entity markRoot(ecs::Registry& registry, const HierarchyRecord& hierarchy, const LoadedBlocks& blocks) {
  if (hierarchy.root == ecs::toIntegral(ecs::nullEntity)) return ecs::nullEntity;
  // The lookup cannot miss for a structure that passed checkSceneStructure(), which refuses a root
  // outside the document.
  const Entity root = blocks.byId.at(hierarchy.root);
  addTag<scene::RootSceneTag>(registry, root);
  // A root without scene properties has no design unit to convert by, so its texts stay as they
  // were read.
  if (const auto* props = registry.tryGet<designblocks::SceneProps>(root)) {
    designblocks::convertLegacyTextFontSizes(registry, *props);
  }
  return root;
}

// A document lists the selection the block selected last first
// (selectionToWrite): the blocks are selected in the reverse order.
void markSelection(ecs::Registry& registry, const std::vector<std::uint32_t>& selectedIds, const LoadedBlocks& blocks) {
  for (auto id = selectedIds.rbegin(); id != selectedIds.rend(); ++id) {
    // An id without a block yields the null entity and is skipped, so a stale selection does not
    // fail the load.
    if (const Entity selected = blocks.byId.find(*id); selected != ecs::nullEntity) {
      addTag<selection::SelectedTag>(registry, selected);
    }
  }
}

}  // namespace

// Climbs from each block through its parents to the nearest scene and stores that scene on the
// block. A block does not count as its own scene, so a root scene gets no reference from itself.
// Blocks with no scene above them are left untouched; a reference they already hold is not
// removed. The parents must be set before this runs.
void setSceneReferences(ecs::Registry& registry, const std::vector<Entity>& order) {
  for (const Entity e : order) {
    Entity sceneOf = ecs::nullEntity;
    const auto* parent = registry.tryGet<scene::Parent>(e);
    // A tree has fewer ancestors than blocks; the bound keeps a broken
    // chain of parents from looping.
    std::size_t steps = registry.alive();
    while (parent && registry.valid(parent->value) && steps-- > 0) {
      if (registry.allOf<scene::SceneTag>(parent->value)) {
        sceneOf = parent->value;
        break;
      }
      parent = registry.tryGet<scene::Parent>(parent->value);
    }
    if (sceneOf != ecs::nullEntity) registry.emplaceOrReplace<scene::SceneRef>(e, scene::SceneRef{sceneOf});
  }
}

void fillPageDimensions(ecs::Registry& registry, Entity root) {
  const std::optional<types::Size2> dimensions = designblocks::recordedScenePageDimensions(registry, root);
  // Without a recorded size the scene keeps the dimensions it was read with.
  if (!dimensions) return;
  // Dimensions the scene holds already, bit for bit, are not written again:
  // every page reads them, and would be laid out again for nothing.
  const types::Size2 held = std::as_const(registry).get<designblocks::SceneProps>(root).pageDimensions;
  // Comparing bits rather than numbers treats 0.0 and -0.0 as different, and a NaN as equal to the
  // same NaN, which would otherwise be written on each load.
  if (std::bit_cast<std::uint64_t>(held) == std::bit_cast<std::uint64_t>(*dimensions)) return;
  registry.patch<designblocks::SceneProps>(root, [&](designblocks::SceneProps& props) {
    props.pageDimensions = *dimensions;
  });
}

namespace {
constexpr const char* kStackTypeKey = "//velmar.qor/stack";
}  // namespace

// Gives a scene with a layout other than free a vertical stack that holds its pages, unless one of
// the collected children is a stack already. The pages move from the root into the new block and
// keep their order.
void addMissingStack(core::ServiceRegistry& services, Entity root) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  // The null test comes first because the lookups after it need a real entity. A missing stack
  // type also ends the call, as get() further down relies on it being registered.
  if (root == ecs::nullEntity || !registry.allOf<designblocks::SceneProps>(root) ||
      registry.get<designblocks::SceneProps>(root).layout == types::SceneLayout::Free ||
      !types.tryGet(kStackTypeKey)) {
    return;
  }
  std::vector<Entity> children;
  designblocks::DesignBlockUtils::collectChildren(root, sceneEntities, false, false, children);
  if (std::any_of(children.begin(), children.end(), [&](Entity c) { return registry.allOf<designblocks::Stack>(c); })) {
    return;
  }
  // This block is not in the document, so it is absent from the loaded blocks and none of the
  // passes over them reach it. Its size, parent and scene are therefore set by hand below.
  const Entity stack = types.get(kStackTypeKey).createEntity(kStackTypeKey, services, core::EditorRole::Creator);
  addTag<designblocks::DisableSelectionTag>(registry, stack);
  registry.emplaceOrReplace<layout::Size>(stack, layout::Size(layout::LayoutValue::autoValue(),
                                                              layout::LayoutValue::autoValue()));
  // Starts from the properties the block was created with, if any, so that fields other than axis
  // and spacing keep their values.
  designblocks::Stack props = registry.allOf<designblocks::Stack>(stack) ? registry.get<designblocks::Stack>(stack)
                                                                         : designblocks::Stack{};
  props.axis = types::StackAxis::Vertical;
  props.spacing = 10.0f;
  registry.emplaceOrReplace<designblocks::Stack>(stack, props);
  std::vector<Entity> pages;
  for (const Entity c : children) {
    if (registry.allOf<designblocks::PageTag>(c)) pages.push_back(c);
  }
  // Pages leave the root's list before the stack takes them, or they would be listed under two
  // parents. Children page A, block B, page C become block B and the stack, with A and C inside
  // the stack.
  std::erase_if(registry.get<scene::Children>(root).value,
                [&](Entity c) { return std::find(pages.begin(), pages.end(), c) != pages.end(); });
  registry.get<scene::Children>(root).value.push_back(stack);
  registry.emplaceOrReplace<scene::Parent>(stack, scene::Parent{root});
  registry.emplaceOrReplace<scene::SceneRef>(stack, scene::SceneRef{root});
  applyChildren(registry, stack, pages);
  // The list was edited in place above, so this empty patch reports the change, once the pages are
  // in their new place.
  registry.patch<scene::Children>(root, [](auto&) {});
}

// The order matters. The hierarchy sets the parents that setSceneReferences() climbs, and the root
// has to be known before page sizes and the stack are dealt with. The stack comes last because it
// moves pages away from the root, after the sizes have been worked out from the document's own
// arrangement.
void placeSceneBlocks(core::ServiceRegistry& services, const SceneStructure& structure, const LoadedBlocks& blocks) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  runPostDeserialize(services, blocks.order);
  applyHierarchy(registry, structure.hierarchy, blocks.byId);
  const Entity root = markRoot(registry, structure.hierarchy, blocks);
  markSelection(registry, structure.selectedIds, blocks);
  setSceneReferences(registry, blocks.order);
  fillPageDimensions(registry, root);
  addMissingStack(services, root);
}

// Puts edit mode, cursor and selection permissions back to their starting values. They live in the
// main registry, apart from the scene's, so clearing the scene does not touch them. Without that
// service there is nothing to reset.
void resetEditorState(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (!main) return;
  auto& editorState = getSingletonComponent<EditorState>(main->registry);
  editorState.editMode = kTransformEditModeId;
  editorState.customEditModeName.clear();
  editorState.selectionAllowed = true;
  editorState.hoverHighlightAllowed = true;
  editorState.cursorType = CursorType::Arrow;
  editorState.cursorRotation = 0.0f;
  editorState.textCursorScreenPosition = {0.0f, 0.0f};
  // The fields were written through a plain reference, so an empty patch has to report the change.
  // It needs the entity, which is taken as the last one in the component's storage; that relies on
  // getSingletonComponent() above having left one there, since an empty storage would make the
  // index wrap.
  const auto* storage = main->registry.findStorage<EditorState>();
  main->registry.patch<EditorState>(storage->at(storage->size() - 1), [](auto&) {});
}

}  // namespace qor::editor::sceneio
