// One step of a move drag with snapping on (the handle's pointer position
// moves, then the snapping pass) on a page of 100 graphics and on one of
// 10,000, and the ratio of the two. Built with -DQOR_BENCHMARKS=ON; run
// build/<type>/engine/snapping/qor_snapping_drag_bench.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/settings/qor_settings.h"
#include "engine/snapping/handle_snap_system.h"
#include "engine/snapping/snap_candidates.h"

namespace {

using namespace qor;
namespace db = designblocks;

ecs::Entity placed(ecs::Registry& reg, ecs::Entity parent, const char* type, glm::vec2 at, glm::vec2 size) {
  const ecs::Entity e = reg.create();
  reg.emplace<scene::Parent>(e, scene::Parent{parent});
  reg.emplace<db::DesignBlockType>(e, db::DesignBlockType{type});
  reg.emplace<db::DesignBlockFrame>(e, db::DesignBlockFrame{{at.x, at.y, 0}, {size.x, size.y, 0}});
  reg.emplace<scene::LocalToWorld>(e, glm::translate(glm::mat4(1.0f), glm::vec3(at, 0.0f)));
  return e;
}

// Microseconds per drag step on a page of `count` graphics.
// Also gives the snap points gathered and the guides the last step showed.
double stepMicroseconds(int count, std::size_t& candidates, std::size_t& guides) {
  core::ServiceRegistry services;
  auto& scene = services.add(std::make_unique<entities::SceneEntitiesService>());
  auto& main = services.add(std::make_unique<entities::MainEntitiesService>());
  auto& types = services.add(std::make_unique<db::DesignBlocksRegistry>());
  db::registerBuiltInBlockTypes(types);
  db::registerDesignBlocksModuleBlockTypes(types);
  getSingletonComponent<settings::QORSettings>(main.registry);
  auto& reg = scene.registry;
  const ecs::Entity root = reg.create();
  reg.emplace<scene::SceneTag>(root);
  reg.emplace<scene::RootSceneTag>(root);
  reg.emplace<db::SceneProps>(root);
  const ecs::Entity camera = reg.create();
  reg.emplace<scene::Parent>(camera, scene::Parent{root});
  db::Camera props;
  props.resolution = {1000.0f, 1000.0f};
  reg.emplace<db::Camera>(camera, props);
  reg.emplace<scene::LocalToWorld>(camera, glm::translate(glm::mat4(1.0f), glm::vec3(500.0f, 500.0f, 0.0f)));
  const ecs::Entity page = placed(reg, root, db::kPageTypeKey, {0, 0}, {1000, 1000});
  reg.emplace<db::PageTag>(page);
  reg.emplace<db::Page>(page);
  std::vector<ecs::Entity> children;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>((i * 37) % 960);
    const float y = static_cast<float>((i * 53) % 960);
    const ecs::Entity g = placed(reg, page, db::kGraphicTypeKey, {x, y}, {30, 20});
    reg.emplace<db::PageRef>(g, db::PageRef{page});
    reg.emplace<scene::SceneRef>(g, scene::SceneRef{root});
    children.push_back(g);
  }
  reg.emplace<scene::Children>(page, scene::Children{children});
  reg.emplace<selection::SelectedTag>(children.front());
  const ecs::Entity handle = reg.create();
  reg.emplace<editor::DragHandleTag>(handle);
  reg.emplace<editor::ElementMoveHandleTag>(handle);
  reg.emplace<editor::DragState>(handle, editor::DragState::Dragging);
  reg.emplace<editor::HandleDragStartPosition>(handle, editor::HandleDragStartPosition{{15.0f, 10.0f}});
  reg.emplace<editor::HandleDragCurrentPosition>(handle);
  reg.emplace<snapping::PositionSnappingTag>(handle);
  const snapping::HandleSnapSystem system;
  const auto step = [&](int i) {
    reg.get<editor::HandleDragCurrentPosition>(handle).value = {15.0f + 0.7f * static_cast<float>(i % 900), 300.0f};
    system.update(services);
  };
  step(0);  // the drag's first step gathers the snap points
  candidates = reg.get<snapping::SnapCandidates>(handle).points.size();
  // The fastest of five rounds, as the other work on the machine only ever
  // slows a round down.
  constexpr int kSteps = 2000;
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kSteps; ++i) step(i);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / kSteps);
  }
  const auto* shown = reg.tryGet<snapping::PositionSnappingData>(handle);
  guides = shown != nullptr ? shown->lines.size() : 0;
  return best;
}

}  // namespace

int main() {
  std::size_t small = 0;
  std::size_t large = 0;
  std::size_t smallGuides = 0;
  std::size_t largeGuides = 0;
  const double few = stepMicroseconds(100, small, smallGuides);
  const double many = stepMicroseconds(10000, large, largeGuides);
  std::printf("drag step, 100 graphics: %.2f us (%zu snap points, %zu guides)\n", few, small, smallGuides);
  std::printf("drag step, 10000 graphics: %.2f us (%zu snap points, %zu guides)\n", many, large, largeGuides);
  std::printf("ratio: %.2f\n", many / few);
  return 0;
}
