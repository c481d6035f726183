// Block sets ("//velmar.dravik/elements"): blocks saved with their
// subtrees and render blocks, one hierarchy per top block, and read back
// as new, unattached blocks in the scene's design unit.
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/blocks/text/text_font_size_scaling.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/serialize/asset_definition_json.h"
#include "engine/serialize/block_budget.h"
#include "engine/serialize/block_references.h"
#include "engine/serialize/block_set_scenes.h"
#include "engine/serialize/checked_document_stream.h"
#include "engine/serialize/design_block_element.h"
#include "engine/serialize/document_hierarchy.h"
#include "engine/serialize/document_json.h"
#include "engine/serialize/document_list_budgets.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/document_resources.h"
#include "engine/serialize/effect_stack_budget.h"
#include "engine/serialize/list_budget.h"
#include "engine/serialize/read_block_budgets.h"
#include "engine/serialize/hierarchy_validation.h"
#include "engine/serialize/legacy_records.h"
#include "engine/serialize/scene_document_writing.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/serialize/text_envelope.h"
#include "engine/types/design_unit_factor.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/settings/setting_limits.h"
#include "engine/types/json_limits.h"
#include "engine/utils/heap_release.h"
#include "engine/utils/string_utils.h"

namespace qor::editor {

using namespace sceneio;
using namespace types::jsonfields;
using serialize::DocumentVersion;

// Block sets

namespace {

// The design unit the first of `blocks` that remembers one names (see
// markNewBlocks), else pixels.
types::DesignUnit rememberedDesignUnit(ecs::Registry& registry, const std::vector<Entity>& blocks) {
  // A block without the entry, or with a word other than the three known ones, is passed over and
  // the search goes on with the next. markNewBlocks writes the same words, so the two must change
  // together.
  for (const Entity block : blocks) {
    const auto* metadata = registry.valid(block) ? registry.tryGet<designblocks::DesignBlockMetadata>(block) : nullptr;
    if (!metadata) continue;
    const auto it = metadata->value.find("original_design_unit");
    if (it == metadata->value.end()) continue;
    if (it->second == "inch") return types::DesignUnit::Inch;
    if (it->second == "millimeter") return types::DesignUnit::Millimeter;
    if (it->second == "pixel") return types::DesignUnit::Pixel;
  }
  return types::DesignUnit::Pixel;
}

// The blocks of a block set, their hierarchies (one record for each given
// block whose parent is not given) and the parents of those.
struct BlockSetRecord {
  // A null root means that no record has been started yet; saveElements tests it before storing a
  // record.
  Entity root = ecs::nullEntity;
  // Pairs of a parent and its children, in the order the parents first gained a child, so the
  // written order follows the visit.
  std::vector<std::pair<Entity, std::vector<Entity>>> children;
};

// Refers to the vectors of saveElements without owning them, so it may be used only while those
// live.
struct BlockSetContents {
  const std::vector<Entity>& elements;
  const std::vector<BlockSetRecord>& records;
  const std::vector<Entity>& parents;
  types::DesignUnit unit;
  float dpi;
};

Result<void> writeBlockSet(core::ServiceRegistry& services, std::ostream& output, const BlockSetContents& set) {
  const auto& [elements, records, parents, unit, dpi] = set;
  // An exception thrown while writing becomes the returned error, its message placed behind the
  // "Could not write the blocks" prefix.
  return guardedLoad(
      [](const std::string& message) { return detailError(fmt::format("Could not write the blocks: {}", message)); },
      [&] {
        // The archive lives inside the callback because cereal completes the JSON in the archive's
        // destructor; the text is whole only once the callback has ended.
        serialize::JSONOutputArchive archive(output, &services);
        cereal::JSONOutputArchive& out = archive;
        writeString(out, "format", kBlockSetFormat);
        writeString(out, "version", serialize::versionToString(serialize::kBlockSetDocumentVersion));
        writeUint(out, "designUnit", static_cast<std::uint32_t>(unit));
        // Without a scene the DPI is 0, which the reader takes as no DPI given.
        writeDoubleOrZero(out, "dpi", dpi);
        // The name occurs twice on purpose: an object "designElements" holds the array
        // "designElements" beside "hierarchies" and "parents", and checkBlockSetStructure looks it
        // up at both levels.
        writeNode(out, "designElements", [&] {
          writeArray(out, "designElements", [&] {
            for (const Entity e : elements) {
              writeElement(out, [&] {
                writeUint(out, "entity", ecs::toIntegral(e));
                serialize::saveDesignBlock(archive, e);
              });
            }
          });
          writeArray(out, "hierarchies", [&] {
            for (const BlockSetRecord& record : records) {
              writeElement(out, [&] { writeHierarchy(out, record.root, record.children); });
            }
          });
          // Entry i belongs to hierarchy i. The reader pairs the two lists by position alone, so
          // neither may be sorted or filtered without the other.
          writeIdArray(out, "parents", parents);
        });
        writeDocumentTypefaces(out, typefacesOfTexts(services, elements));
      });
}

// What a load of a block set of `elements` checks of its blocks besides
// their strings: their number and each one's effects and lists, and the
// fonts of the typefaces of its texts.
std::optional<Error> checkBlockSetCounts(core::ServiceRegistry& services, std::span<const Entity> elements) {
  const settings::QORSettings& settings = serialize::documentSettings(services);
  // The limits are those of documentSettings, which readBlockSetElements also uses for its checks
  // of effects, lists and typefaces. The plain count comes first, before the checks that look into
  // the blocks.
  if (auto refused = settings::checkSettingLimit(settings.documents.maxBlocks, "documents/maxBlocks",
                                                 "The number of blocks", static_cast<std::int64_t>(elements.size()))) {
    return refused;
  }
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (auto refused = serialize::checkWrittenEffectStacks(settings, registry, elements)) return refused;
  if (auto refused = serialize::checkWrittenBlockLists(settings, registry, elements)) return refused;
  // typefacesOfTexts is called with a vector elsewhere too, so the span is copied into one.
  const std::vector<Entity> blocks(elements.begin(), elements.end());
  return serialize::checkTypefaceLists(settings, typefacesOfTexts(services, blocks));
}

}  // namespace

Result<void> SceneSerializer::saveElements(core::ServiceRegistry& services, std::ostream& output,
                                           const std::vector<Entity>& blocks) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  // A set that contains a scene is refused before anything is collected; the loader refuses one as
  // well.
  if (auto scene = serialize::sceneInBlockSet(registry, blocks)) {
    return detailError(fmt::format("Could not write the blocks: {}", *scene));
  }
  // Kept as a set because each visited block is looked up in it to decide whether it starts a
  // record of its own.
  const std::unordered_set<Entity> given(blocks.begin(), blocks.end());
  std::vector<Entity> elements;
  std::unordered_set<Entity> listedRenderBlocks;
  using Record = BlockSetRecord;
  std::vector<Record> records;
  std::vector<Entity> parents;
  Record current;
  // Finds the parent's list by a linear search, or appends an empty one. The reference it returns
  // holds only until the next new parent is added, which may move the vector's storage.
  auto childList = [](Record& record, Entity parent) -> std::vector<Entity>& {
    for (auto& [p, list] : record.children) {
      if (p == parent) return list;
    }
    return record.children.emplace_back(parent, std::vector<Entity>{}).second;
  };

