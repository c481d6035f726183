#include "engine/serialize/kept_scene_restoration.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/generator_links.h"
#include "engine/ecs/entity_marks.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/layout/layout_change_tracker.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/serialize/block_references.h"
#include "engine/serialize/design_block_element.h"
#include "engine/serialize/document_hierarchy.h"
#include "engine/serialize/document_json.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/document_resources.h"
#include "engine/serialize/kept_load_check.h"
#include "engine/serialize/read_block_budgets.h"
#include "engine/serialize/scene_document_reading.h"
#include "engine/serialize/scene_document_writing.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/utils/abort.h"

namespace qor::editor::sceneio {

using namespace types::jsonfields;

namespace {

// What a scene document holds of one block, as a load reads it back.
struct BlockRecord {
  // {"element": {"entity": id, ...}}.
  std::string element;
  // The element without its place among its parent's children, which a
  // load reads over: the block stands where its parent's children list it.
  std::string placeless;
  // The written block whose children list this one; null for none.
  Entity parent = ecs::nullEntity;
  // The written children; not listed (`childrenKnown`) where they are those
  // the other side lists (KnownChildren).
  std::vector<Entity> children;
  bool childrenKnown = false;
  Entity sceneOf = ecs::nullEntity;
  bool root = false;
  // The same record, written the same.
  bool operator==(const BlockRecord& other) const {
    return element == other.element && sameHierarchy(other);
  }
  // What a load makes of the record.
  bool sameAs(const BlockRecord& other) const { return placeless == other.placeless && sameHierarchy(other); }
  bool sameHierarchy(const BlockRecord& other) const {
    return parent == other.parent && childrenKnown == other.childrenKnown && children == other.children &&
           sceneOf == other.sceneOf && root == other.root;
  }
};

// The blocks whose written children are the same on both sides, told
// without listing them: their children component is the same either side
// and none of the children is a candidate (every other block is the same
// either side, and so is whether it is written as a child). A scene's
// record thus costs its own members, not a look at each of its pages.
struct KnownChildren {
  ecs::EntityMarks candidates;
  // The blocks whose children component differs (sorted).
  std::vector<Entity> changed;

  KnownChildren(const std::vector<Entity>& changedBlocks, std::vector<Entity> changedChildren)
      : changed(std::move(changedChildren)) {
    candidates.start();
    for (const Entity e : changedBlocks) candidates.mark(e);
  }
  bool known(const ecs::Registry& registry, Entity block) const {
    if (std::binary_search(changed.begin(), changed.end(), block)) return false;
    const auto* children = registry.tryGet<scene::Children>(block);
    return children == nullptr ||
           std::none_of(children->value.begin(), children->value.end(), [&](Entity c) { return candidates.marked(c); });
  }
};

// The element without the line of its place among its parent's children
// (each member of a written element stands on a line of its own).
std::string withoutSiblingOrder(std::string_view text) {
  std::string element(text);
  constexpr std::string_view kOrder = "\"block_sorting_order\":";
  const std::size_t at = element.find(kOrder);
  if (at == std::string::npos) return element;
  const std::size_t end = element.find('\n', at);
  element.erase(at, end == std::string::npos ? std::string::npos : end - at);
  return element;
}

// The scene as the registry holds it while a side is read (the kept state
// put in place, or the scene now): the blocks its document holds and their
// records. A side answers only while the registry holds what it was made of.
class SceneSide {
 public:
  // The blocks to write listed whole, or (`perBlock`, for a scene that is
  // not the null entity) none listed, each told from itself when asked.
  // With `known`, a block whose children it knows lists none.
  SceneSide(core::ServiceRegistry& services, Entity scene, bool perBlock = false,
            const KnownChildren* known = nullptr)
      : services_(services),
        entities_(services.get<entities::SceneEntitiesService>()),
        scene_(sceneToWrite(entities_.registry, scene)),
        perBlock_(perBlock),
        known_(known) {
    if (perBlock_) return;
    written_ = blocksToWrite(entities_.registry, scene_);
    writtenSet_.start();
    for (const Entity e : written_) writtenSet_.mark(e);
  }

  const std::vector<Entity>& written() const { return written_; }
  const ecs::EntityMarks& writtenSet() const { return writtenSet_; }
  bool perBlock() const { return perBlock_; }
  Entity scene() const { return scene_; }
  bool writes(Entity e) const {
    return perBlock_ ? isBlockToWrite(entities_.registry, scene_, e) : writtenSet_.marked(e);
  }

