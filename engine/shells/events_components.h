// Components and events that the event collectors and the event delivery
// read, from areas that are not built yet. Until their areas build them
// these are the plain records:
//
// - design-block model: DesignBlockTag, GeneratedDesignBlockTag,
//   DesignBlockType, UUID, RenderBlockConnections, ErrorState,
//   ExternalErrorState, ExternalPendingState, the block tags (HiddenTag,
//   TransformLockedTag, DisabledTag, IsPlaceholderTag) and the block
//   components CommonDesignBlockProps, PlaceholderBehavior,
//   PlaceholderControls, DesignBlockShape, DesignBlockScopes,
//   DesignBlockEffectsStack, Blur, DesignBlockMetadata;
// - audio and playback: IsPlayingTag, SoloPlaybackTag,
//   ExcludedInCurrentPlaybackFrameTag, PlaybackTime, PlaybackControl, Trim,
//   TimeOffset, Duration;
// - text: TextRunProps;
// - hit testing and selection: SelectedTag, ClickedTag;
// - block appearance: BackgroundColor;
// - history, pages, camera and editor utilities: HistoryBuffer,
//   HistoryActivatedEvent, EditorStateChangedEvent, CameraCurrentPage;
// - engine facade: EngineState.
// The asset registry comes with the asset sources (asset_registry.h).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/core/registry.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/shells/shell.h"
#include "engine/types/color.h"



namespace qor::selection {

struct SelectedTag {};
// Marks the blocks of the latest click.
struct ClickedTag {};

}  // namespace qor::selection

namespace qor::types {

struct BackgroundColor {
  Color color;
  float cornerRadius = 0.0f;
  float paddingLeft = 0.0f;
  float paddingTop = 0.0f;
  float paddingRight = 0.0f;
  float paddingBottom = 0.0f;
  bool enabled = false;
  bool operator==(const BackgroundColor&) const = default;
};

}  // namespace qor::types


namespace qor::editor {

// One history buffer of the engine-global registry.
struct HistoryBuffer {
  std::int32_t currentIndex = 0;
  bool operator==(const HistoryBuffer&) const = default;
};

// Raised when another history buffer became the active one.
struct HistoryActivatedEvent {
  ecs::Entity buffer = ecs::nullEntity;
};

// Raised when the editor state changed.
struct EditorStateChangedEvent {};

// On the root scene: the page the carousel camera shows, and whether it
// changed since it was last reported.
struct CameraCurrentPage {
  ecs::Entity page = ecs::nullEntity;
  bool changed = false;
  bool operator==(const CameraCurrentPage&) const = default;
};

}  // namespace qor::editor

namespace qor {

// The engine-global state singleton of the main registry. `mode` is 0 in
// ordinary work, 1 while a block is prepared for export and 2 while page
// thumbnails are rendered.
struct EngineState {
  std::uint32_t mode = 0;
  bool operator==(const EngineState&) const = default;
};

}  // namespace qor