  for (const Entity block : blocks) {
    if (!registry.valid(block)) continue;
    designblocks::DesignBlockUtils::visitHierarchy(sceneEntities, block, [&](Entity p, Entity b) {
      // Generated blocks, blocks directly below one, and page titles are left out together with
      // the render blocks they use. Only the direct parent is tested here.
      if (registry.allOf<designblocks::GeneratedDesignBlockTag>(b) ||
          (p != ecs::nullEntity && registry.valid(p) && registry.allOf<designblocks::GeneratedDesignBlockTag>(p)) ||
          isPageTitle(registry, b)) {
        return;
      }
      // Render blocks are listed ahead of the block that uses them, and listedRenderBlocks keeps
      // one that several blocks use from being written twice.
      for (const Entity r : designblocks::DesignBlockUtils::collectRenderBlocks(b, sceneEntities)) {
        if (listedRenderBlocks.insert(r).second) elements.push_back(r);
      }
      elements.push_back(b);
      // A block with a parent that was not itself given joins that parent's list; any other opens
      // a new record. Giving page 3 with texts 4 and 5 below it makes one record, root 3 with
      // children {3: [4, 5]}, and one entry in `parents`.
      if (p != ecs::nullEntity && !given.contains(b)) {
        childList(current, p).push_back(b);
      } else {
        // The record in progress is stored only when the next root turns up, which is why the last
        // one is stored after the loop.
        if (current.root != ecs::nullEntity) {
          records.push_back(std::move(current));
          // The moved-from record is replaced by a fresh one, so no child lists carry over into
          // the next root's record.
          current = Record{};
        }
        // One parent is pushed for each root, null included, which keeps `parents` as long as
        // `records`.
        parents.push_back(p);
        current.root = b;
      }
    });
  }
  if (current.root != ecs::nullEntity) records.push_back(std::move(current));

