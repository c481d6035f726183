/*
 * Saves and loads the document entry of the root scene and gives the scene entity its fixed
 * components. Saving copies the props, or defaults when there are none, lays the recorded page
 * dimensions over them and hands the result to writeSceneEntry. Loading goes the other way:
 * readSceneEntry turns an entry into a SceneEntry according to its version without touching the
 * registry, and deserialize then applies it. What older versions lack is filled with fixed values
 * or passed on as flags that deserialize turns into components. A key added to the writer needs a
 * higher version and a branch in the reader, or older entries would be asked for a key they do not
 * have.
 */
#include "engine/designblocks/blocks/design/scene_block.h"

#include <cmath>

#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/document_page_dimensions.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/types/json_member_seek.h"

namespace qor::designblocks {

using namespace types::jsonfields;

// The keys do not stand in the order readSceneEntry asks for them: mode is written before has_mode
// but read after it, so loading depends on members being found by name.
void writeSceneEntry(Out& archive, const SceneProps& props, const editor::MovementConstraintsByType* constraints) {
  writeVersion(archive, kSceneEntryVersion);
  writeUint(archive, "designUnit", static_cast<std::uint32_t>(props.designUnit));
  writeFloat(archive, "dpi", props.dpi);
  writeFloat(archive, "pixelScaleFactor", props.pixelScaleFactor);
  writeString(archive, "pageFormatId", props.pageFormatId);
  archive(cereal::make_nvp("pageDimensions", props.pageDimensions));
  writeBool(archive, "aspectRatioLock", props.aspectRatioLock);
  writeUint(archive, "layout", static_cast<std::uint32_t>(props.layout));
  if (props.mode) writeUint(archive, "mode", static_cast<std::uint32_t>(*props.mode));
  writeBool(archive, "has_mode", props.mode.has_value());
  // A constant rather than a prop; the reader steps past this member and takes nothing from it.
  writeDouble(archive, "defaultPageDuration", 5.0);
  // Null and empty differ. Null writes false, and a load then leaves the limits of the block
  // alone; an empty map writes true with an empty array, and a load replaces the limits with none.
  writeBool(archive, "has_movement_constraints_by_type", constraints != nullptr);
  if (constraints) {
    archive.setNextName("movement_constraints_by_type");
    archive.startNode();
    archive.makeArray();
    for (const auto& [key, value] : constraints->value) {
      archive.startNode();
      writeString(archive, "key", key);
      writeFloat(archive, "value", value);
      archive.finishNode();
    }
    archive.finishNode();
  }
  writeUint(archive, "fontSizeUnit", static_cast<std::uint32_t>(props.fontSizeUnit));
}

namespace {

editor::MovementConstraintsByType readMovementConstraints(In& archive) {
  editor::MovementConstraintsByType constraints;
  constexpr const char* kName = "movement_constraints_by_type";
  readNode(archive, kName, [&] {
    cereal::size_type size = 0;
    guardKind(kName, [&] { archive.loadSize(size); });
    for (cereal::size_type i = 0; i < size; ++i) {
      guardKind(kName, [&] { archive.startNode(); });
      std::string key = readString(archive, "key");
      const float value = readFloat(archive, "value");
      // Closes the element opened in this round, so that the next startNode opens the next element
      // and not something inside this one.
      archive.finishNode();
      constraints.value.emplace(std::move(key), value);  // a repeated key keeps its first value
    }
  });
  return constraints;
}

}  // namespace

// Works as a ladder of versions, each group of props with its own limits. A version 8 entry in
// video mode with a depth stack, for example, reads unit, layout and mode from the archive, has
// its layout turned into Free, gets Point as font unit, and sets needsDurationMigration but
// neither automaticLayoutSize nor legacyVideoScene.
SceneEntry readSceneEntry(In& archive, const SceneProps& current) {
  SceneEntry entry;
  SceneProps& props = entry.props;
  // Starting from the current props lets a prop that no branch below sets keep its value.
  props = current;
  const int version = readVersion(archive);

  // Versions 0 and 1 take none of these values from the entry: the scene becomes 800 by 600 pixels
  // at 300 dpi whatever the block held before.
  if (version < 2) {
    props.designUnit = types::DesignUnit::Pixel;
    props.dpi = 300.0f;
    props.pixelScaleFactor = 1.0f;
    props.pageFormatId.clear();
    props.pageDimensions = {800.0f, 600.0f};
  } else {
    props.designUnit = readEnum(archive, "designUnit", types::DesignUnit::Inch);
    props.dpi = readFloat(archive, "dpi");
    if (!withinStoredBound(kPositiveValues, props.dpi)) failOutOfRange("dpi");
    props.pixelScaleFactor = readFloat(archive, "pixelScaleFactor");
    props.pageFormatId = readString(archive, "pageFormatId");
    readObject(archive, "pageDimensions", props.pageDimensions);
  }

  // The layout is stored from version 3 on and the aspect ratio lock from version 4 on; before
  // that the lock counts as on.
  if (version <= 2) {
    props.layout = types::SceneLayout::VerticalStack;
    props.aspectRatioLock = true;
  } else if (version == 3) {
    props.layout = readEnum(archive, "layout", types::SceneLayout::DepthStack);
    props.aspectRatioLock = true;
  } else {
    props.aspectRatioLock = readBool(archive, "aspectRatioLock");
    props.layout = readEnum(archive, "layout", types::SceneLayout::DepthStack);
  }

  entry.automaticLayoutSize = version <= 4;

  // Versions 6 to 9 must have a mode. From version 10 on it may be missing, and has_mode decides
  // whether the key is asked for at all; false clears the mode taken over from the current props.
  if (version <= 5) {
    props.mode = types::SceneMode::Design;
  } else if (version <= 9) {
    props.mode = readEnum(archive, "mode", types::SceneMode::Video);
  } else if (readBool(archive, "has_mode")) {
    props.mode = readEnum(archive, "mode", types::SceneMode::Video);
  } else {
    props.mode.reset();
  }

  // An unset mode compares unequal to Video, so a scene without a mode is not treated as a video
  // scene.
  const bool video = props.mode == types::SceneMode::Video;
  entry.legacyVideoScene = version <= 7 && video;
  entry.needsDurationMigration = version <= 9;
  // Holds for version 8 alone: version 7 keeps its depth stack and is flagged as a legacy video
  // scene instead, and version 9 keeps it with no such flag. It has to come after both layout and
  // mode are known.
  if (version == 8 && video && props.layout == types::SceneLayout::DepthStack) {
    props.layout = types::SceneLayout::Free;
  }

  passMember(archive, "defaultPageDuration");
  // The version is tested first, so that entries before 11 are never asked for the flag. Without
  // limits the optional stays empty.
  if (version >= 11 && readBool(archive, "has_movement_constraints_by_type")) {
    entry.movementConstraints = readMovementConstraints(archive);
  }

  props.fontSizeUnit =
      version <= 11 ? types::FontUnit::Point : readEnum(archive, "fontSizeUnit", types::FontUnit::Point);
  return entry;
}

// May run again on the same scene: the tags are kept as they are, while the playback time goes
// back to 0.
void Scene::addComponents(SceneEntitiesService& entities, Entity scene) const {
  auto& reg = entities.registry;
  reg.emplaceOrReplace<DesignBlockKind>(scene, DesignBlockKind{"scene"});
  reg.getOrEmplace<scene::SceneTag>(scene);
  reg.getOrEmplace<scene::RootSceneTag>(scene);
  reg.getOrEmplace<PermanentlyNonSelectableTag>(scene);
  reg.getOrEmplace<DisableSelectionTag>(scene);
  reg.emplaceOrReplace<PlaybackTime>(scene, PlaybackTime{0.0});
}

// A factor of zero, below zero, infinite or NaN changes nothing, so the page dimensions cannot
// collapse, flip or become NaN through it. A factor of 0.5 turns 800 by 600 into 400 by 300; dpi
// and pixelScaleFactor stay.
void Scene::applyUniformScale(DesignBlocksRegistry& /*registry*/, SceneEntitiesService& entities, Entity scene,
                              float factor) const {
  if (!std::isfinite(factor) || factor <= 0.0f) return;
  if (!entities.registry.allOf<SceneProps>(scene)) return;
  entities.registry.patch<SceneProps>(scene, [factor](SceneProps& props) {
    props.pageDimensions.width *= factor;
    props.pageDimensions.height *= factor;
  });
}

void Scene::update(core::ServiceRegistry& services, Entity scene, DesignBlockContext& /*context*/) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  reg.getOrEmplace<scene::RootSceneTag>(scene);
}