  // Records each written block of `blocks` not recorded yet. Throws when a
  // block cannot be written.
  void record(const std::vector<Entity>& blocks) {
    for (const Entity e : blocks) {
      if (writes(e) && !records_.contains(e)) records_.emplace(e, recordOf(e));
    }
  }
  // The record of a recorded block, null for one the document does not hold.
  const BlockRecord* find(Entity e) const {
    const auto it = records_.find(e);
    return it == records_.end() ? nullptr : &it->second;
  }

 private:
  BlockRecord recordOf(Entity block) {
    const ecs::Registry& registry = entities_.registry;
    BlockRecord record;
    std::ostringstream text;
    {
      serialize::JSONOutputArchive archive(text, &services_);
      archive.childPositions = std::move(positions_);
      cereal::JSONOutputArchive& out = archive;
      writeNode(out, "element", [&] {
        writeUint(out, "entity", ecs::toIntegral(block));
        serialize::saveDesignBlock(archive, block);
      });
      // Where the parent lists the block, or -1: as the element wrote it.
      const auto* parent = registry.tryGet<scene::Parent>(block);
      if (parent != nullptr && writes(parent->value) && archive.childPositions.of(registry, block) >= 0) {
        record.parent = parent->value;
      }
      positions_ = std::move(archive.childPositions);
    }
    record.element = std::move(text).str();
    record.placeless = withoutSiblingOrder(record.element);
    record.childrenKnown = known_ != nullptr && known_->known(registry, block);
    if (!record.childrenKnown) record.children = childrenToWrite(entities_, block);
    if (const auto* ref = registry.tryGet<scene::SceneRef>(block)) record.sceneOf = ref->value;
    record.root = registry.allOf<scene::RootSceneTag>(block);
    return record;
  }

  core::ServiceRegistry& services_;
  entities::SceneEntitiesService& entities_;
  Entity scene_;
  bool perBlock_;
  const KnownChildren* known_;
  std::vector<Entity> written_;
  ecs::EntityMarks writtenSet_;
  std::unordered_map<Entity, BlockRecord> records_;
  serialize::ChildPositions positions_;
};

// What the restoration changes, found before anything changes.
struct Plan {
  // The blocks now that go (those whose records differ, those the state's
  // document does not hold, and what they generated).
  std::vector<Entity> removed;
  // The state's blocks read again, in the document's order, each with its
  // record parsed.
  std::vector<Entity> read;
  std::unordered_map<Entity, BlockRecord> records;
  std::vector<std::unique_ptr<Json>> parsed;
  // Of the state's document: its blocks (told each from itself, `perBlock`:
  // the candidates it holds, and every other block the scene holds now as
  // then) and, listed whole, their order; its root, its selection and its
  // typefaces.
  ecs::EntityMarks written;
  bool perBlock = false;
  Entity scene = ecs::nullEntity;
  std::vector<Entity> candidates;
  const KnownChildren* known = nullptr;
  std::vector<Entity> order;
  Entity root = ecs::nullEntity;
  std::vector<Entity> selection;
  std::vector<assets::AssetDefinition> typefaces;
  // Whether the reader of the state's document takes it under the engine's
  // settings now (they may have been lowered since the state was kept),
  // told by `loadCheck` from the blocks changed since the state it passed
  // last (`sincePassed`, before the state is put in place).
  bool withinLimits = true;
  serialize::KeptLoadCheck* loadCheck = nullptr;
  std::optional<std::vector<Entity>> sincePassed;
  // Where the candidates stood among the state's design blocks (their
  // packed places): a block read again goes back to its place.
  std::unordered_map<Entity, std::size_t> blockPlaces;
  // Where assertions are compiled in: every record of the state, which the
  // restored scene must hold, and the state's whole order.
  std::unordered_map<Entity, BlockRecord> allRecords;
  std::vector<Entity> wholeOrder;