  // Design unit and DPI of the source.
  types::DesignUnit unit = rememberedDesignUnit(registry, blocks);
  float dpi = 0.0f;
  const Entity rootScene = designblocks::DesignBlockUtils::findRootScene(sceneEntities);
  // The scene's own unit and DPI win. The unit the blocks remember is used only when there is no
  // root scene or it has no SceneProps, and then `dpi` stays 0.
  if (rootScene != ecs::nullEntity) {
    if (const auto* props = registry.tryGet<designblocks::SceneProps>(rootScene)) {
      unit = props->designUnit;
      dpi = props->dpi;
    }
  }

  // The strings, and after them the counts, are checked before anything is written to `output`.
  if (auto refused = sceneio::checkStringsToSave(services, elements)) return std::move(*refused);
  if (auto refused = checkBlockSetCounts(services, elements)) {
    // The error's first entry gets a context telling the caller that nothing was saved.
    refused->entries()[0].context = std::string(serialize::kNothingSaved);
    return std::move(*refused);
  }
  // The callback writes to the stream it is handed and not to `output`, so that
  // writeCheckedDocument stays between the writer and the caller's stream.
  return serialize::writeCheckedDocument(output, serialize::documentSettings(services), [&](std::ostream& out) {
    return writeBlockSet(services, out, {elements, records, parents, unit, dpi});
  });
}

