// The props of the page margin fill decoration: the generated design block
// of type "SolidColorFill" that tints the margin band around a page, leaving
// the page itself unpainted. Unrelated to the colour fill render block.
#pragma once

#include <glm/vec2.hpp>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/types/component_values.h"
#include "engine/types/color.h"

namespace qor::designblocks {

inline constexpr const char* kSolidColorFillTypeKey = "SolidColorFill";

struct SolidColorFillProps : BaseDesignBlockProps {
  types::Color color = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  bool antialiased = false;
  // The rectangle left unpainted, in the block's own coordinates; a size of
  // (0, 0) means no hole.
  glm::vec2 holeOffset{0.0f, 0.0f};
  glm::vec2 holeSize{0.0f, 0.0f};
  types::BlendMode blendMode = types::BlendMode::Normal;
  bool operator==(const SolidColorFillProps&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::SolidColorFillProps>;