  // Whether the state's document holds the block (in the registry now,
  // before or after the restoration's changes).
  bool holds(const ecs::Registry& registry, Entity e) const {
    if (written.marked(e) || !perBlock) return written.marked(e);
    return !std::binary_search(candidates.begin(), candidates.end(), e) && isBlockToWrite(registry, scene, e);
  }
};

bool dissolvesTracks(core::ServiceRegistry& services, const ecs::Registry& registry) {
  auto* main = services.getService<entities::MainEntitiesService>();
  const auto* tracks = registry.findStorage<designblocks::Track>();
  return main != nullptr && tracks != nullptr && !tracks->empty() &&
         getSingletonComponent<settings::QORSettings>(main->registry).features.removeForegroundTracksOnSceneLoad;
}

// Whether a load would remove design blocks that no record names: those
// neither written, generated nor page titles (the blocks of another scene).
// Where the side tells each block from itself, only the scene blocks and
// the blocks that name another scene are looked at: every other design
// block the document holds unless generated or a page title.
bool holdsUnwrittenBlocks(const ecs::Registry& registry, const SceneSide& side) {
  const auto* blocks = registry.findStorage<designblocks::DesignBlockTag>();
  if (blocks == nullptr) return false;
  const auto unwritten = [&](Entity e) {
    return blocks->contains(e) && !side.writes(e) && !registry.allOf<designblocks::GeneratedDesignBlockTag>(e) &&
           !isPageTitle(registry, e);
  };
  if (!side.perBlock()) return std::any_of(blocks->packed().begin(), blocks->packed().end(), unwritten);
  const auto* scenes = registry.findStorage<scene::SceneTag>();
  if (scenes != nullptr && std::any_of(scenes->packed().begin(), scenes->packed().end(), unwritten)) return true;
  const auto* refs = registry.findStorage<scene::SceneRef>();
  for (std::size_t pos = 0; refs != nullptr && pos < refs->size(); ++pos) {
    if (refs->valueRef(pos).value != side.scene() && unwritten(refs->at(pos))) return true;
  }
  return false;
}

// The root a side's document names: of the written blocks with the root
// tag, the one held first among the design blocks (listed last).
Entity rootToWrite(const ecs::Registry& registry, const SceneSide& side) {
  const auto* roots = registry.findStorage<scene::RootSceneTag>();
  const auto* blocks = registry.findStorage<designblocks::DesignBlockTag>();
  Entity root = ecs::nullEntity;
  std::size_t first = ecs::StorageBase::npos;
  for (std::size_t pos = 0; roots != nullptr && blocks != nullptr && pos < roots->size(); ++pos) {
    const Entity e = roots->at(pos);
    const std::size_t at = side.writes(e) ? blocks->find(e) : ecs::StorageBase::npos;
    if (at != ecs::StorageBase::npos && (first == ecs::StorageBase::npos || at < first)) {
      root = e;
      first = at;
    }
  }
  return root;
}

// The written texts of a side, whose typefaces its document holds.
std::vector<Entity> textsToWrite(const ecs::Registry& registry, const SceneSide& side) {
  std::vector<Entity> texts;
  if (const auto* all = registry.findStorage<designblocks::Text>()) {
    std::copy_if(all->packed().begin(), all->packed().end(), std::back_inserter(texts),
                 [&](Entity e) { return side.writes(e); });
  }
  return texts;
}

// The blocks that `removed` generated, and theirs, appended to it.
void addGenerated(const ecs::Registry& registry, std::vector<Entity>& removed) {
  std::unordered_set<Entity> seen(removed.begin(), removed.end());
  std::vector<Entity> linked;
  for (std::size_t at = 0; at < removed.size(); ++at) {
    linked.clear();
    designblocks::appendLinkedTo(registry, removed[at], linked);
    for (const Entity e : linked) {
      if (registry.allOf<designblocks::GeneratedDesignBlockTag>(e) && seen.insert(e).second) removed.push_back(e);
    }
  }
}

// Whether every block to read can take its own id once the removed ones are
// gone: none is held by an entity that stays.
bool idsAreFree(const ecs::Registry& registry, const Plan& plan, const std::vector<Entity>& candidates) {
  const std::unordered_set<Entity> removed(plan.removed.begin(), plan.removed.end());
  std::unordered_set<std::uint32_t> held;
  // An entity that holds another version of a block's index differs from
  // the state: it is a candidate.
  for (const Entity e : candidates) {
    if (registry.valid(e) && !removed.contains(e)) held.insert(ecs::entityIndex(e));
  }
  return std::none_of(plan.read.begin(), plan.read.end(), [&](Entity e) {
    return (registry.valid(e) && !removed.contains(e)) || (!registry.valid(e) && held.contains(ecs::entityIndex(e)));
  });
}

// Whether a load under `settings` takes the document of `scene` (the scene
// it writes; `listed`, where given, its blocks): the budgets of the blocks
// and their tree (serialize::checkBlocksToWrite), and limits of the text no
// lower than their defaults, to which every document the engine writes
// keeps (its strings keep to the longest token with their budgets, it nests
// a dozen levels deep and holds no white space): under lower ones only a
// load of the document itself tells.
bool loadTakes(const settings::QORSettings& settings, const ecs::Registry& registry, const ecs::KeptState& state,
               Entity scene, const std::vector<Entity>* listed, serialize::KeptLoadCheck& loadCheck,
               const std::optional<std::vector<Entity>>& sincePassed) {
  const types::JsonLimits limits = settings::jsonLimits(settings);
  const types::JsonLimits defaults = settings::jsonLimits(settings::defaultSettings);
  if (limits.maxDepth < defaults.maxDepth || limits.maxValues < defaults.maxValues ||
      limits.maxTokenLength < defaults.maxTokenLength || limits.maxWhiteSpace < defaults.maxWhiteSpace) {
    return false;
  }
  return loadCheck.takes(settings, registry, state, scene, listed, sincePassed);
}

#ifndef NDEBUG
// The state's whole order and every record of it; what the side told from
// the candidates is what the whole order tells.
void checkKeptSide(core::ServiceRegistry& services, const serialize::KeptDocumentRecords& records, Entity scene,
                   Plan& plan) {
  const ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  SceneSide whole(services, scene);
  plan.wholeOrder = whole.written();
  Entity root = ecs::nullEntity;
  std::size_t held = 0;
  for (const Entity e : plan.wholeOrder) {
    if (registry.allOf<scene::RootSceneTag>(e)) root = e;
    if (!plan.holds(registry, e)) {
      utils::abortWithMessage("A kept scene told from its changed blocks leaves out block {}", ecs::toIntegral(e));
    }
  }
  if (const auto* blocks = registry.findStorage<designblocks::DesignBlockTag>()) {
    held = static_cast<std::size_t>(std::count_if(blocks->packed().begin(), blocks->packed().end(),
                                                  [&](Entity e) { return plan.holds(registry, e); }));
  }
  if (held != plan.wholeOrder.size() || root != plan.root ||
      typefacesOfTexts(registry, plan.wholeOrder, records.typefaces) != plan.typefaces) {
    utils::abortWithMessage("A kept scene told from its changed blocks holds {} blocks, not {}, or another root or "
                            "other typefaces",
                            held, plan.wholeOrder.size());
  }
  whole.record(plan.wholeOrder);
  for (const Entity e : plan.wholeOrder) plan.allRecords.emplace(e, *whole.find(e));
}
#endif

// Reads the state's side: its document's blocks, root, selection and
// typefaces, and the records of the candidates.
void readKeptSide(core::ServiceRegistry& services, const ecs::KeptState& state,
                  const serialize::KeptDocumentRecords& records, Entity scene, const std::vector<Entity>& candidates,
                  Plan& plan, std::unordered_map<Entity, BlockRecord>& then, bool& dissolves) {
  const ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  SceneSide side(services, scene, plan.perBlock, plan.known);
  side.record(candidates);
  if (plan.perBlock) {
    plan.written.start();
  } else {
    plan.written = side.writtenSet();
    plan.order = side.written();
  }
  for (const Entity e : candidates) {
    const BlockRecord* record = side.find(e);
    if (record == nullptr) continue;
    then.emplace(e, *record);
    plan.written.mark(e);
  }
  if (const auto* blocks = registry.findStorage<designblocks::DesignBlockTag>()) {
    for (const Entity e : candidates) {
      if (const std::size_t at = blocks->find(e); at != ecs::StorageBase::npos) plan.blockPlaces.emplace(e, at);
    }
  }
  plan.root = rootToWrite(registry, side);
  plan.selection = selectionToWrite(registry);
  // The document holds those of the source's typefaces its texts use: of
  // none, none, whatever its texts.
  if (!records.typefaces.empty()) {
    plan.typefaces = typefacesOfTexts(registry, textsToWrite(registry, side), records.typefaces);
  }
  dissolves = dissolvesTracks(services, registry);
  plan.withinLimits = loadTakes(serialize::documentSettings(services), registry, state, side.scene(),
                                plan.perBlock ? nullptr : &plan.order, *plan.loadCheck, plan.sincePassed);
#ifndef NDEBUG
  checkKeptSide(services, records, scene, plan);
#endif
}

// What changes, or none where a load would leave something else than the
// restoration.
std::optional<Plan> planRestoration(core::ServiceRegistry& services, const ecs::KeptState& state,
                                    const serialize::KeptDocumentRecords& records, Entity scene,
                                    const std::vector<Entity>& candidates, const std::vector<Entity>& unlike,
                                    const KnownChildren& known, std::span<const ecs::TypeId> derived,
                                    serialize::KeptLoadCheck& loadCheck) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // A named scene is told block by block either side: the blocks that are
  // not candidates are the same in both.
  const bool perBlock = scene != ecs::nullEntity;
  SceneSide now(services, scene, perBlock, &known);
  if (dissolvesTracks(services, registry) || holdsUnwrittenBlocks(registry, now)) return std::nullopt;
#ifndef NDEBUG
  if (perBlock && holdsUnwrittenBlocks(registry, SceneSide(services, scene))) {
    utils::abortWithMessage("A scene told block by block holds no blocks of another scene, but it does");
  }
#endif
  Plan plan;
  plan.perBlock = perBlock;
  plan.scene = scene;
  plan.candidates = candidates;
  plan.known = &known;
  plan.loadCheck = &loadCheck;
  plan.sincePassed = loadCheck.changedSincePassed(registry, candidates, derived);
  std::unordered_map<Entity, BlockRecord> then;
  bool dissolves = false;
  Result<void> read = detailError("the kept state is gone");
  registry.withKeptState(state, [&] {
    read = guardedLoad(detailError, [&] { readKeptSide(services, state, records, scene, candidates, plan, then, dissolves); });
  });
  // A state beyond the limits is restored by a load of its document, which
  // refuses it with the reader's reason.
  if (!read || dissolves || !plan.withinLimits) return std::nullopt;
  registry.readUnkept([&] { read = guardedLoad(detailError, [&] { now.record(candidates); }); });
  if (!read) return std::nullopt;

