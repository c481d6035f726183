#include "engine/designblocks/systems/design_blocks_system.h"

#include <algorithm>
#include <concepts>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/model/page_culling.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/settings/qor_settings.h"
#include "engine/utils/abort.h"

namespace qor::designblocks {

namespace {

// The entities of T's storage, newest first.
template <typename T>
void copyNewestFirst(const ecs::Registry& reg, std::vector<Entity>& out) {
  out.clear();
  const auto* storage = reg.findStorage<T>();
  if (storage == nullptr) return;
  for (std::size_t pos = storage->size(); pos > 0; --pos) out.push_back(storage->at(pos - 1));
}

template <typename T>
void addTag(ecs::Registry& reg, Entity e) {
  reg.getOrEmplace<T>(e);
}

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
                  .role) {}

  void execute() {
    markOrphans();
    const Entity root = DesignBlockUtils::findRootScene(entities_);
    if (root != ecs::nullEntity && reg_.valid(root)) walk(root);
    deleteMarked();
  }

  // The per-block update of block `block` within scene `scene`.
  void updateBlock(Entity block, Entity scene, DesignBlockContext& context) {
    // An entity without a type key is no block: there is nothing to update
    // (its children are still walked).
    const auto* key = reg_.tryGet<DesignBlockType>(block);
    if (key == nullptr) return;
    const IDesignBlock& type = types_.get(key->key);
    const auto* sceneRef = reg_.tryGet<scene::SceneRef>(block);
    if (sceneRef == nullptr || sceneRef->value != scene) reg_.emplaceOrReplace<scene::SceneRef>(block, scene::SceneRef{scene});
    if (!reg_.allOf<GeneratedDesignBlockTag>(block)) {
      const auto* rootElement = reg_.tryGet<RootElement>(block);
      if (rootElement == nullptr || rootElement->value != block) reg_.emplaceOrReplace<RootElement>(block, RootElement{block});
    }
    type.update(services_, block, context);
  }

 private:
  void markOrphans() {
    std::vector<Entity> generated;
    for (const Entity e : reg_.view<GeneratedDesignBlockTag, scene::Parent>()) generated.push_back(e);
    for (const Entity e : generated) {
      if (!reg_.valid(reg_.get<scene::Parent>(e).value)) addTag<PendingDeletionTag>(reg_, e);
    }
  }

  void walk(Entity root) {
    const Entity camera = DesignBlockUtils::findCameraOfScene(entities_, root);
    if (camera != ecs::nullEntity && reg_.valid(camera)) {
      DesignBlockContext cameraContext;
      cameraContext.generateDesignBlock = [](const std::string&) -> Entity {
        utils::abortWithMessage("A camera element is not allowed to generate any child elements.");
      };
      updateBlock(camera, root, cameraContext);
    }

    addTag<PendingElementProcessTag>(reg_, root);
    generator_ = ecs::nullEntity;
    DesignBlockContext context;
    context.generateDesignBlock = [this](const std::string& typeKey) { return generateDesignBlock(typeKey); };
    context.generateRenderBlock = [this](const std::string& typeKey, Entity owner) {
      return generateRenderBlock(typeKey, owner);
    };
    context.keepGeneratedBlocks = [this]() { return keepGeneratedBlocks(); };

    auto* culling = services_.getService<viewport::ViewportCullingService>();
    std::vector<Entity> wave;
    if (const auto* typed = reg_.findStorage<DesignBlockType>()) wave.reserve(typed->size());
    for (;;) {
      copyNewestFirst<PendingElementProcessTag>(reg_, wave);
      if (wave.empty()) break;
      reg_.clear<PendingElementProcessTag>();
      for (const Entity block : wave) {
        if (!reg_.valid(block)) continue;
        if (culledPage(culling, reg_, block)) continue;
        process(block, root, context);
      }
    }
    generator_ = ecs::nullEntity;
  }

