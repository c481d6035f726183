// The facade's geometry and layout: position and size, resizing, stacking,
// scene properties, rotation and flip, frames and bounding boxes, alignment
// and distribution, and movement constraints.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_geometry_types.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

// How a position and a size are read; the engine API exchanges them by name.
enum class PositionMode : std::uint8_t { Absolute = 0, Percent = 1, Auto = 2 };
enum class SizeMode : std::uint8_t { Absolute = 0, Percent = 1, Auto = 2 };

class QORGeometryApi : public QORFacadeBase<QORGeometryApi> {
 public:
  // ---- Geometry, stacking, scene properties (qor_geometry.cpp) ----
  // Position and size. Positions are the left and top edges in the parent;
  // the modes say how a value is read (design units, a fraction of the
  // parent, or automatic). The setters check lock, placement and the scopes
  // "layer/move" and "layer/resize"; with `maintainCrop` a croppable block
  // keeps its content in place while it is resized.
  QORResult<void> setPositionX(Block block, float x);
  QORResult<void> setPositionY(Block block, float y);
  QORResult<float> getPositionX(Block block);
  QORResult<float> getPositionY(Block block);
  QORResult<void> setWidth(Block block, float width, bool maintainCrop = false);
  QORResult<void> setHeight(Block block, float height, bool maintainCrop = false);
  QORResult<float> getWidth(Block block);
  QORResult<float> getHeight(Block block);

  // Whole-block resizing. The anchor of scale is relative to the laid-out
  // frame ((0, 0) top left, (1, 1) bottom right).
  QORResult<void> scale(Block block, float factor, float anchorX, float anchorY);
  QORResult<void> fillParent(Block block);
  QORResult<void> resizeContentAware(std::vector<Block> blocks, float width, float height);

  // Stacking order among the block's siblings.
  QORResult<void> bringToFront(Block block);
  QORResult<void> sendToBack(Block block);
  QORResult<void> bringForward(Block block);
  QORResult<void> sendBackward(Block block);

  // Scene properties of a scene block. setDesignUnit converts the root
  // scene (the block only has to be valid).
  QORResult<types::SceneMode> getSceneMode(Block scene);
  QORResult<void> setSceneMode(Block scene, types::SceneMode mode);
  QORResult<types::SceneLayout> getSceneLayout(Block scene);
  QORResult<void> setSceneLayout(Block scene, types::SceneLayout layout);
  QORResult<types::DesignUnit> getDesignUnit(Block scene);
  QORResult<void> setDesignUnit(Block scene, types::DesignUnit unit);
  QORResult<types::FontUnit> getFontSizeUnit(Block scene);
  QORResult<void> setFontSizeUnit(Block scene, types::FontUnit unit);

  // Rotation (radians, about the frame's centre) and flip.
  QORResult<void> setRotation(Block block, float angle);
  QORResult<float> getRotation(Block block);
  QORResult<void> setFlipHorizontal(Block block, bool flip);
  QORResult<void> setFlipVertical(Block block, bool flip);
  QORResult<Flip> getFlip(Block block);

  // The frame of the last layout pass, the world bounding box, and the box
  // around several blocks in screen units as the root camera shows them
  // (x, y, width, height).
  QORResult<float> getLastFrameX(Block block);
  QORResult<float> getLastFrameY(Block block);
  QORResult<float> getLastFrameWidth(Block block);
  QORResult<float> getLastFrameHeight(Block block);
  QORResult<float> getGlobalBoundingBoxX(Block block);
  QORResult<float> getGlobalBoundingBoxY(Block block);
  QORResult<float> getGlobalBoundingBoxWidth(Block block);
  QORResult<float> getGlobalBoundingBoxHeight(Block block);
  QORResult<std::array<float, 4>> getScreenSpaceBoundingBoxXYWH(std::vector<Block> blocks);

  // Alignment and distribution of several blocks (one block aligns within
  // its parent).
  QORResult<bool> isAlignable(const std::vector<Block>& blocks);
  QORResult<bool> isDistributable(const std::vector<Block>& blocks);
  QORResult<void> distributeHorizontally(const std::vector<Block>& blocks);
  QORResult<void> distributeVertically(const std::vector<Block>& blocks);

  // ---- Movement constraints (qor_geometry_movement_constraints.cpp) ----
  // Targets are blocks and block types ("graphic" or "//velmar.qor/graphic");
  // an empty list means the scene. The getter answers -1 for no constraint.
  QORResult<void> setMovementConstraint(const std::vector<std::variant<Block, std::string>>& targets, float value);
  QORResult<float> getMovementConstraint(Block block);
  QORResult<void> removeMovementConstraint(const std::vector<std::variant<Block, std::string>>& targets);

 protected:
  QORGeometryApi() = default;
  ~QORGeometryApi() = default;
};

}  // namespace qor