void Scene::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity scene) const {
  const auto& reg = services.get<SceneEntitiesService>().registry;
  const auto* props = std::as_const(reg).tryGet<SceneProps>(scene);
  SceneProps written = props != nullptr ? *props : SceneProps{};
  // The page dimensions a load of the document gives the scene, so that a
  // second save writes the same.
  if (const auto recorded = recordedScenePageDimensions(reg, scene)) written.pageDimensions = *recorded;
  writeSceneEntry(archive, written, reg.tryGet<editor::MovementConstraintsByType>(scene));
}

// Before the entry is read the scene only gets default props if it had none, because the read
// needs props to start from. A read that fails therefore leaves existing props, sizes, tags and
// limits as they were.
void Scene::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity scene) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  reg.getOrEmplace<SceneProps>(scene);
  SceneEntry entry = readSceneEntry(archive, reg.get<SceneProps>(scene));
  // Applied only once the whole entry was read.
  reg.replace<SceneProps>(scene, std::move(entry.props));
  if (entry.automaticLayoutSize) {
    reg.emplaceOrReplace<layout::Size>(scene, layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::autoValue()});
  }
  // The two migration tags are only added here, never taken away: loading a newer entry into a
  // scene that already has them leaves them in place.
  if (entry.legacyVideoScene && !reg.allOf<IsLegacyVideoSceneTag>(scene)) reg.emplace<IsLegacyVideoSceneTag>(scene);
  if (entry.needsDurationMigration && !reg.allOf<NeedsBlockDurationMigrationTag>(scene)) {
    reg.emplace<NeedsBlockDurationMigrationTag>(scene);
  }
  if (entry.movementConstraints) {
    reg.emplaceOrReplace<editor::MovementConstraintsByType>(scene, std::move(*entry.movementConstraints));
  }
}

}  // namespace qor::designblocks
