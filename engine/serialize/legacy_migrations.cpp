// The legacy migrations every document read ends with. Readers load old data
// as it is and leave marks (components and tags) on the blocks; each step
// below is started by its mark and removes it when done, so a piece of old
// data is converted once. The element version the blocks were read with
// stays, so the fixes by element version run again at every later load.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/serialize/serialize_components.h"

namespace qor::editor {
namespace {

using ecs::Entity;
namespace db = designblocks;

constexpr const char* kTrackKey = "//velmar.qor/track";
constexpr const char* kGraphicKey = "//velmar.qor/graphic";
constexpr const char* kRectShapeKey = "//velmar.qor/shape/rect";
constexpr const char* kAudioKey = "//velmar.qor/audio";
constexpr double kDefaultPageDuration = 5.0;

// The entities of a storage, last entry first: removing the current block's
// mark, or creating and destroying blocks, does not disturb the walk.
template <typename T>
std::vector<Entity> lastToFirst(ecs::Registry& registry) {
  std::vector<Entity> out;
  if (const auto* storage = registry.findStorage<T>()) {
    out.assign(storage->packed().rbegin(), storage->packed().rend());
  }
  return out;
}

template <typename T>
bool hasAny(const ecs::Registry& registry) {
  const auto* storage = registry.findStorage<T>();
  return storage && !storage->empty();
}

std::vector<Entity> childrenOf(const ecs::Registry& registry, Entity block) {
  const auto* children = registry.tryGet<scene::Children>(block);
  return children ? children->value : std::vector<Entity>{};
}

Entity parentOf(const ecs::Registry& registry, Entity block) {
  const auto* parent = registry.tryGet<scene::Parent>(block);
  return parent ? parent->value : ecs::nullEntity;
}

double durationOr(const ecs::Registry& registry, Entity block, double fallback) {
  const auto* duration = registry.tryGet<db::Duration>(block);
  return duration ? duration->value : fallback;
}

double timeOffsetOr(const ecs::Registry& registry, Entity block, double fallback) {
  const auto* offset = registry.tryGet<db::TimeOffset>(block);
  return offset ? offset->value : fallback;
}

bool hasTypeKey(const ecs::Registry& registry, Entity block, const char* key) {
  const auto* type = registry.tryGet<db::DesignBlockType>(block);
  return type && type->key == key;
}

// Step 1: fixes by element version. Returns the scene block for steps 2
// and 3: the block with SceneProps that was read first.
Entity fixBlocksByElementVersion(db::SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  Entity sceneBlock = ecs::nullEntity;
  for (const Entity e : lastToFirst<db::DeserializedBaseBlockVersion>(registry)) {
    if (!registry.valid(e)) continue;
    const int v = registry.get<db::DeserializedBaseBlockVersion>(e).value;
    if (registry.allOf<db::SceneProps>(e)) sceneBlock = e;
    // Render-block connections were not stored by these versions.
    if (!registry.allOf<db::RenderBlockTag>(e) && (v == 19 || v == 20)) {
      for (const Entity r : db::DesignBlockUtils::collectRenderBlocks(e, entities)) {
        if (!registry.allOf<db::RenderBlockConnections>(r)) continue;
        registry.patch<db::RenderBlockConnections>(r, [&](auto& c) { c.connections.insert(e); });
      }
    }
    // Nor was the kind.
    if (v <= 29) {
      const auto* type = registry.tryGet<db::DesignBlockType>(e);
      std::optional<std::string> kind;
      if (type && type->key == "//velmar.qor/image") {
        kind = "image";
      } else if (type && type->key == "//velmar.qor/sticker") {
        kind = "sticker";
      } else if (type && type->key == "//velmar.qor/shapes/rect") {
        const auto* fill = registry.tryGet<db::Fill>(e);
        if (fill && registry.valid(fill->value) && hasTypeKey(registry, fill->value, "//velmar.qor/fill/video")) {
          kind = "video";
        }
      }
      if (kind) registry.emplaceOrReplace<db::DesignBlockKind>(e, db::DesignBlockKind{*kind});
    }
    // Adopters of old documents may animate.
    if (auto* scopes = registry.tryGet<db::DesignBlockScopes>(e)) {
      const auto* role = registry.tryGet<core::EditorRole>(e);
      if (role && *role == core::EditorRole::Adopter && scopes->version <= 4) scopes->appearance.animation = true;
    }
  }
  return sceneBlock;
}

// Step 2: a video scene of one page per clip becomes one page whose clips
// follow each other; each page's background becomes a clip of a background
// track.
void migrateLegacyVideoScene(core::ServiceRegistry& services, db::SceneEntitiesService& entities, Entity sceneBlock) {
  auto& registry = entities.registry;
  const std::vector<Entity> pages = db::DesignBlockUtils::getPagesOfScene(sceneBlock, entities);
  if (!pages.empty()) {
    const Entity page0 = pages.front();
    double total = 0.0;

    const Entity track = db::DesignBlockActions::createBlock(services, kTrackKey);
    registry.getOrEmplace<db::CommonDesignBlockProps>(track);
    registry.patch<db::CommonDesignBlockProps>(track, [](auto& common) { common.alwaysOnBottom = true; });
    (void)db::DesignBlockActions::addToParent(entities, track, page0);
    db::DesignBlockActions::sendToBack(entities, track);
    registry.getOrEmplace<db::NeedsLegacyPageDurationSourceTag>(track);

    for (const Entity page : pages) {
      const double pd = durationOr(registry, page, 0.0);
      for (const Entity child : childrenOf(registry, page)) {
        const double offset = timeOffsetOr(registry, child, 0.0) + total;
        registry.emplaceOrReplace<db::TimeOffset>(child, db::TimeOffset{offset});
        const auto* duration = registry.tryGet<db::Duration>(child);
        if (!duration || duration->value == std::numeric_limits<double>::infinity()) {
          registry.emplaceOrReplace<db::Duration>(child, db::Duration{pd});
        }
        if (page != page0) (void)db::DesignBlockActions::addToParent(entities, child, page0);
      }

      const Entity graphic = db::DesignBlockActions::createBlock(services, kGraphicKey);
      const Entity shape = db::DesignBlockActions::createBlock(services, kRectShapeKey);
      db::DesignBlockActions::setShape(entities, graphic, shape, false);
      if (const auto* size = registry.tryGet<layout::Size>(page)) {
        const layout::Size copy = *size;
        registry.emplaceOrReplace<layout::Size>(graphic, copy);
      }
      if (const auto* fill = registry.tryGet<db::Fill>(page); fill && registry.valid(fill->value)) {
        db::DesignBlockActions::setFill(entities, graphic, fill->value);
      }
      (void)db::DesignBlockActions::addToParent(entities, graphic, track);
      registry.emplaceOrReplace<db::TimeOffset>(graphic, db::TimeOffset{total});
      registry.emplaceOrReplace<db::Duration>(graphic, db::Duration{pd});

      total += pd;
      // Its children moved; its fill lives on in the graphic.
      if (page != page0) db::DesignBlockActions::destroyBlock(services, page);
    }

    registry.emplaceOrReplace<db::Duration>(page0, db::Duration{total});
    registry.emplaceOrReplace<db::Duration>(track, db::Duration{total});
    if (registry.allOf<db::Fill>(page0)) registry.patch<db::Fill>(page0, [](auto& fill) { fill.enabled = false; });

    for (const Entity audio : lastToFirst<db::Audio>(registry)) {
      if (!registry.valid(audio)) continue;
      if (durationOr(registry, audio, 0.0) > total) {
        registry.emplaceOrReplace<db::Duration>(audio, db::Duration{total});
      }
      (void)db::DesignBlockActions::addToParent(entities, audio, page0);
    }

    const Entity holder = parentOf(registry, page0);
    if (registry.valid(holder) && registry.allOf<db::Stack>(holder)) {
      (void)db::DesignBlockActions::addToParent(entities, page0, sceneBlock);
      db::DesignBlockActions::destroyBlock(services, holder);
    }
  }
  registry.patch<db::SceneProps>(sceneBlock, [](auto& props) { props.layout = types::SceneLayout::Free; });
  registry.remove<db::IsLegacyVideoSceneTag>(sceneBlock);
}

// Step 3: children of infinite duration take their page's duration (5 s
// for a page of infinite duration); audio keeps its own.
void migrateBlockDurations(db::SceneEntitiesService& entities, Entity sceneBlock) {
  auto& registry = entities.registry;
  for (const Entity page : db::DesignBlockUtils::getPagesOfScene(sceneBlock, entities)) {
    double pd = durationOr(registry, page, kDefaultPageDuration);
    if (std::isinf(pd)) pd = kDefaultPageDuration;
    for (const Entity child : childrenOf(registry, page)) {
      const auto* duration = registry.tryGet<db::Duration>(child);
      if (!duration || hasTypeKey(registry, child, kAudioKey)) continue;
      if (std::isinf(duration->value)) registry.replace<db::Duration>(child, db::Duration{pd});
    }
  }
  registry.remove<db::NeedsBlockDurationMigrationTag>(sceneBlock);
}

// The page of a block: the block itself when it is a page, else the first
// PageRef or page met walking up.
Entity findPage(const ecs::Registry& registry, Entity block) {
  if (registry.allOf<db::Page>(block)) return block;
  Entity b = block;
  // The walk is bounded by the number of entities: a document that got a
  // cycle past the loader's checks must not hang the engine.
  for (std::size_t steps = registry.alive() + 1; steps > 0; --steps) {
    if (const auto* ref = registry.tryGet<db::PageRef>(b)) return ref->value;
    b = parentOf(registry, b);
    if (b == ecs::nullEntity || !registry.valid(b)) return ecs::nullEntity;
    if (registry.allOf<db::Page>(b)) return b;
  }
  return ecs::nullEntity;
}

// Step 7: a background track of an old document defines its page's duration.
void migrateLegacyPageDurationSources(db::SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  for (const Entity track : lastToFirst<db::NeedsLegacyPageDurationSourceTag>(registry)) {
    if (!registry.valid(track)) continue;
    const auto* common = registry.tryGet<db::CommonDesignBlockProps>(track);
    if (common && common->alwaysOnBottom) {
      const Entity page = findPage(registry, track);
      if (page != ecs::nullEntity && registry.valid(page)) {
        for (const Entity other : lastToFirst<db::PageDurationSourceTag>(registry)) {
          if (findPage(registry, other) == page) registry.remove<db::PageDurationSourceTag>(other);
        }
      }
      registry.getOrEmplace<db::PageDurationSourceTag>(track);
    }
    registry.remove<db::NeedsLegacyPageDurationSourceTag>(track);
  }
}

// Step 8: with the setting on, foreground tracks dissolve into their parent;
// their children keep their start times.
void removeForegroundTracks(core::ServiceRegistry& services, db::SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  const std::vector<Entity> tracks = lastToFirst<db::Track>(registry);
  if (tracks.empty()) return;
  auto* main = services.getService<entities::MainEntitiesService>();
  if (!main || !getSingletonComponent<settings::QORSettings>(main->registry).features.removeForegroundTracksOnSceneLoad) {
    return;
  }
  for (const Entity track : tracks) {
    if (!registry.valid(track)) continue;
    const auto* common = registry.tryGet<db::CommonDesignBlockProps>(track);
    if (!common || common->alwaysOnBottom) continue;
    const Entity parent = parentOf(registry, track);
    const double offset = timeOffsetOr(registry, track, 0.0);
    for (const Entity child : childrenOf(registry, track)) {
      if (registry.anyOf<db::TimeOffset, db::Duration>(child)) {
        const double start = timeOffsetOr(registry, child, 0.0) + offset;
        registry.emplaceOrReplace<db::TimeOffset>(child, db::TimeOffset{start});
      }
      (void)db::DesignBlockActions::addToParent(entities, child, parent);
    }
    db::DesignBlockActions::destroyBlock(services, track);
  }
}

}  // namespace

void runLegacyMigrations(core::ServiceRegistry& services) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;

