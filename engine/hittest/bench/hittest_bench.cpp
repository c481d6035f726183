// A click on a page of 10,000 graphics against a click on a page of 100:
// the hit test of one point request, timed over many runs once the child
// index is built. Prints both times and their ratio.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/hittest/hit_test_math_service.h"
#include "engine/hittest/hit_test_system.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"

namespace {

using namespace qor;
using ecs::Entity;

// The registry of services owns the scene service; `scene` only points into it and is valid as
// long as `services` lives.
struct Page {
  core::ServiceRegistry services;
  entities::SceneEntitiesService* scene = nullptr;
  Entity request = ecs::nullEntity;
};

// Creates a block whose only hit area starts at its own origin; `at` is a world position, since
// LocalToWorld is written directly and not derived from the parent. The block is appended to the
// parent's child list, which is created on the first child.
Entity block(ecs::Registry& reg, Entity parent, const char* type, glm::vec2 at, glm::vec2 size) {
  const Entity e = reg.create();
  reg.emplace<designblocks::DesignBlockType>(e, designblocks::DesignBlockType{type});
  hittest::HitTestData data;
  data.areas[0] = hittest::HitTestArea{0.0f, 0.0f, size.x, size.y};
  data.rectsOnly = true;
  reg.emplace<hittest::HitTestData>(e, data);
  reg.emplace<scene::LocalToWorld>(e, scene::LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(at, 0.0f))});
  reg.emplace<scene::Parent>(e, scene::Parent{parent});
  reg.getOrEmplace<scene::Children>(parent).value.push_back(e);
  return e;
}

// A page of n graphics of 10 x 10 on a square grid, and one click request.
void makePage(Page& page, int n) {
  page.scene = &page.services.add(std::make_unique<entities::SceneEntitiesService>());
  page.services.add<hittest::IHitTestMathService>(std::make_unique<hittest::HitTestMathService>());
  auto& reg = page.scene->registry;
  const Entity sceneEntity = reg.create();
  reg.emplace<scene::SceneTag>(sceneEntity);
  reg.emplace<scene::RootSceneTag>(sceneEntity);
  reg.emplace<scene::Children>(sceneEntity);
  // The smallest square grid that holds n: 100 graphics give side 10 and a page of 200 x 200.
  // Cells are 20 wide and graphics 10, so neighbours never overlap. Both page sizes used here
  // exceed kIndexedChildCount.
  int side = 1;
  while (side * side < n) ++side;
  const float extent = static_cast<float>(side) * 20.0f;
  const Entity p = block(reg, sceneEntity, "//velmar.qor/page", {0.0f, 0.0f}, {extent, extent});
  for (int i = 0; i < n; ++i) {
    block(reg, p, "//velmar.qor/graphic", {static_cast<float>(i % side) * 20.0f, static_cast<float>(i / side) * 20.0f},
          {10.0f, 10.0f});
  }
  page.request = reg.create();
  // (5, 5) lies inside the first graphic, which covers 0 to 10 on both axes, and inside no other.
  reg.emplace<hittest::HitTestPoint2D>(page.request, hittest::HitTestPoint2D{5.0f, 5.0f});
  reg.emplace<scene::SceneRef>(page.request, scene::SceneRef{sceneEntity});
}

// Returns the lowest of five round averages, which dampens interruptions by other work on the
// machine.
double microsPerClick(int n) {
  Page page;
  makePage(page, n);
  hittest::HitTestSystem system;
  auto& reg = page.scene->registry;
  const int runs = 2000;
  // One update runs before the clock starts, so first-run work stays out of the measurement.
  system.update(page.services);
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
      // Each run starts without the result and the tag of the one before. The cost of this
      // clearing is part of the measured time.
      reg.clear<hittest::HitTestResult, hittest::DidCreateHitTag>();
      system.update(page.services);
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / runs);
  }
  return best;
}

}  // namespace

int main() {
  // The larger page has 100 times the graphics, so a ratio near 1 means the click hardly depends
  // on their number, while a cost proportional to it would give about 100.
  const double small = microsPerClick(100);
  const double large = microsPerClick(10000);
  std::printf("click on 100 graphics: %.2f us\nclick on 10000 graphics: %.2f us\nratio: %.2f\n", small, large,
              large / small);
  return 0;
}