namespace {

// --- block sets: the steps of a load -------------------------------------------------

// The structure of a block set: its elements, one hierarchy per top block
// with the id of that block's parent, and the design unit it was written in
// (none before 1.1.0).
struct BlockSetStructure {
  std::vector<ElementEntry> entries;
  std::vector<HierarchyRecord> hierarchies;
  // Ids as the document gives them. They are not required to name a block of the set, since the
  // parent of a top block is usually left outside it.
  std::vector<std::uint32_t> parentIds;
  // Child to parent, gathered from all hierarchies and still in document ids; checkReferenceKinds
  // uses it to find render blocks in the tree.
  std::unordered_map<std::uint32_t, std::uint32_t> parents;
  std::optional<types::DesignUnit> unit;
  // The DPI of the scene the blocks were saved from; none when the document
  // gives none above 0.
  std::optional<double> dpi;
};

Result<BlockSetStructure> checkBlockSetStructure(const Json& document, const DocumentVersion& v,
                                                 std::size_t maxBlocks, std::size_t maxAncestors) {
  // Each element makes a block: too many are refused before any is looked at.
  if (const JsonValue* set = member(document, "designElements"); set && set->IsObject()) {
    // A missing or misshapen member is passed over at this point; the guarded block below meets it
    // again and names the fault.
    if (const JsonValue* elements = member(*set, "designElements"); elements && elements->IsArray()) {
      if (auto refused = serialize::checkDocumentBlocks(elements->Size(), maxBlocks, ErrorId::SCENE_BLOCKS_INPUT_INVALID)) {
        return *refused;
      }
    }
  }
  BlockSetStructure s;
  // Only the parsed JSON is looked at here and no entity is made, so a failure leaves nothing to
  // undo.
  Result<void> checked = guardedLoad(invalidBlocks, [&] {
    const JsonValue& set = required(document, "designElements");
    if (!set.IsObject()) failWrongType("designElements");
    serialize::DocumentIds known;
    // scanElements fills `known`, so it has to run before the hierarchies are compared against
    // that set.
    s.entries = scanElements(required(set, "designElements"), false, false, known);
    ForestCheck forest(known);
    const JsonValue& records = required(set, "hierarchies");
    if (!records.IsArray()) failWrongType("hierarchies");
    for (const JsonValue& record : records.GetArray()) {
      // All records feed the same ForestCheck, so the tree is judged as a whole, including links
      // that are spread over several records.
      s.hierarchies.push_back(readHierarchy(record, forest));
      serialize::requireKnownHierarchyParents(s.hierarchies.back().children, known);
      // loadElements later fetches the root with byId.at, which relies on the root being an
      // element of the document.
      if (!known.contains(s.hierarchies.back().root)) {
        throw cereal::Exception(fmt::format("the hierarchy's root {} is not a block of the document",
                                            s.hierarchies.back().root));
      }
    }
    // Checked once the last record has been added, and before takeParents takes the links out of
    // `forest`.
    forest.requireAcyclic(maxAncestors);
    s.parents = forest.takeParents();
    const JsonValue& parentList = required(set, "parents");
    if (!parentList.IsArray()) failWrongType("parents");
    for (const JsonValue& id : parentList.GetArray()) s.parentIds.push_back(idOf(id, "parents"));
    // loadElements reads parentIds[i] for each hierarchy, so a shorter list would be read past its
    // end. Surplus entries are accepted and ignored.
    if (s.parentIds.size() < s.hierarchies.size()) throw cereal::Exception("\"parents\" is shorter than \"hierarchies\"");
    // Each member is required only from the version that brought it: a 1.0.0 set needs none of the
    // three, a 1.2.0 set needs "designUnit" and "documentTypefaces", and a 1.3.0 set needs "dpi"
    // as well.
    if (serialize::isAtLeast(v, DocumentVersion{1, 1, 0, {}})) {
      const JsonValue& u = required(document, "designUnit");
      if (!u.IsUint()) failWrongType("designUnit");
      // The range is tested before the cast, so that no number outside 0 to 2 becomes a
      // DesignUnit.
      if (u.GetUint() > 2) failOutOfRange("designUnit");
      s.unit = static_cast<types::DesignUnit>(u.GetUint());
    }
    if (serialize::isAtLeast(v, DocumentVersion{1, 3, 0, {}})) {
      const JsonValue& d = required(document, "dpi");
      if (!d.IsNumber()) failWrongType("dpi");
      if (!std::isfinite(d.GetDouble())) failOutOfRange("dpi");
      // Zero or a negative DPI is no error; `dpi` stays empty and convertBlockSetUnits then leaves
      // the text sizes alone.
      if (d.GetDouble() > 0.0) s.dpi = d.GetDouble();
    }
    if (serialize::isAtLeast(v, DocumentVersion{1, 2, 0, {}}) && !required(document, "documentTypefaces").IsArray()) {
      failWrongType("documentTypefaces");
    }
  });
  if (!checked) return checked.error();
  return s;
}

// Reads the elements of a block set, each into a new entity, and the
// document's typefaces; a failure destroys them all. Of an id written twice
// the last element counts: the earlier copy, which nothing refers to, is
// destroyed.
Result<LoadedBlocks> readBlockSetElements(core::ServiceRegistry& services, Json& document, const DocumentVersion& v,
                                          const BlockSetStructure& s, std::vector<assets::AssetDefinition>& typefaces) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  // Holds every entity made, repeated ids included, and sits outside the guarded callback so that
  // it survives a failure and can be used to clean up.
  std::vector<serialize::BlocksById::Entry> created;
  LoadedBlocks blocks;
  Result<void> read = guardedLoad(invalidBlocks, [&] {
    serialize::JSONInputArchive archive(document, &services);
    readNode(archive, "designElements", [&] {
      readElements(archive, s.entries, false, [&](std::uint32_t id) {
        const Entity e = registry.create();
        // Recorded before the element is read into it, so an entity whose read fails halfway is
        // still found and destroyed.
        created.push_back({id, e});
        return e;
      });
    });
    if (serialize::isAtLeast(v, DocumentVersion{1, 2, 0, {}})) {
      typefaces = serialize::loadAssetDefinitions(archive, "documentTypefaces");
      // They join the typefaces of their names in the scene.
      auto* held = services.getService<assets::AssetRegistry>();
      // With an AssetRegistry present, the check also gets the typefaces already held there,
      // because lists that fit alone may be too long once joined. Without one, only the document's
      // own are checked.
      if (auto refused = serialize::checkTypefaceLists(serialize::documentSettings(services), typefaces,
                                                       held != nullptr ? assets::documentTypefaceSource(*held) : nullptr)) {
        // LoadFailure carries a finished error out of the callback, whereas a cereal::Exception
        // carries only words, which invalidBlocks turns into an error.
        throw LoadFailure{std::move(*refused)};
      }
    }
    for (const auto& [id, e] : created) {
      if (serialize::isSceneBlock(registry, e)) throw cereal::Exception(serialize::sceneInBlockSetWords(id));
    }
    // A later entry replaces an earlier one: with id 7 read into A and then into B, 7 leads to B.
    for (const auto& [id, e] : created) blocks.byId.assign(id, e);
    // Has to run before remapAllReferences, as both the components and s.parents still speak in
    // document ids.
    checkReferenceKinds(registry, blocks.byId, s.parents);
    if (auto refused = serialize::checkReadBlocks(serialize::documentSettings(services), registry, created)) {
      throw LoadFailure{std::move(*refused)};
    }
  });
  if (!read) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) sceneEntities.destroyEntity(it->block);
    return read.error();
  }
  for (const auto& [id, e] : created) {
    // The comparison fails only for a copy that a later element with the same id replaced. `order`
    // therefore holds one entity per id, in the order they were made.
    if (blocks.byId.at(id) == e) {
      blocks.order.push_back(e);
    } else {
      sceneEntities.destroyEntity(e);
    }
  }
  return blocks;
}

