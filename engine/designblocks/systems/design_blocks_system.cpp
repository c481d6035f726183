#include "engine/designblocks/systems/design_blocks_system.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_update_marks.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/generator_links.h"
#include "engine/designblocks/base/page_culling.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/designblocks/systems/changed_pages.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/utils/abort.h"

namespace qor::designblocks {

namespace {

// The entities of T's storage, newest first.
template <typename T>
void copyNewestFirst(const ecs::Registry& reg, std::vector<Entity>& out) {
  out.clear();
  const auto* storage = reg.findStorage<T>();
  if (storage == nullptr) return;
  out.reserve(storage->size());
  for (std::size_t pos = storage->size(); pos > 0; --pos) out.push_back(storage->at(pos - 1));
}

template <typename T>
void addTag(ecs::Registry& reg, Entity e) {
  reg.getOrEmplace<T>(e);
}

// Keeps the tracker from taking the walk's own bookkeeping for a change of
// the tree while it lives.
class MutedWalkSignals {
 public:
  explicit MutedWalkSignals(DesignBlocksWalkTracker* tracker) : tracker_(tracker) {
    if (tracker_ != nullptr) ++tracker_->muted;
  }
  ~MutedWalkSignals() {
    if (tracker_ != nullptr) --tracker_->muted;
  }
  MutedWalkSignals(const MutedWalkSignals&) = delete;
  MutedWalkSignals& operator=(const MutedWalkSignals&) = delete;

 private:
  DesignBlocksWalkTracker* tracker_;
};

// Ends the tracker's pass when it goes, thrown out of or not.
class PassEnd {
 public:
  explicit PassEnd(DesignBlocksWalkTracker* tracker) : tracker_(tracker) {}
  ~PassEnd() {
    if (tracker_ != nullptr) tracker_->endPass();
  }
  PassEnd(const PassEnd&) = delete;
  PassEnd& operator=(const PassEnd&) = delete;

 private:
  DesignBlocksWalkTracker* tracker_;
};

// One run of the system: the services it works with and the current
// generator.
class Run {
 public:
  explicit Run(core::ServiceRegistry& services)
      : services_(services),
        entities_(services.get<SceneEntitiesService>()),
        reg_(entities_.registry),
        types_(services.get<DesignBlocksRegistry>()),
        role_(getSingletonComponent<settings::QORSettings>(
                  services.get<entities::MainEntitiesService>().registry)
                  .role),
        tracker_(services.getService<DesignBlocksWalkTracker>()),
        culling_(services.getService<viewport::ViewportCullingService>()) {}

  void execute() {
    const PassEnd passEnd(tracker_);
    // Without the tracker (a registry set up without the block module), every
    // pass walks the whole tree.
    if (tracker_ != nullptr) {
      tracker_->connect(reg_);
      if (auto* texts = services_.getService<TextUpdateMarks>()) texts->connect(services_);
      tracker_->startPass();
      // Requests made from here on are for the next pass.
      tracker_->takeRequests(requested_);
    }
    markOrphans();
    const Entity root = DesignBlockUtils::findRootScene(entities_);
    if (root != ecs::nullEntity && reg_.valid(root)) {
      if (tracker_ != nullptr && !tracker_->treeChanged && tracker_->walkCulling == cullingGeneration(culling_)) {
        // Changes made from here on are for the next pass.
        std::vector<Entity> changed = std::move(tracker_->changed);
        tracker_->changed.clear();
        const std::optional<std::vector<Entity>> pages = changedPages(reg_, *tracker_, root, changed);
        if (pages.has_value()) {
          quietWalk(root, *pages);
        } else {
          walk(root);
        }
      } else {
        walk(root);
      }
    }
    updateOutsideRequests(root);
    deleteMarked();
  }