  std::vector<Entity> toRead;
  for (const Entity e : candidates) {
    const auto kept = then.find(e);
    const BlockRecord* current = now.find(e);
    if (kept == then.end() && current == nullptr) continue;
    // A block whose record reads back the same stays only where it is laid
    // out as in the state: otherwise its frame and what the systems derived
    // from it (a text's bounds, a crop fitted to it) are another step's,
    // which a load would make anew.
    if (kept != then.end() && current != nullptr && kept->second.sameAs(*current) &&
        !std::binary_search(unlike.begin(), unlike.end(), e)) {
      continue;
    }
    if (current != nullptr) plan.removed.push_back(e);
    if (kept != then.end()) toRead.push_back(e);
  }
  addGenerated(registry, plan.removed);
  // In the document's order: the state's design blocks from the one held
  // last.
  std::sort(toRead.begin(), toRead.end(),
            [&](Entity a, Entity b) { return plan.blockPlaces.at(a) > plan.blockPlaces.at(b); });
  for (const Entity e : toRead) {
    plan.read.push_back(e);
    BlockRecord& record = plan.records.emplace(e, std::move(then.at(e))).first->second;
    // Known children are those the scene lists now.
    if (record.childrenKnown) record.children = childrenToWrite(services.get<entities::SceneEntitiesService>(), e);
  }
#ifndef NDEBUG
  std::vector<Entity> inOrder;
  std::copy_if(plan.wholeOrder.begin(), plan.wholeOrder.end(), std::back_inserter(inOrder),
               [&](Entity e) { return plan.records.contains(e); });
  if (inOrder != plan.read) utils::abortWithMessage("The blocks of a kept scene to read again are out of order");
#endif
  if (!idsAreFree(registry, plan, candidates)) return std::nullopt;
  return plan;
}

void readRecord(core::ServiceRegistry& services, Json& record, Entity block) {
  serialize::JSONInputArchive archive(record, &services);
  readNode(archive, "element", [&] {
    (void)readUint(archive, "entity");
    serialize::loadDesignBlock(archive, block);
  });
}

// Parses the records to read and reads each once on the side, unheard:
// whether they all read.
bool recordsRead(core::ServiceRegistry& services, Plan& plan) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  for (const Entity e : plan.read) {
    auto& document = plan.parsed.emplace_back(std::make_unique<Json>());
    if (!types::parseJson(plan.records.at(e).element, *document) || !document->IsObject()) return false;
  }
  return static_cast<bool>(guardedLoad(detailError, [&] {
    entities::ComponentEventsMute mute(sceneEntities);
    for (const auto& document : plan.parsed) {
      const Entity scratch = registry.create();
      try {
        readRecord(services, *document, scratch);
      } catch (...) {
        registry.destroy(scratch);
        throw;
      }
      registry.destroy(scratch);
    }
  }));
}