// Fresh UUIDs; with no scene to join, the blocks remember the design unit
// of the document.
void markNewBlocks(ecs::Registry& registry, Entity rootScene, const std::vector<Entity>& order,
                   std::optional<types::DesignUnit> unit) {
  for (const Entity e : order) {
    // A UUID read from the document is replaced, since loading the same set twice would otherwise
    // put blocks with equal UUIDs into one scene.
    registry.emplaceOrReplace<designblocks::UUID>(e, designblocks::UUID{utils::generateUUID()});
    // In a scene, convertBlockSetUnits brings the blocks into the scene's unit, so there is
    // nothing to remember. A set older than 1.1.0 names no unit and leaves no entry.
    if (unit && rootScene == ecs::nullEntity) {
      // Existing metadata is copied first so that its other keys survive the replacement.
      designblocks::DesignBlockMetadata metadata = registry.allOf<designblocks::DesignBlockMetadata>(e)
                                                       ? registry.get<designblocks::DesignBlockMetadata>(e)
                                                       : designblocks::DesignBlockMetadata{};
      metadata.value["original_design_unit"] =
          *unit == types::DesignUnit::Inch ? "inch" : *unit == types::DesignUnit::Millimeter ? "millimeter" : "pixel";
      registry.emplaceOrReplace<designblocks::DesignBlockMetadata>(e, std::move(metadata));
    }
  }
}