  // The per-block update of block `block` within scene `scene`; returns the
  // block's type object (null for an entity without a type key).
  const IDesignBlock* updateBlock(Entity block, Entity scene, DesignBlockContext& context) {
    // An entity without a type key is no block: there is nothing to update
    // (its children are still walked).
    const auto* key = std::as_const(reg_).tryGet<DesignBlockType>(block);
    if (key == nullptr) return nullptr;
    // Nor is an entity whose type key names no registered type.
    const IDesignBlock* found = typeOf(block, *key);
    if (found == nullptr) return nullptr;
    const IDesignBlock& type = *found;
    {
      const MutedWalkSignals muted(tracker_);
      const auto* sceneRef = std::as_const(reg_).tryGet<scene::SceneRef>(block);
      if (sceneRef == nullptr || sceneRef->value != scene) {
        reg_.emplaceOrReplace<scene::SceneRef>(block, scene::SceneRef{scene});
      }
      if (!reg_.allOf<GeneratedDesignBlockTag>(block)) {
        const auto* rootElement = std::as_const(reg_).tryGet<RootElement>(block);
        if (rootElement == nullptr || rootElement->value != block) {
          reg_.emplaceOrReplace<RootElement>(block, RootElement{block});
        }
      }
    }
    if (tracker_ != nullptr) tracker_->processed(block);
    type.update(services_, block, context);
    return &type;
  }

 private:
  // The type object of a block, kept by the tracker after the first look-up
  // by key; null when no type is registered under the key.
  const IDesignBlock* typeOf(Entity block, const DesignBlockType& key) {
    if (tracker_ != nullptr) {
      if (const IDesignBlock* kept = tracker_->typeOf(block)) return kept;
    }
    if (!types_.has(key.key)) return nullptr;
    const IDesignBlock& type = types_.get(key.key);
    if (tracker_ != nullptr) tracker_->keepType(block, type);
    return &type;
  }

  // Generated blocks whose parent is gone are marked for deletion; with the
  // tracker, only after a block with children went or a parent link changed.
  void markOrphans() {
    if (tracker_ != nullptr) {
      if (tracker_->parentChanges == tracker_->orphansChecked) return;
      tracker_->orphansChecked = tracker_->parentChanges;
      std::vector<Entity> made = std::move(tracker_->parentsMade);
      tracker_->parentsMade.clear();
      if (!tracker_->parentsGone && markOrphansOf(made)) return;
      tracker_->parentsGone = false;
    }
    // The links are read, not reached writably: a kept state of the scene
    // copies none of them.
    std::vector<Entity> orphans;
    for (const Entity e : reg_.view<GeneratedDesignBlockTag, scene::Parent>()) {
      if (!reg_.valid(std::as_const(reg_).get<scene::Parent>(e).value)) orphans.push_back(e);
    }
    for (const Entity e : orphans) addTag<PendingDeletionTag>(reg_, e);
  }

  // Marks the orphan among `blocks` when there is at most one; false
  // when there are more (a search of every generated block marks them in
  // its order).
  bool markOrphansOf(const std::vector<Entity>& blocks) {
    Entity orphan = ecs::nullEntity;
    for (const Entity e : blocks) {
      if (!reg_.valid(e) || !reg_.allOf<GeneratedDesignBlockTag, scene::Parent>(e)) continue;
      if (reg_.valid(std::as_const(reg_).get<scene::Parent>(e).value) || e == orphan) continue;
      if (orphan != ecs::nullEntity) return false;
      orphan = e;
    }
    if (orphan != ecs::nullEntity) addTag<PendingDeletionTag>(reg_, orphan);
    return true;
  }

  void updateCameraOf(Entity root) {
    const Entity camera = DesignBlockUtils::findCameraOfScene(entities_, root);
    if (camera != ecs::nullEntity && reg_.valid(camera)) {
      DesignBlockContext cameraContext;
      cameraContext.generateDesignBlock = [](const std::string&) -> Entity {
        utils::abortWithMessage("A camera element is not allowed to generate any child elements.");
      };
      updateBlock(camera, root, cameraContext);
    }
  }

  DesignBlockContext makeContext() {
    DesignBlockContext context;
    context.generateDesignBlock = [this](const std::string& typeKey) { return generateDesignBlock(typeKey); };
    context.generateRenderBlock = [this](const std::string& typeKey, Entity owner) {
      return generateRenderBlock(typeKey, owner);
    };
    context.keepGeneratedBlocks = [this]() { return keepGeneratedBlocks(); };
    return context;
  }