// The load tags the document's selection, which lists the block selected
// last first, in the reverse order, and nothing else.
void restoreSelection(ecs::Registry& registry, const std::vector<Entity>& selection) {
  std::vector<Entity> wanted;
  for (auto e = selection.rbegin(); e != selection.rend(); ++e) {
    if (registry.valid(*e)) wanted.push_back(*e);
  }
  const auto* tags = registry.findStorage<selection::SelectedTag>();
  if (tags != nullptr && std::equal(tags->packed().begin(), tags->packed().end(), wanted.begin(), wanted.end())) return;
  if (tags == nullptr && wanted.empty()) return;
  registry.clear<selection::SelectedTag>();
  for (const Entity e : wanted) addTag<selection::SelectedTag>(registry, e);
}

// The read blocks take their places as in a load: references to blocks the
// document does not hold go, the types' fix-ups run, the hierarchy, the root
// and the scene references are set.
void placeReadBlocks(core::ServiceRegistry& services, const Plan& plan) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto mapped = [&](Entity e) { return plan.holds(registry, e) ? e : ecs::nullEntity; };
  for (const Entity e : plan.read) remapReferences(registry, e, mapped);
  runPostDeserialize(services, plan.read);
  const std::unordered_set<Entity> read(plan.read.begin(), plan.read.end());
  for (const Entity e : plan.read) applyChildren(registry, e, plan.records.at(e).children);
  for (const Entity e : plan.read) {
    const Entity parent = plan.records.at(e).parent;
    if (parent != ecs::nullEntity && !read.contains(parent) && registry.valid(parent)) {
      registry.emplaceOrReplace<scene::Parent>(e, scene::Parent{parent});
    }
  }
  if (read.contains(plan.root)) addTag<scene::RootSceneTag>(registry, plan.root);
  restoreSelection(registry, plan.selection);
  setSceneReferences(registry, plan.read);
}