// Blocks saved in another design unit than the scene's are scaled into it,
// each top-level block with everything below it; blocks saved in pixels at
// another DPI keep their lengths, and their texts keep their size in pixels.
void convertBlockSetUnits(core::ServiceRegistry& services, const BlockSetStructure& structure,
                          const std::vector<serialize::DeserializedElement>& roots, const std::vector<Entity>& loaded) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const Entity scene = designblocks::DesignBlockUtils::findRootScene(entities);
  const auto* props = scene != ecs::nullEntity ? entities.registry.tryGet<designblocks::SceneProps>(scene) : nullptr;
  // With no scene to convert into, lengths stay as written; markNewBlocks has noted their unit for
  // a later save.
  if (props == nullptr) return;
  if (structure.unit && *structure.unit != props->designUnit) {
    const float factor = types::designUnitFactor(*structure.unit, props->designUnit, props->dpi);
    std::vector<Entity> subtree;
    for (const auto& root : roots) {
      // assign drops the previous root's blocks; if they stayed in the list they would be scaled
      // once more with every further root.
      subtree.assign(1, Entity{root.id});
      // The subtree is found through the hierarchy, so applyHierarchy must have run for every
      // record before the conversion.
      designblocks::DesignBlockUtils::collectChildren(Entity{root.id}, entities, true, false, subtree);
      for (const Entity block : subtree) {
        designblocks::DesignBlockActions::applyUniformScaleToBlock(services, block, factor);
      }
    }
    // A set is converted by unit or by DPI, never both: inches placed in a pixel scene already had
    // the scene's DPI in their factor.
    return;
  }
  // Text sizes are adjusted only in a pixel scene, when both DPIs are known, above 0 and
  // different. Testing props->dpi here also keeps the division below from dividing by zero.
  if (props->designUnit != types::DesignUnit::Pixel || !structure.dpi || !(props->dpi > 0.0f) ||
      static_cast<double>(props->dpi) == *structure.dpi) {
    return;
  }
  // A set from 150 DPI loaded into a 300 DPI scene gives 0.5: size 12 becomes 6, and 12 × 150
  // equals 6 × 300, so the size in pixels holds.
  const auto ratio = static_cast<float>(*structure.dpi / static_cast<double>(props->dpi));
  for (const Entity block : loaded) {
    // `loaded` already lists each block once, so no walk of the tree is needed; blocks that have
    // gone since they were read are skipped.
    if (entities.registry.valid(block)) designblocks::scaleTextFontSize(entities, block, ratio);
  }
}

}  // namespace

