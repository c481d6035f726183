// The grid lines of the pages follow their pages' frames from pass to pass,
// whichever pages change in a pass: those of a page with its grid on are
// made again when it is resized, those of the others stay.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/grid_visualization_system.h"
#include "engine/snapping/grid_snap_lines.h"

namespace qor::editor {
namespace {

namespace db = designblocks;

class GridLines : public ::testing::Test {
 protected:
  GridLines() {
    services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    root = reg().create();
    reg().emplace<scene::RootSceneTag>(root);
    reg().emplace<scene::SceneTag>(root);
    reg().emplace<scene::Children>(root);
  }
  ecs::Registry& reg() { return services.get<entities::SceneEntitiesService>().registry; }
  ecs::Entity page(float w, float h, bool grid) {
    const ecs::Entity e = reg().create();
    reg().emplace<db::PageTag>(e);
    db::Page props;
    props.guides.source = db::PageGuidesSource::Custom;
    props.guides.gridEnabled = grid;
    reg().emplace<db::Page>(e, props);
    reg().emplace<db::DesignBlockFrame>(e, db::DesignBlockFrame{{0, 0, 0}, {w, h, 0}});
    reg().emplace<scene::Parent>(e, scene::Parent{root});
    reg().get<scene::Children>(root).value.push_back(e);
    return e;
  }
  void resize(ecs::Entity e, float w, float h) {
    reg().replace<db::DesignBlockFrame>(e, db::DesignBlockFrame{{0, 0, 0}, {w, h, 0}});
  }
  // The lines by the page they belong to.
  std::map<ecs::Entity, std::vector<ecs::Entity>> lines() {
    std::map<ecs::Entity, std::vector<ecs::Entity>> out;
    for (const ecs::Entity e : reg().view<GridGizmoTag>()) out[reg().get<scene::GizmoParent>(e).entity].push_back(e);
    return out;
  }
  static std::size_t count(float w, float h) {
    return static_cast<std::size_t>(snapping::gridLineCount(w, 10.0f) + snapping::gridLineCount(h, 10.0f));
  }

  core::ServiceRegistry services;
  GridVisualizationSystem system;
  ecs::Entity root = ecs::nullEntity;
};

TEST_F(GridLines, FollowTheResizedPagesWithAGrid) {
  const ecs::Entity on = page(100, 80, true);
  const ecs::Entity off = page(100, 80, false);
  system.update(services);
  auto made = lines();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[on].size(), count(100, 80));

  // The page without a grid resized: the lines stay, the same blocks.
  resize(off, 300, 300);
  system.update(services);
  EXPECT_EQ(lines(), made);

  // Both resized in one pass: the grid follows its page.
  resize(off, 50, 50);
  resize(on, 200, 40);
  system.update(services);
  made = lines();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[on].size(), count(200, 40));

  // Hiding the page with the grid takes its lines away; its grid turned on,
  // the other page has lines of its own.
  reg().emplace<db::HiddenTag>(on);
  system.update(services);
  EXPECT_TRUE(lines().empty());
  reg().patch<db::Page>(off, [](db::Page& p) { p.guides.gridEnabled = true; });
  resize(on, 10, 10);
  system.update(services);
  made = lines();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[off].size(), count(50, 50));
}

// Pages that take the document's grid, the settings' one: their lines
// follow their frames while that grid is on; while it is off they have
// none, resized or not, until it is turned on again.
TEST_F(GridLines, FollowTheResizedPagesOfTheSettingsGrid) {
  auto& grid = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry).grid;
  const ecs::Entity a = page(100, 80, false);
  const ecs::Entity b = page(60, 60, false);
  for (const ecs::Entity e : {a, b}) {
    reg().patch<db::Page>(e, [](db::Page& p) { p.guides.source = db::PageGuidesSource::Document; });
  }
  struct Step {
    bool gridOn;
    float aWidth;
    float bWidth;
  };
  const Step steps[] = {{true, 100, 60}, {true, 200, 60}, {false, 200, 60}, {false, 300, 90},
                        {true, 300, 90}, {true, 300, 40}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.aWidth) + " " + std::to_string(step.bWidth) + (step.gridOn ? " on" : " off"));
    grid.enabled = step.gridOn;
    resize(a, step.aWidth, 80);
    resize(b, step.bWidth, 60);
    system.update(services);
    auto made = lines();
    if (!step.gridOn) {
      EXPECT_TRUE(made.empty());
      continue;
    }
    EXPECT_EQ(made[a].size(), count(step.aWidth, 80));
    EXPECT_EQ(made[b].size(), count(step.bWidth, 60));
  }
}

// A block put on a page leaves the lines as they are; a group that holds a
// page, put on a page, brings that page into the scene and its grid with
// it.
TEST_F(GridLines, FollowAPageThatAGroupBringsOntoAPage) {
  const ecs::Entity on = page(100, 80, true);
  system.update(services);
  const auto made = lines();
  const auto attach = [this](ecs::Entity child, ecs::Entity parent) {
    reg().getOrEmplace<scene::Children>(parent);
    reg().emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
    reg().patch<scene::Children>(parent, [child](scene::Children& c) { c.value.push_back(child); });
  };
  attach(reg().create(), on);
  system.update(services);
  EXPECT_EQ(lines(), made);

  const ecs::Entity group = reg().create();
  const ecs::Entity inner = page(60, 30, true);
  reg().patch<scene::Children>(root, [inner](scene::Children& c) { std::erase(c.value, inner); });
  attach(inner, group);
  system.update(services);
  EXPECT_EQ(lines().count(inner), 0u) << "below no root scene: no grid";
  attach(group, on);
  system.update(services);
  auto now = lines();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[inner].size(), count(60, 30));
}

}  // namespace
}  // namespace qor::editor