  void process(Entity block, Entity root, DesignBlockContext& context) {
    reg_.getOrEmplace<GeneratedBlocks>(block);
    reg_.getOrEmplace<scene::Children>(block);

    // Last frame's generated children leave the list and, unless the type
    // keeps them, are marked for deletion; the lists change in place,
    // without update events.
    std::vector<Entity>& children = reg_.get<scene::Children>(block).value;
    takenOut_.clear();
    bool takenFromTheEnd = true;
    std::erase_if(children, [&](Entity child) {
      const auto* relation =
          reg_.allOf<GeneratedDesignBlockTag>(child) ? reg_.tryGet<GeneratorRelationship>(child) : nullptr;
      if (relation == nullptr || relation->generator != block) {
        if (!takenOut_.empty()) takenFromTheEnd = false;
        return false;
      }
      takenOut_.push_back(child);
      return true;
    });
    previous_ = std::move(reg_.get<GeneratedBlocks>(block).value);
    reg_.get<GeneratedBlocks>(block).value.clear();
    kept_ = false;

    generator_ = block;
    updateBlock(block, root, context);

    if (kept_) {
      reg_.get<GeneratedBlocks>(block).value = std::move(previous_);
      auto& list = reg_.get<scene::Children>(block).value;
      list.insert(list.end(), takenOut_.begin(), takenOut_.end());
      // Back at the end of a list they were not at the end of: the order
      // changed.
      if (!takenFromTheEnd) reg_.patch<scene::Children>(block);
    } else {
      for (const Entity old : previous_) {
        if (reg_.valid(old)) addTag<PendingDeletionTag>(reg_, old);
      }
    }
    previous_.clear();

    // The components may have moved while the type created entities.
    const std::vector<Entity> generated = reg_.get<GeneratedBlocks>(block).value;
    for (const Entity g : generated) {
      if (!reg_.valid(g) || reg_.anyOf<scene::Parent, RenderBlockTag>(g)) continue;
      reg_.get<scene::Children>(block).value.push_back(g);
      reg_.emplace<scene::Parent>(g, scene::Parent{block});
    }
    const std::vector<Entity> next = reg_.get<scene::Children>(block).value;
    for (const Entity child : next) {
      if (reg_.valid(child)) addTag<PendingElementProcessTag>(reg_, child);
    }
  }

  GeneratedBlocks& generatedOf(Entity block) {
    reg_.getOrEmplace<GeneratedBlocks>(block);
    return reg_.get<GeneratedBlocks>(block);
  }

  Entity generateDesignBlock(const std::string& typeKey) {
    const Entity current = generator_;
    generatedOf(current);
    const IDesignBlock& type = types_.get(typeKey);
    const Entity block = type.createEntity(typeKey, services_, role_);
    for (const Entity renderBlock : DesignBlockUtils::collectRenderBlocks(block, entities_)) {
      addTag<GeneratedDesignBlockTag>(reg_, renderBlock);
      if (!reg_.allOf<GeneratorRelationship>(renderBlock)) {
        reg_.emplace<GeneratorRelationship>(renderBlock, GeneratorRelationship{block});
      }
      generatedOf(current).value.push_back(renderBlock);
    }
    addTag<GeneratedDesignBlockTag>(reg_, block);
    reg_.emplaceOrReplace<GeneratorRelationship>(block, GeneratorRelationship{current});
    const auto* root = reg_.tryGet<RootElement>(current);
    reg_.emplaceOrReplace<RootElement>(block, RootElement{root != nullptr ? root->value : current});
    generatedOf(current).value.push_back(block);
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
    const Entity current = generator_;
    generatedOf(current);
    const IDesignBlock& type = types_.get(typeKey);
    const Entity renderBlock = type.createEntity(typeKey, services_, role_);
    addTag<GeneratedDesignBlockTag>(reg_, renderBlock);
    if (!reg_.allOf<GeneratorRelationship>(renderBlock)) {
      reg_.emplace<GeneratorRelationship>(renderBlock, GeneratorRelationship{owner});
    }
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
  Entity generator_ = ecs::nullEntity;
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
