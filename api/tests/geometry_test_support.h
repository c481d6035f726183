// A scene with a laid-out page and graphic blocks at known places for the
// geometry method tests, and shorthands for error ids and parameters.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "api/qor.h"
#include "api/tests/api_test_support.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::testing {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// The error id of a failed result, or "<success>".
template <typename R>
std::string idOf(const R& result) {
  if (result.hasValue()) return "<success>";
  return std::string(result.error().id());
}

inline const ErrorParameters& paramsOfError(const Error& error) { return error.entries().front().info.params; }

inline std::optional<std::string> textParam(const Error& error, const std::string& name) {
  const auto& params = paramsOfError(error);
  auto found = params.find(name);
  if (found == params.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
  return std::get<std::string>(found->second);
}

inline std::optional<double> numberParam(const Error& error, const std::string& name) {
  const auto& params = paramsOfError(error);
  auto found = params.find(name);
  if (found == params.end() || !std::holds_alternative<double>(found->second)) return std::nullopt;
  return std::get<double>(found->second);
}

inline const std::string& messageOfError(const Error& error) { return error.entries().front().info.message; }

// Members are public so that the table-driven tests can reach them from
// their case lambdas.
class GeometryTest : public FacadeTest {
 public:
  void SetUp() override {
    FacadeTest::SetUp();
    auto [sceneBlock, pageBlock] = createSceneWithPage();
    sceneId = sceneBlock;
    page = pageBlock;
    place(page, 0.0f, 0.0f, 800.0f, 600.0f);
    api->update();
  }

  ecs::Registry& reg() { return scene().registry; }

  // Design-unit position and size through the layout setters.
  void place(Block block, float x, float y, float width, float height) {
    layout::setPositionX(scene(), toEntity(block), x);
    layout::setPositionY(scene(), toEntity(block), y);
    layout::setWidth(scene(), toEntity(block), width);
    layout::setHeight(scene(), toEntity(block), height);
  }

  // A graphic block on `parent` at (x, y) with the given size; laid out.
  Block graphicAt(Block parent, float x, float y, float width, float height) {
    const Block block = createBlockIn("//velmar.qor/graphic", parent);
    place(block, x, y, width, height);
    api->update();
    return block;
  }

  // A colour fill block: a render block, not part of the tree.
  Block fillBlock() { return createBlockIn("//velmar.qor/fill/color", toBlock(ecs::nullEntity)); }

  // A graphic block created but never appended.
  Block detachedGraphic() { return createBlockIn("//velmar.qor/graphic", toBlock(ecs::nullEntity)); }

  void lock(Block block) { reg().emplace<designblocks::TransformLockedTag>(toEntity(block)); }

  // Turns the scope gate on and sets the global state of one layer scope.
  void denyLayerScope(types::GlobalScopeState types::GlobalScopes::Layer::*member) {
    settings().debug.enforceScopesInAPIs = true;
    settings().globalScopes.layer.*member = types::GlobalScopeState::Deny;
  }

  // The world position of the page's top-left corner.
  std::pair<float, float> pageOrigin() {
    return {qor().getGlobalBoundingBoxX(page).value(), qor().getGlobalBoundingBoxY(page).value()};
  }

  const layout::Position& positionOf(Block block) { return reg().get<layout::Position>(toEntity(block)); }
  const layout::Size& sizeOf(Block block) { return reg().get<layout::Size>(toEntity(block)); }
  const designblocks::DesignBlockFrame& frameOf(Block block) {
    return reg().get<designblocks::DesignBlockFrame>(toEntity(block));
  }

  Block sceneId = 0;
  Block page = 0;
};

}  // namespace qor::testing