  // The whole tree, wave by wave from the root; with the tracker, the walk
  // notes the blocks that a pass over the unchanged tree processes again.
  void walk(Entity root) {
    updateCameraOf(root);
    if (tracker_ != nullptr) {
      tracker_->treeChanged = false;
      tracker_->changed.clear();
      tracker_->everyFrame.clear();
      tracker_->startWalk();
    }
    try {
      addTag<PendingElementProcessTag>(reg_, root);
      DesignBlockContext context = makeContext();
      processWaves(root, context, tracker_ != nullptr ? &tracker_->everyFrame : nullptr);
    } catch (...) {
      if (tracker_ != nullptr) tracker_->treeChanged = true;
      throw;
    }
    // Pages left out of this walk are not in its notes: they hold while the
    // same pages are culled.
    if (tracker_ != nullptr) tracker_->walkCulling = cullingGeneration(culling_);
  }

  // A pass over the tree as the last whole walk left it but for the
  // subtrees of `pages`, which are walked whole first (as a whole walk
  // takes them, their notes replacing theirs of the last walk): the blocks
  // that walk noted, in its order, then the requested blocks it reached,
  // then what they generate in this pass. Blocks generated anew outside
  // those pages are not in the notes: the next pass walks the whole tree.
  void quietWalk(Entity root, const std::vector<Entity>& pages) {
    updateCameraOf(root);
    DesignBlockContext context = makeContext();
    dropped_.clear();
    // The notes of the walked pages take the place of their first note of
    // the last walk: [from, to) of the notes.
    std::pair<std::size_t, std::size_t> walked{0, 0};
    if (!pages.empty()) walked = walkPages(root, pages, context);
    attachedGenerated_ = 0;
    const auto inTree = [&](Entity block) {
      // A block its generator dropped earlier in this pass is out of the tree.
      return reg_.valid(block) &&
             (dropped_.empty() || std::find(dropped_.begin(), dropped_.end(), block) == dropped_.end());
    };
    const std::vector<Entity>& noted = tracker_->everyFrame;
    overUnchangedTree_ = true;
    for (std::size_t i = 0; i < noted.size(); ++i) {
      if (i >= walked.first && i < walked.second) continue;
      if (inTree(noted[i])) process(noted[i], root, context, false);
    }
    // A block taken out of a page walked since the whole walk is reached no
    // more.
    for (const Entity block : requested_) {
      if (!inTree(block) || !tracker_->reached(block) || tracker_->processedInThisPass(block)) continue;
      if (!below(block, root)) continue;
      process(block, root, context, false);
    }
    overUnchangedTree_ = false;
    processWaves(root, context, nullptr);
    if (attachedGenerated_ > 0) tracker_->treeChanged = true;
  }

  // The subtrees of `pages`, wave by wave as a whole walk takes them; their
  // notes replace those of the last walk, at the place of the first of
  // them (at the end without one). Returns where the new notes are.
  std::pair<std::size_t, std::size_t> walkPages(Entity root, const std::vector<Entity>& pages,
                                                DesignBlockContext& context) {
    const auto walked = [&](Entity block) {
      const Entity page = tracker_->anchorOf(block);
      return page != ecs::nullEntity && std::find(pages.begin(), pages.end(), page) != pages.end();
    };
    std::vector<Entity>& notes = tracker_->everyFrame;
    const auto first = std::find_if(notes.begin(), notes.end(), walked);
    const auto at = static_cast<std::size_t>(first - notes.begin());
    notes.erase(std::remove_if(first, notes.end(), walked), notes.end());
    std::vector<Entity> fresh;
    try {
      for (const Entity page : pages) addTag<PendingElementProcessTag>(reg_, page);
      processWaves(root, context, &fresh);
    } catch (...) {
      tracker_->treeChanged = true;
      throw;
    }
    notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
    return {at, at + fresh.size()};
  }

  // Whether the block hangs below `root`.
  bool below(Entity block, Entity root) const {
    Entity at = block;
    for (std::size_t steps = reg_.alive(); steps > 0; --steps) {
      if (at == root) return true;
      const auto* parent = reg_.tryGet<scene::Parent>(at);
      if (parent == nullptr || !reg_.valid(parent->value)) return false;
      at = parent->value;
    }
    return false;
  }