// Puts each read block at its packed place among the state's design blocks,
// in exchange with the block that stands there.
void returnToPlaces(ecs::Registry& registry, const Plan& plan) {
  auto& blocks = registry.storage<designblocks::DesignBlockTag>();
  for (const Entity e : plan.read) {
    const auto kept = plan.blockPlaces.find(e);
    const std::size_t now = blocks.find(e);
    if (kept == plan.blockPlaces.end() || now == ecs::StorageBase::npos || kept->second >= blocks.size() ||
        kept->second == now) {
      continue;
    }
    const Entity there = blocks.at(kept->second);
    // The two exchange places: the one standing first goes first.
    const Entity pair[] = {now < kept->second ? there : e, now < kept->second ? e : there};
    blocks.arrange(pair);
  }
}

#ifndef NDEBUG
// Every block that was not read again holds the record it held in the
// state: the blocks that differ were all found.
void checkRestored(core::ServiceRegistry& services, Entity scene, const Plan& plan) {
  SceneSide after(services, scene);
  std::vector<Entity> now = after.written();
  std::vector<Entity> then = plan.wholeOrder;
  std::sort(now.begin(), now.end());
  std::sort(then.begin(), then.end());
  if (now != then) {
    utils::abortWithMessage("A restored history step holds {} blocks of its document, not {}", after.written().size(),
                            plan.wholeOrder.size());
  }
  services.get<entities::SceneEntitiesService>().registry.readUnkept([&] { after.record(after.written()); });
  const std::unordered_set<Entity> read(plan.read.begin(), plan.read.end());
  for (const auto& [e, record] : plan.allRecords) {
    if (!read.contains(e) && !after.find(e)->sameAs(record)) {
      utils::abortWithMessage("A restored history step differs from its scene at block {}:\n{}\nnot\n{}",
                              ecs::toIntegral(e), after.find(e)->element, record.element);
    }
  }
}
#endif

// Whether the block's frame depends on other blocks than its parent: a
// group or track, a member of one, or a text.
bool framedByOthers(const ecs::Registry& registry, Entity block) {
  const auto container = [&](Entity e) {
    return registry.valid(e) && registry.anyOf<designblocks::Group, designblocks::Track>(e);
  };
  const auto* parent = registry.tryGet<scene::Parent>(block);
  return registry.anyOf<designblocks::Text>(block) || container(block) || (parent != nullptr && container(parent->value));
}

// Holds the written blocks in the order the state's document lists them:
// where the design blocks stand as in the state (each read block back at
// its place), they are in it already; else the whole order is read from the
// state.
void holdKeptOrder(ecs::Registry& registry, const ecs::KeptState& state, Entity scene, const Plan& plan) {
  if (registry.samePackedSince(state, ecs::typeId<designblocks::DesignBlockTag>()).value_or(false)) return;
  std::vector<Entity> order = plan.order;
  if (plan.perBlock) registry.withKeptState(state, [&] { order = blocksToWrite(registry, sceneToWrite(registry, scene)); });
  holdInWrittenOrder(registry, order);
}

