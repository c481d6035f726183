// The camera requests of the scene registry: keeping a block fitted into the
// view, clamping the camera's position and zoom to a set of blocks, and a
// camera animation in progress. The editor's camera systems read them every
// frame; the editor's camera operations create and remove them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/layout/layout_components.h"

namespace qor::editor {

// The axes along which an auto-fitted block fills the view.
enum class ZoomAutoFitAxis : std::uint8_t { Both = 0, Horizontal = 1, Vertical = 2 };

// Keeps the block fitted into the camera's view, the paddings (screen
// points) left free; the fitted zoom never goes below `minZoomLevel` while
// that is not negative.
struct ZoomAutoFit {
  ZoomAutoFitAxis axis = ZoomAutoFitAxis::Both;
  float paddingLeft = 0.0f;
  float paddingTop = 0.0f;
  float paddingRight = 0.0f;
  float paddingBottom = 0.0f;
  float minZoomLevel = 0.0f;
  bool operator==(const ZoomAutoFit&) const = default;
};

// On a scene: the camera's centre stays within the bounds of `blocks`,
// grown by the screen paddings and by the zoomed paddings, which grow with
// the zoom (screen points, left, top, right, bottom).
struct ClampCameraPosition {
  std::vector<ecs::Entity> blocks;
  float screenPaddingLeft = 0.0f;
  float screenPaddingTop = 0.0f;
  float screenPaddingRight = 0.0f;
  float screenPaddingBottom = 0.0f;
  float zoomedPaddingLeft = 0.0f;
  float zoomedPaddingTop = 0.0f;
  float zoomedPaddingRight = 0.0f;
  float zoomedPaddingBottom = 0.0f;
  bool operator==(const ClampCameraPosition&) const = default;
};

// On a scene: the camera's zoom stays between the limits, as multiples of
// the zoom at which `blocks` fit the view less the paddings (a negative
// limit leaves its side open). When `blocks` is one camera, the limits are
// zoom levels per design unit of the scene.
struct ClampCameraZoom {
  std::vector<ecs::Entity> blocks;
  float minZoomLimit = -1.0f;
  float maxZoomLimit = -1.0f;
  float screenPaddingLeft = 0.0f;
  float screenPaddingTop = 0.0f;
  float screenPaddingRight = 0.0f;
  float screenPaddingBottom = 0.0f;
  bool operator==(const ClampCameraZoom&) const = default;
};

// On a camera: a move of its position (left and top) and zoom from the
// start to the target over `duration` seconds of wall time. `startTime` is
// negative until the animation system starts it; `onComplete` runs once,
// when the animation ends, is interrupted or is replaced.
struct CameraAnimationRequest {
  layout::Position startPosition;
  layout::Position targetPosition;
  double startZoom = 1.0;
  double targetZoom = 1.0;
  double elapsed = 0.0;
  double duration = 0.0;
  double startTime = -1.0;
  animation::AnimationEasing easing = animation::AnimationEasing::EaseInOut;
  bool interruptible = true;
  std::function<void()> onComplete;
};

// The results of camera clamping on the camera: the last position clamping
// held x, y or either at a bound of the allowed range.
struct CameraPositionXClampedTag {};
struct CameraPositionYClampedTag {};
struct CameraPositionClampedTag {};

// On the camera of a page carousel while the primary button is down: the
// current page and the camera's x when it went down.
struct CameraDrag {
  ecs::Entity startPage = ecs::nullEntity;
  double startX = 0.0;
};

// On the camera of a page carousel: the spring that brings it to the centre
// of a page (x only), with its simulated time and horizontal speed (scene
// units per second).
struct CameraPageAnimationRequest {
  layout::Position startPosition;
  layout::Position targetPosition;
  double elapsed = 0.0;
  double velocity = 0.0;
};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::ClampCameraZoom>;