// Input that is not JSON or not of the block-set format gives an empty list, so a caller can tell
// it from a broken block set, which gives an error. Text beyond the JSON limits is an error even
// though its format is not yet known.
Result<std::vector<serialize::DeserializedElement>> SceneSerializer::loadElements(
    core::ServiceRegistry& services, const std::string& input, const std::optional<types::URI>& source) {
  using Elements = std::vector<serialize::DeserializedElement>;
  // The text and its parse go when the load ends (see loadScene).
  const utils::HeapGrowthScope heap;
  // 1.-3. envelope, syntax and format: anything else is no block set.
  std::string text = serialize::decodeQOR1String(input);
  // Parsing happens in place, so the document's strings may lie inside `text`. That buffer is
  // declared first, outlives the document, and must not be changed while the document is in use.
  Json document;
  const types::JsonLimits limits = serialize::documentLimits(services);
  const types::JsonParseOutcome outcome =
      types::parseJsonInPlace(text.data(), text.size(), document, limits, kBlockSetDocumentMembers);
  if (outcome == types::JsonParseOutcome::NotJson) return Elements{};
  if (outcome != types::JsonParseOutcome::Parsed) {
    return types::jsonLimitRefusal(ErrorId::SCENE_BLOCKS_INPUT_INVALID, types::limitFaultOf(outcome), limits);
  }
  if (!document.IsObject()) return Elements{};
  const JsonValue* format = member(document, "format");
  if (!format || !format->IsString() ||
      std::string_view(format->GetString(), format->GetStringLength()) != kBlockSetFormat) {
    return Elements{};
  }
  // 4. version and structure
  const JsonValue* versionText = member(document, "version");
  if (!versionText) return invalidBlocks("JSON Parsing failed - provided NVP (version) not found");
  Result<DocumentVersion> v = readDocumentVersion(*versionText, invalidBlocks);
  if (!v) return v.error();
  Result<BlockSetStructure> structure = checkBlockSetStructure(document, *v, serialize::documentBlockLimit(services),
                                                               serialize::documentDepthLimit(services));
  if (!structure) return structure.error();
  // The blocks join the scene's, within the scene's budget.
  if (auto refused = serialize::checkBlockBudget(services, structure->entries.size())) return std::move(*refused);

  // 5. the elements, each into a new entity
  std::vector<assets::AssetDefinition> typefaces;
  // The last step that can return an error. It removes its own entities on failure, so everything
  // below works on a complete set of blocks.
  Result<LoadedBlocks> blocks = readBlockSetElements(services, document, *v, *structure, typefaces);
  if (!blocks) return blocks.error();
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;

  // 7.-9. fresh UUIDs, references through the map, post-read fix-ups
  markNewBlocks(registry, designblocks::DesignBlockUtils::findRootScene(sceneEntities), blocks->order,
                structure->unit);
  // Comes before the fix-ups, so that a type's postDeserialize follows references to entities and
  // not to document ids.
  remapAllReferences(registry, *blocks);
  // applyHierarchy has not run at this point, so a fix-up cannot count on the parents and children
  // the document gives.
  runPostDeserialize(services, blocks->order);

  // 10.-11. hierarchy and result
  Elements result;
  for (std::size_t i = 0; i < structure->hierarchies.size(); ++i) {
    const HierarchyRecord& hierarchy = structure->hierarchies[i];
    applyHierarchy(registry, hierarchy, blocks->byId);
    // Pairs the new entity's id with the root's id in the document and the id its parent had
    // there. The root itself is not attached to that parent here; the caller gets the id to
    // decide.
    result.push_back({ecs::toIntegral(blocks->byId.at(hierarchy.root)), hierarchy.root, structure->parentIds[i]});
  }

  // 12. unit conversion into the scene's design unit and DPI
  convertBlockSetUnits(services, *structure, result, blocks->order);

  // 13.-14. the document's typefaces; resources relative to the document
  if (!typefaces.empty()) mergeBlockSetTypefaces(services, typefaces, blocks->order);
  // Without a source there is nothing to resolve against, and relative URIs stay as the document
  // wrote them.
  if (source) {
    std::vector<Entity> subtrees;
    for (const auto& element : result) {
      // Unlike in the unit conversion, the list grows over all roots, and the URIs are rewritten
      // in a single call.
      subtrees.push_back(Entity{element.id});
      designblocks::DesignBlockUtils::collectChildren(Entity{element.id}, sceneEntities, true, false, subtrees);
    }
    rewriteUrisFromSource(services, subtrees, source->text);
  }

  // 15. legacy flips and migrations
  queueLegacyFlips(services, registry);
  // Migrations come last, after units, typefaces and URIs are settled, and are handed the
  // services, not the list of new blocks.
  runLegacyMigrations(services);
  return result;
}



}  // namespace qor::editor
