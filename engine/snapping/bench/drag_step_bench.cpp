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
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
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

// A page of `count` graphics, the first one selected and dragged by its move
// handle.
class DragPage {
 public:
  explicit DragPage(int count) {
    auto& scene = services_.add(std::make_unique<entities::SceneEntitiesService>());
    auto& main = services_.add(std::make_unique<entities::MainEntitiesService>());
    auto& types = services_.add(std::make_unique<db::DesignBlocksRegistry>());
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
    handle_ = reg.create();
    reg.emplace<editor::DragHandleTag>(handle_);
    reg.emplace<editor::ElementMoveHandleTag>(handle_);
    reg.emplace<editor::DragState>(handle_, editor::DragState::Dragging);
    reg.emplace<editor::HandleDragStartPosition>(handle_, editor::HandleDragStartPosition{{15.0f, 10.0f}});
    reg.emplace<editor::HandleDragCurrentPosition>(handle_);
    reg.emplace<snapping::PositionSnappingTag>(handle_);
    step(0);  // the drag's first step gathers the snap points
  }

  // One step: the pointer moves, then the snapping pass.
  void step(int i) {
    registry().get<editor::HandleDragCurrentPosition>(handle_).value = {15.0f + 0.7f * static_cast<float>(i % 900),
                                                                        300.0f};
    system_.update(services_);
  }

  // Microseconds per step over one round of `steps` steps.
  double round(int steps) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= steps; ++i) step(i);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / steps;
  }

  std::size_t candidates() { return registry().get<snapping::SnapCandidates>(handle_).points.size(); }
  std::size_t guides() {
    const auto* shown = registry().tryGet<snapping::PositionSnappingData>(handle_);
    return shown != nullptr ? shown->lines.size() : 0;
  }

 private:
  ecs::Registry& registry() { return services_.get<entities::SceneEntitiesService>().registry; }

  core::ServiceRegistry services_;
  snapping::HandleSnapSystem system_;
  ecs::Entity handle_ = ecs::nullEntity;
};

}  // namespace

int main() {
  DragPage few(100);
  DragPage many(10000);
  // The rounds of the two pages alternate, so that a change in the other
  // work on the machine reaches both alike; each page's fastest round counts,
  // as that work only ever slows a round down.
  constexpr int kRounds = 9;
  constexpr int kSteps = 2000;
  double fewBest = 1e30;
  double manyBest = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    fewBest = std::min(fewBest, few.round(kSteps));
    manyBest = std::min(manyBest, many.round(kSteps));
  }
  std::printf("drag step, 100 graphics: %.2f us (%zu snap points, %zu guides)\n", fewBest, few.candidates(),
              few.guides());
  std::printf("drag step, 10000 graphics: %.2f us (%zu snap points, %zu guides)\n", manyBest, many.candidates(),
              many.guides());
  std::printf("ratio: %.2f\n", manyBest / fewBest);
  return 0;
}
