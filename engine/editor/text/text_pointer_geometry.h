// Where a pointer stands on an edited text block: the point in the block's
// space (y down) and in the shaped text's (y up), whether it is over the
// block, and the caret index it picks, on the path where the text runs
// along one.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::text {
class ShapedTextBlock;
}

namespace qor::editor {

struct TextPointer {
  glm::vec2 block{0.0f, 0.0f};
  glm::vec2 text{0.0f, 0.0f};
  bool over = false;
};

// Mode 0 places a caret at the nearest boundary; mode 1 picks the grapheme
// under the pointer (for a word selection).
enum class TextPointerMode : std::int32_t { Caret = 0, Grapheme = 1 };

// The screen point through the camera of the block's scene and its world
// matrix. Over the block: inside the shaped text's rectangle or the block's
// frame, bounds inclusive. None while the block is not placed.
std::optional<TextPointer> textPointerAt(const entities::SceneEntitiesService& scene, ecs::Entity block,
                                         const text::ShapedTextBlock& shaped, glm::vec2 screen);

// The caret index at the pointer: on the text's path when it has one and it
// gives an answer, else by the shaped lines.
std::int32_t textCaretIndexAt(const entities::SceneEntitiesService& scene, ecs::Entity block,
                              const text::ShapedTextBlock& shaped, const TextPointer& pointer, TextPointerMode mode);

// The boundary index of the caret stop whose point on the text's path lies
// nearest to (x, y) in the block's space; none when the block's text follows
// no laid-out path.
std::optional<std::int32_t> findCaretOnTextPath(const text::ShapedTextBlock& shaped, ecs::Entity block,
                                                const entities::SceneEntitiesService& scene, float x, float y);

}  // namespace qor::editor