  // The requested updates of blocks outside the scene's tree (a page
  // duplicated on its own, a block not attached yet), which no walk
  // reaches: each runs by itself, its scene reference left as it is, so
  // that such a text is laid out anew after its changes as a load lays it
  // out. Of those, only texts run (pages ask after their changes too), and
  // their update generates nothing.
  void updateOutsideRequests(Entity root) {
    if (tracker_ == nullptr) return;
    DesignBlockContext context = makeContext();
    for (const Entity block : requested_) {
      if (!reg_.valid(block) || tracker_->processedInThisPass(block) || below(block, root)) continue;
      const auto* key = std::as_const(reg_).tryGet<DesignBlockType>(block);
      const IDesignBlock* type = key != nullptr ? typeOf(block, *key) : nullptr;
      // A page asks for its work after its changes, which the walk does
      // only for pages in the tree.
      if (type == nullptr || reg_.allOf<RenderBlockTag>(block) || type->tracksPassWork(services_)) continue;
      type->update(services_, block, context);
    }
  }

  // Processes the blocks tagged for processing, wave after wave, until a
  // wave tags none; `noted`, when given, receives the blocks to process
  // again in a pass over the unchanged tree.
  void processWaves(Entity root, DesignBlockContext& context, std::vector<Entity>* noted) {
    generator_ = ecs::nullEntity;
    std::vector<Entity> wave;
    for (;;) {
      copyNewestFirst<PendingElementProcessTag>(reg_, wave);
      if (wave.empty()) break;
      reg_.clear<PendingElementProcessTag>();
      for (const Entity block : wave) {
        if (!reg_.valid(block)) continue;
        if (culledPage(culling_, reg_, block)) continue;
        const bool again = process(block, root, context, true);
        if (again && noted != nullptr) noted->push_back(block);
      }
    }
    generator_ = ecs::nullEntity;
  }

  // Processes one block and tags for processing all its children
  // (`allChildren`) or only those it generated in this pass. Returns whether
  // a pass over the unchanged tree must process it again: its type updates
  // every frame, or it has generated blocks.
  bool process(Entity block, Entity root, DesignBlockContext& context, bool allChildren) {
    {
      const MutedWalkSignals muted(tracker_);
      reg_.getOrEmplace<GeneratedBlocks>(block);
      reg_.getOrEmplace<scene::Children>(block);
    }

    // Last frame's generated children leave the list and, unless the type
    // keeps them, are marked for deletion; the lists change in place,
    // without update events.
    std::vector<Entity>& children = reg_.get<scene::Children>(block).value;
    takenOut_.clear();
    bool takenFromTheEnd = true;
    if (generatedNone(block)) {
      // Nothing to take out: the list need not be searched.
    } else if (const std::optional<std::size_t> atTheEnd = generatedAtTheEnd(block, children)) {
      takenOut_.assign(children.end() - static_cast<std::ptrdiff_t>(*atTheEnd), children.end());
      children.resize(children.size() - *atTheEnd);
    } else {
      std::erase_if(children, [&](Entity child) {
        if (!generatedBy(child, block)) {
          if (!takenOut_.empty()) takenFromTheEnd = false;
          return false;
        }
        takenOut_.push_back(child);
        return true;
      });
    }
    previous_ = std::move(reg_.get<GeneratedBlocks>(block).value);
    reg_.get<GeneratedBlocks>(block).value.clear();
    kept_ = false;

    generator_ = block;
    const IDesignBlock* type = updateBlock(block, root, context);

    if (kept_) {
      reg_.get<GeneratedBlocks>(block).value = std::move(previous_);
      auto& list = reg_.get<scene::Children>(block).value;
      list.insert(list.end(), takenOut_.begin(), takenOut_.end());
      // Back at the end of a list they were not at the end of: the order
      // changed.
      if (!takenFromTheEnd) {
        const MutedWalkSignals muted(tracker_);
        reg_.patch<scene::Children>(block);
      }
    } else {
      for (const Entity old : previous_) {
        if (reg_.valid(old)) addTag<PendingDeletionTag>(reg_, old);
      }
      dropped_.insert(dropped_.end(), previous_.begin(), previous_.end());
    }
    previous_.clear();

    // The components may have moved while the type created entities.
    const std::vector<Entity> generated = reg_.get<GeneratedBlocks>(block).value;
    for (const Entity g : generated) {
      if (!reg_.valid(g) || reg_.anyOf<scene::Parent, RenderBlockTag>(g)) continue;
      reg_.get<scene::Children>(block).value.push_back(g);
      {
        const MutedWalkSignals muted(tracker_);
        reg_.emplace<scene::Parent>(g, scene::Parent{block});
      }
      ++attachedGenerated_;
      if (!allChildren) addTag<PendingElementProcessTag>(reg_, g);
    }
    if (allChildren) {
      const std::vector<Entity> next = reg_.get<scene::Children>(block).value;
      const Entity page = tracker_ != nullptr && block != root ? tracker_->anchorOf(block) : ecs::nullEntity;
      for (const Entity child : next) {
        if (!reg_.valid(child)) continue;
        addTag<PendingElementProcessTag>(reg_, child);
        if (tracker_ != nullptr) tracker_->anchor(child, block == root ? child : page);
      }
    }
    if (type != nullptr && type->tracksPassWork(services_)) return false;
    return (type != nullptr && type->updatesEveryFrame()) || !reg_.get<GeneratedBlocks>(block).value.empty();
  }

