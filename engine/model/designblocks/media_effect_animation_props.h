// Props components of the camera, the audio block, the conical gradient
// fill and the baseline, block swipe text, blur, crop zoom, blur loop and
// breathing loop animations. A newly emplaced component holds the defaults
// below. The effect props (adjustments, cross-cut and the rest) live in
// effect_components.h.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/types/color.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

// What part of its scene a camera shows and at which size. The point shown
// at the centre of the output is the camera's layout position.
struct Camera : BaseDesignBlockProps {
  types::Size2 resolution{1.0f, 1.0f};  // output size in pixels
  float zoomLevel = 1.0f;               // output pixels per design unit
  float pixelRatio = 1.0f;              // output pixels per logical pixel
  bool operator==(const Camera&) const = default;
};

// An angular gradient around a centre given as fractions of the filled
// frame (origin at its top left); the stops are the fill's GradientBase.
struct ConicalGradient : BaseDesignBlockProps {
  float centerPointX = 0.0f;
  float centerPointY = 0.0f;
  bool operator==(const ConicalGradient&) const = default;
};

// The file of an audio block and its language (free text).
struct Audio : BaseDesignBlockProps {
  std::string fileURI;
  std::string language;
  bool operator==(const Audio&) const = default;
};

// The way a movement goes: the content's for the baseline animation, the
// swipe block's for block swipe text.
enum class BaselineAnimationDirection : std::uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };
enum class BlockSwipeTextAnimationDirection : std::uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };

struct BaselineAnimation : BaseDesignBlockProps {
  BaselineAnimationDirection direction = BaselineAnimationDirection::Up;
  bool operator==(const BaselineAnimation&) const = default;
};

struct BlockSwipeTextAnimation : BaseDesignBlockProps {
  BlockSwipeTextAnimationDirection direction = BlockSwipeTextAnimationDirection::Right;
  bool useTextColor = true;
  types::Color blockColor = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  bool operator==(const BlockSwipeTextAnimation&) const = default;
};

struct BlurAnimation : BaseDesignBlockProps {
  float intensity = 1.0f;
  bool fade = true;
  bool operator==(const BlurAnimation&) const = default;
};

struct CropZoomAnimation : BaseDesignBlockProps {
  float scale = 1.25f;
  bool fade = true;
  bool operator==(const CropZoomAnimation&) const = default;
};

struct BlurLoopAnimation : BaseDesignBlockProps {
  float intensity = 1.0f;
  bool operator==(const BlurLoopAnimation&) const = default;
};

struct BreathingLoopAnimation : BaseDesignBlockProps {
  float intensity = 0.0f;
  bool operator==(const BreathingLoopAnimation&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::Camera>;
extern template class qor::ecs::Storage<qor::designblocks::Audio>;
extern template class qor::ecs::Storage<qor::designblocks::BlockSwipeTextAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::CropZoomAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::BaselineAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::BlurAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::BreathingLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::BlurLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::ConicalGradient>;