void applyPlan(core::ServiceRegistry& services, const ecs::KeptState& state,
               const serialize::KeptDocumentRecords& records, Entity scene, Plan& plan) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  SceneDocumentState spots;
  spots.spotColors.emplace(records.spotColors);
  mergeSpotColors(services, spots, false);
  // Blocks read again where the layout has not seen their place in the
  // tree yet, or where a block's frame depends on others, are laid out from
  // scratch.
  auto* flexbox = services.getService<layout::FlexboxLayoutService>();
  const auto framed = [&](Entity e) {
    return framedByOthers(registry, e) || (flexbox != nullptr && flexbox->changes().replaces(e));
  };
  const bool fromScratch = flexbox != nullptr && !plan.read.empty() &&
                           std::any_of(plan.removed.begin(), plan.removed.end(), framed);
  auto& destroyed = sceneEntities.getEntityDestroyedSignal();
  for (const Entity e : plan.removed) destroyed.publish(entities::EntityDestroyedEvent{e});
  registry.destroyBatch(plan.removed);
  for (std::size_t at = 0; at < plan.read.size(); ++at) {
    const Entity block = registry.create(plan.read[at]);
    if (block != plan.read[at]) {
      utils::abortWithMessage("A restored block did not get its id {}", ecs::toIntegral(plan.read[at]));
    }
    readRecord(services, *plan.parsed[at], block);
  }
  placeReadBlocks(services, plan);
  // The blocks read again were made last: the scene lists its blocks in the
  // state's order again, as its document did, each read block back at its
  // place first (where the erasure moved the last block to), so that the
  // blocks between stay where they are.
  if (!plan.read.empty()) {
    returnToPlaces(registry, plan);
    holdKeptOrder(registry, state, scene, plan);
  }
  // The blocks come back under the ids they had, which the layout's nodes
  // would take for blocks laid out already: each asks to be laid out.
  for (const Entity e : plan.read) registry.getOrEmplace<layout::NeedsLayoutTag>(e);
  // A node taken over that way keeps what it measured and where it stood
  // among its host's items, which a block whose frame depends on others (a
  // group or track and their members, a text measuring its content), or one
  // changed since the last pass, does not lay out again from: the next pass
  // lays the scene out from scratch, as after a load.
  if (fromScratch || (flexbox != nullptr && std::any_of(plan.read.begin(), plan.read.end(), [&](Entity e) {
                        return framedByOthers(registry, e);
                      }))) {
    flexbox->changes().everything = true;
  }
#ifndef NDEBUG
  checkRestored(services, scene, plan);
#else
  (void)scene;
#endif
  fillPageDimensions(registry, plan.root);
  addMissingStack(services, plan.root);
  replaceDocumentTypefaces(services, plan.typefaces);
  resetEditorState(services);
}

// The blocks whose children either side knows from the candidates and the
// children components changed since the state.
std::optional<KnownChildren> knownChildren(const ecs::Registry& registry, const ecs::KeptState& state,
                                           const std::vector<Entity>& candidates) {
  static const ecs::TypeId children[] = {ecs::typeId<scene::Children>()};
  std::optional<std::vector<Entity>> changed = registry.changedSinceIn(state, children);
  if (!changed) return std::nullopt;
  return std::optional<KnownChildren>(std::in_place, candidates, std::move(*changed));
}

}  // namespace

bool restoreKeptScene(core::ServiceRegistry& services, const ecs::KeptState& state,
                      const serialize::KeptDocumentRecords& records, Entity scene,
                      std::span<const ecs::TypeId> derived, serialize::KeptLoadCheck& loadCheck) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::optional<std::vector<Entity>> candidates = registry.changedSince(state, derived);
  if (!candidates) return false;
  // The blocks laid out otherwise than in the state: their frames, and what
  // the systems derived from them, are another step's.
  static const ecs::TypeId laidOut[] = {
      ecs::typeId<designblocks::DesignBlockFrame>(),
      ecs::typeId<layout::DesignBlockFrameProposal>(),
      ecs::typeId<designblocks::LaidOutTextBounds>(),
  };
  std::optional<std::vector<Entity>> unlike = registry.changedSinceIn(state, laidOut);
  if (!unlike) return false;
  const std::optional<KnownChildren> known = knownChildren(registry, state, *candidates);
  if (!known) return false;
  std::optional<Plan> plan = planRestoration(services, state, records, scene, *candidates, *unlike, *known, derived, loadCheck);
  if (!plan || !recordsRead(services, *plan)) return false;
  applyPlan(services, state, records, scene, *plan);
  return true;
}