  // Whether the block's list of children surely holds none of its
  // generated blocks: it generated none last frame, and no list changed
  // since the last whole walk but through the walk itself, which keeps in
  // each list exactly the generated blocks of the generator's record. A
  // scene's long list of pages is then not searched in every pass.
  bool generatedNone(Entity block) const {
    return overUnchangedTree_ && !tracker_->treeChanged && reg_.get<GeneratedBlocks>(block).value.empty();
  }

  bool generatedBy(Entity child, Entity block) const {
    const auto* relation =
        reg_.allOf<GeneratedDesignBlockTag>(child) ? reg_.tryGet<GeneratorRelationship>(child) : nullptr;
    return relation != nullptr && relation->generator == block;
  }

  // How many children at the end of the list are the design blocks the
  // block generated last frame, when those are all of them (the walk puts
  // them there), so that the rest of the list need not be searched; nothing
  // otherwise, and when it generated none or too many to tell quickly.
  std::optional<std::size_t> generatedAtTheEnd(Entity block, const std::vector<Entity>& children) const {
    constexpr std::size_t kQuickCheck = 16;
    const std::vector<Entity>& last = reg_.get<GeneratedBlocks>(block).value;
    if (last.empty() || last.size() > kQuickCheck) return std::nullopt;
    std::size_t attached = 0;
    for (const Entity g : last) {
      const auto* parent = reg_.valid(g) ? reg_.tryGet<scene::Parent>(g) : nullptr;
      if (parent != nullptr && parent->value == block && generatedBy(g, block)) ++attached;
    }
    std::size_t atTheEnd = 0;
    while (atTheEnd < children.size() && atTheEnd <= attached) {
      const Entity child = children[children.size() - 1 - atTheEnd];
      if (!generatedBy(child, block) || std::find(last.begin(), last.end(), child) == last.end()) break;
      ++atTheEnd;
    }
    if (atTheEnd != attached) return std::nullopt;
    return atTheEnd;
  }

  GeneratedBlocks& generatedOf(Entity block) {
    reg_.getOrEmplace<GeneratedBlocks>(block);
    return reg_.get<GeneratedBlocks>(block);
  }

  Entity generateDesignBlock(const std::string& typeKey) {
    const MutedWalkSignals muted(tracker_);
    const Entity current = generator_;
    generatedOf(current);
    const IDesignBlock& type = types_.get(typeKey);
    const Entity block = type.createEntity(typeKey, services_, role_);
    for (const Entity renderBlock : DesignBlockUtils::collectRenderBlocks(block, entities_)) {
      addTag<GeneratedDesignBlockTag>(reg_, renderBlock);
      if (!reg_.allOf<GeneratorRelationship>(renderBlock)) linkToGenerator(reg_, renderBlock, block);
      generatedOf(current).value.push_back(renderBlock);
    }
    addTag<GeneratedDesignBlockTag>(reg_, block);
    linkToGenerator(reg_, block, current);
    const auto* root = reg_.tryGet<RootElement>(current);
    reg_.emplaceOrReplace<RootElement>(block, RootElement{root != nullptr ? root->value : current});
    generatedOf(current).value.push_back(block);
    if (tracker_ != nullptr) tracker_->generated(block);
    return block;
  }

