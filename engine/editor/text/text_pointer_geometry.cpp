/*
 * Turns a screen point into a caret index in two steps. The pointer is first carried back through
 * the inverse of camera times world matrix into the block's space, and its text point is the same
 * point with y negated. The caret search then tries the text's path with the block point, and
 * falls back to the shaped lines with the text point. The functions only read the scene and keep
 * nothing between calls, so the shaped text passed in has to match the block as it is now.
 */
#include "engine/editor/text/text_pointer_geometry.h"

#include <cmath>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_caret_hit_test.h"
#include "engine/text/text_path_contours.h"

namespace qor::editor {

namespace {

// The boundary index of a byte offset: the boundary at it, else the one
// before the first boundary past it, else the last.
std::int32_t boundaryIndexOf(const std::vector<std::int32_t>& offsets, std::int32_t byte) {
  // Relies on ascending offsets. With {0, 1, 4}, byte 2 stops at the 4 and steps back to index 1,
  // byte 9 runs off the end and gives 2, and an empty table gives 0.
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] == byte) return static_cast<std::int32_t>(i);
    if (offsets[i] > byte) return std::max(static_cast<std::int32_t>(i) - 1, 0);
  }
  return std::max(static_cast<std::int32_t>(offsets.size()) - 1, 0);
}

}  // namespace

std::optional<TextPointer> textPointerAt(const entities::SceneEntitiesService& scene, ecs::Entity block,
                                         const text::ShapedTextBlock& shaped, glm::vec2 screen) {
  const auto& reg = scene.registry;
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  const ecs::Entity sceneBlock = scene::getSceneOf(scene, block);
  if (world == nullptr || scene::isNullId(sceneBlock)) return std::nullopt;
  // The world matrix applies first, then the camera, so the inverse below leads from the screen
  // straight to the block's own space.
  const glm::mat4 toScreen = scene::getCameraMatrix(scene, sceneBlock, ecs::nullEntity) * world->value;
  const glm::vec4 p = glm::inverse(toScreen) * glm::vec4(screen, 0.0f, 1.0f);
  TextPointer pointer;
  pointer.block = {p.x, p.y};
  pointer.text = {p.x, -p.y};
  const glm::vec2 t = pointer.text;
  // This test is in the text's y-up space, while the frame test below uses the block point, whose
  // frame starts at 0, 0. The frame is consulted only when the text rectangle was missed, so empty
  // room around short text still counts as over.
  pointer.over = shaped.offsetX <= t.x && t.x <= shaped.offsetX + shaped.width && shaped.offsetY <= t.y &&
                 t.y <= shaped.offsetY + shaped.height;
  if (const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(block); frame != nullptr && !pointer.over) {
    pointer.over = 0.0f <= p.x && p.x <= frame->dimensions.x && 0.0f <= p.y && p.y <= frame->dimensions.y;
  }
  return pointer;
}

std::int32_t textCaretIndexAt(const entities::SceneEntitiesService& scene, ecs::Entity block,
                              const text::ShapedTextBlock& shaped, const TextPointer& pointer, TextPointerMode mode) {
  // A path answer ignores the mode: word picking on a path also gets the nearest caret stop.
  if (const auto onPath = findCaretOnTextPath(shaped, block, scene, pointer.block.x, pointer.block.y)) return *onPath;
  // The cast passes the mode on by number, so the values of both enums have to stay aligned.
  return text::hitTestCaretIndex(pointer.text.x, pointer.text.y, shaped, static_cast<text::CaretHitMode>(mode));
}

std::optional<std::int32_t> findCaretOnTextPath(const text::ShapedTextBlock& shaped, ecs::Entity block,
                                                const entities::SceneEntitiesService& scene, float x, float y) {
  const auto& reg = scene.registry;
  const auto* props = reg.tryGet<designblocks::Text>(block);
  const auto* start = reg.tryGet<designblocks::TextBaselineAscenderY>(block);
  const auto* onPath = reg.tryGet<designblocks::TextOnPathContours>(block);
  if (props == nullptr || !props->baselinePath || start == nullptr || onPath == nullptr) return std::nullopt;
  const text::TextPathContours& path = onPath->measured;
  const float length = path.totalLength;
  // Written as a negated comparison so that a NaN length is refused too; the length is the divisor
  // of fmod below.
  if (!(length > 1e-6f) || shaped.lines.empty() || path.contours.empty()) return std::nullopt;
  const auto& lines = shaped.caretLines();
  float nearest = std::numeric_limits<float>::max();
  std::optional<std::int32_t> answer;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    for (const text::CaretStop& stop : lines[line].stops) {
      const float along = stop.x - start->start.firstGlyphX;
      // Stops at or beyond one full path length are left out of the search.
      if (!(along < length)) continue;
      // pathOffset is a fraction of the length. With length 200, offset 0.95, start distance 0 and
      // a stop 30 along, 30 + 190 = 220 wraps to 20.
      float u = std::fmod(along + (props->pathOffset * length + start->start.startDistance), length);
      // fmod keeps the sign of its input, so -30 on a length of 200 becomes 170.
      if (u < 0.0f) u += length;
      const std::optional<text::PointOnPath> point = text::pointOnPathAt(path, u);
      if (!point) continue;
      const glm::vec2 d = point->position - glm::vec2(x, y);
      const float distance = glm::dot(d, d);
      // Squared distances are enough for comparing. The strict test keeps the earlier stop on a
      // tie.
      if (!(distance < nearest)) continue;
      nearest = distance;
      std::int32_t index = boundaryIndexOf(shaped.caretPositions, stop.offset);
      const bool pastLineEnd = line < shaped.lines.size() && stop.offset >= shaped.lines[line].textEnd;
      if (pastLineEnd) index = std::min<std::int32_t>(index + 1, static_cast<std::int32_t>(shaped.caretPositions.size()));
      answer = index;
    }
  }
  return answer;
}

}  // namespace qor::editor