namespace {

// What the document of a side holds besides its blocks' records: their
// order and the selection.
struct DocumentOutline {
  std::vector<Entity> order;
  std::vector<Entity> selection;
  std::unordered_map<Entity, BlockRecord> records;
  // Of the design blocks at the places asked for: each written one, the
  // null entity for a place past the blocks or of a block not written.
  std::vector<Entity> writtenAt;
};

// Whether two lists of blocks, each naming a block once, name the same.
bool sameBlocks(const std::vector<Entity>& a, const std::vector<Entity>& b) {
  if (a == b) return true;
  if (a.size() != b.size()) return false;
  ecs::EntityMarks named;
  named.start();
  for (const Entity e : b) named.mark(e);
  return std::all_of(a.begin(), a.end(), [&](Entity e) { return named.marked(e); });
}

// The records of the candidates and the selection; with `places`, the
// design blocks written there, and without, every block in the order.
DocumentOutline outlineOf(core::ServiceRegistry& services, Entity scene, const std::vector<Entity>& candidates,
                          const std::vector<std::uint32_t>* places, const KnownChildren& known) {
  const ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  DocumentOutline outline;
  SceneSide side(services, scene, places != nullptr, &known);
  side.record(candidates);
  for (const Entity e : candidates) {
    if (const BlockRecord* record = side.find(e)) outline.records.emplace(e, *record);
  }
  outline.selection = selectionToWrite(registry);
  if (places == nullptr) {
    outline.order = side.written();
    return outline;
  }
  const auto* blocks = registry.findStorage<designblocks::DesignBlockTag>();
  for (const std::uint32_t pos : *places) {
    const Entity e = blocks != nullptr && pos < blocks->size() ? blocks->at(pos) : ecs::nullEntity;
    outline.writtenAt.push_back(e != ecs::nullEntity && side.writes(e) ? e : ecs::nullEntity);
  }
  return outline;
}

// Both sides' outlines: false where one does not read.
bool readOutlines(core::ServiceRegistry& services, const ecs::KeptState& state, Entity scene,
                  const std::vector<Entity>& candidates, const std::vector<std::uint32_t>* places,
                  const KnownChildren& known, DocumentOutline& then, DocumentOutline& now) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  Result<void> read = detailError("the kept state is gone");
  registry.withKeptState(state, [&] {
    read = guardedLoad(detailError, [&] { then = outlineOf(services, scene, candidates, places, known); });
  });
  if (!read) return false;
  registry.readUnkept(
      [&] { read = guardedLoad(detailError, [&] { now = outlineOf(services, scene, candidates, places, known); }); });
  return static_cast<bool>(read);
}

// holdKeptSceneOrder over the whole order of both sides.
bool holdWholeOrder(core::ServiceRegistry& services, const ecs::KeptState& state, Entity scene,
                    const std::vector<Entity>& candidates, const KnownChildren& known) {
  DocumentOutline then;
  DocumentOutline now;
  if (!readOutlines(services, state, scene, candidates, nullptr, known, then, now) || then.records != now.records ||
      then.selection != now.selection || !sameBlocks(then.order, now.order)) {
    return false;
  }
  if (then.order != now.order) holdInWrittenOrder(services.get<entities::SceneEntitiesService>().registry, then.order);
  return true;
}

#ifndef NDEBUG
// The order told from the changed places is the whole one.
void checkSameOrder(core::ServiceRegistry& services, const ecs::KeptState& state, Entity scene) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::vector<Entity> then;
  registry.withKeptState(state, [&] { then = blocksToWrite(registry, scene); });
  if (then != blocksToWrite(registry, scene)) {
    utils::abortWithMessage("A kept scene told to list its blocks as now lists {} of them otherwise", then.size());
  }
}
#endif

}  // namespace

bool holdKeptSceneOrder(core::ServiceRegistry& services, const ecs::KeptState& state, Entity scene,
                        std::span<const ecs::TypeId> derived) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const std::optional<std::vector<Entity>> candidates = registry.changedSince(state, derived);
  if (!candidates) return false;
  const std::optional<KnownChildren> known = knownChildren(registry, state, *candidates);
  if (!known) return false;
  // The design blocks stand at the same places either side but where the
  // storage noted a change; a block not among the candidates is written on
  // both sides or on neither, and so is a candidate of the same records. The
  // orders are the same where each changed place holds the same written
  // block either side, or none: only where not, or where the places are
  // not known, are the whole orders compared.
  const std::optional<std::vector<std::uint32_t>> places =
      scene == ecs::nullEntity ? std::nullopt
                               : registry.placesChangedSince(state, ecs::typeId<designblocks::DesignBlockTag>());
  if (!places) return holdWholeOrder(services, state, scene, *candidates, *known);
  DocumentOutline then;
  DocumentOutline now;
  if (!readOutlines(services, state, scene, *candidates, &*places, *known, then, now) || then.records != now.records ||
      then.selection != now.selection) {
    return false;
  }
  if (then.writtenAt != now.writtenAt) return holdWholeOrder(services, state, scene, *candidates, *known);
#ifndef NDEBUG
  checkSameOrder(services, state, scene);
#endif
  return true;
}

bool keptSceneLoads(core::ServiceRegistry& services, const ecs::KeptState& state, Entity scene,
                    serialize::KeptLoadCheck& loadCheck) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::optional<std::vector<Entity>> sincePassed;
  if (const std::optional<std::vector<Entity>> changed = registry.changedSince(state)) {
    sincePassed = loadCheck.changedSincePassed(registry, *changed, {});
  }
  bool takes = false;
  registry.withKeptState(state, [&] {
    takes = loadTakes(serialize::documentSettings(services), registry, state, sceneToWrite(registry, scene), nullptr,
                      loadCheck, sincePassed);
  });
  return takes;
}

}  // namespace qor::editor::sceneio