  // Keeps the current generator's blocks of last frame, when it had some,
  // all of them live, and generated none in this update.
  bool keepGeneratedBlocks() {
    if (kept_ || previous_.empty() || generator_ == ecs::nullEntity) return kept_;
    const auto* generated = reg_.tryGet<GeneratedBlocks>(generator_);
    if (generated != nullptr && !generated->value.empty()) return false;
    for (const Entity old : previous_) {
      if (!reg_.valid(old)) return false;
    }
    kept_ = true;
    return true;
  }

  Entity generateRenderBlock(const std::string& typeKey, Entity owner) {
    const MutedWalkSignals muted(tracker_);
    const Entity current = generator_;
    generatedOf(current);
    const IDesignBlock& type = types_.get(typeKey);
    const Entity renderBlock = type.createEntity(typeKey, services_, role_);
    addTag<GeneratedDesignBlockTag>(reg_, renderBlock);
    if (!reg_.allOf<GeneratorRelationship>(renderBlock)) linkToGenerator(reg_, renderBlock, owner);
    if (!reg_.allOf<RootElement>(renderBlock)) {
      const auto* root = reg_.tryGet<RootElement>(owner);
      reg_.emplace<RootElement>(renderBlock, RootElement{root != nullptr ? root->value : owner});
    }
    reg_.getOrEmplace<RenderBlockConnections>(renderBlock);
    reg_.patch<RenderBlockConnections>(renderBlock,
                                       [owner](RenderBlockConnections& c) { c.connections.insert(owner); });
    generatedOf(current).value.push_back(renderBlock);
    return renderBlock;
  }

  // Drops the block's connections to its render blocks, destroying those
  // that no live block uses any more.
  void disconnect(Entity block) {
    for (const Entity renderBlock : DesignBlockUtils::collectRenderBlocks(block, entities_)) {
      if (!reg_.valid(renderBlock) || !reg_.allOf<RenderBlockConnections>(renderBlock)) continue;
      DesignBlockUtils::updateRenderBlockConnection(block, renderBlock, entities_, true);
    }
  }

  void deleteMarked() {
    const MutedWalkSignals muted(tracker_);
    std::vector<Entity> marked;
    copyNewestFirst<PendingDeletionTag>(reg_, marked);
    if (marked.empty()) return;
    const std::unordered_set<Entity> descendants = DesignBlockUtils::collectDescendants(entities_, marked);
    reg_.clear<PendingDeletionTag>();
    for (const Entity block : marked) {
      if (!reg_.valid(block)) continue;
      disconnect(block);
      entities_.destroyEntity(block);
    }
    for (const Entity descendant : descendants) {
      if (!reg_.valid(descendant)) continue;
      // A render block made for a block of the subtree (not a generated one)
      // goes when its last user goes: another block may still use it.
      if (reg_.allOf<RenderBlockTag>(descendant) && !reg_.allOf<GeneratedDesignBlockTag>(descendant)) continue;
      disconnect(descendant);
      entities_.destroyEntity(descendant);
    }
  }

  core::ServiceRegistry& services_;
  SceneEntitiesService& entities_;
  ecs::Registry& reg_;
  DesignBlocksRegistry& types_;
  core::EditorRole role_;
  DesignBlocksWalkTracker* tracker_;
  viewport::ViewportCullingService* culling_;
  Entity generator_ = ecs::nullEntity;
  // While the blocks noted by the last whole walk are processed again.
  bool overUnchangedTree_ = false;
  // The blocks whose update was requested for this pass.
  std::vector<Entity> requested_;
  // Generated blocks attached to their generator in this run.
  std::size_t attachedGenerated_ = 0;
  // The blocks their generators dropped in this run.
  std::vector<Entity> dropped_;
  // While a block is processed: its blocks generated last frame, those of
  // them taken out of its list of children (in list order), and whether its
  // update kept them.
  std::vector<Entity> previous_;
  std::vector<Entity> takenOut_;
  bool kept_ = false;
};

}  // namespace

void DesignBlocksSystem::update(core::ServiceRegistry& services) const {
  Run run(services);
  run.execute();
}

void updateCamera(Entity camera, DesignBlockContext& context, core::ServiceRegistry& services) {
  Run run(services);
  const Entity root = DesignBlockUtils::findRootScene(services.get<SceneEntitiesService>());
  run.updateBlock(camera, root, context);
}

}  // namespace qor::designblocks