  const Entity sceneBlock = fixBlocksByElementVersion(entities);
  if (sceneBlock != ecs::nullEntity && registry.valid(sceneBlock)) {
    if (registry.allOf<db::IsLegacyVideoSceneTag>(sceneBlock)) migrateLegacyVideoScene(services, entities, sceneBlock);
  }
  if (sceneBlock != ecs::nullEntity && registry.valid(sceneBlock)) {
    if (registry.allOf<db::NeedsBlockDurationMigrationTag>(sceneBlock)) migrateBlockDurations(entities, sceneBlock);
  }

  // Legacy images, stickers and shapes become graphic blocks; a missing
  // graphic type is a broken invariant.
  const bool anyLegacy = hasAny<db::LegacyImage>(registry) || hasAny<db::LegacySticker>(registry) ||
                         hasAny<db::LegacyRectShapeBlockTag>(registry) ||
                         hasAny<db::LegacyEllipseShapeBlockTag>(registry) ||
                         hasAny<db::LegacyLineShapeBlockTag>(registry) ||
                         hasAny<db::LegacyStarShapeBlockTag>(registry) ||
                         hasAny<db::LegacyPolygonShapeBlockTag>(registry) ||
                         hasAny<db::LegacyVectorPathBlockTag>(registry);
  if (anyLegacy) {
    db::migrateLegacyImageBlocks(services, entities);
    db::migrateStickerBlocks(services, entities);
    db::migrateLegacyShapeBlocks(services, entities);
    db::migrateLegacyVectorPathBlocks(services, entities);
  }

  migrateLegacyPageDurationSources(entities);
  removeForegroundTracks(services, entities);
}

}  // namespace qor::editor
