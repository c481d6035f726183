/*
 * Checks the hit test data PageBlock writes for a page: its own rectangle grown by the stroke in
 * areas[0], the bleed or the title's area in areas[1], and an outline when the page is not a plain
 * rectangle. The fixture sets up a page of 100 by 50 and a stand-alone text type; tests change the
 * page's components or children and call build(), which computes the data again from their present
 * state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {
namespace {

using hittest::HitTestArea;
using hittest::HitTestData;

// Title children whose own data is one area.
class TitleHitType final : public DesignBlock<TitleHitType, Camera> {
 public:
  // The area lies at the block's own origin, so the page has to move it by the title's
  // LocalToParent.
  void updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& /*registry*/,
                         Entity block) const override {
    HitTestData data;
    data.areas[0] = HitTestArea{0.0f, 0.0f, 30.0f, 10.0f};
    entities.registry.emplaceOrReplace<HitTestData>(block, std::move(data));
  }
};

class PageHitTestDataTest : public ::testing::Test {
 protected:
  PageHitTestDataTest() {
    // The services own both objects; scene_ and types_ are plain pointers into them and hold only
    // as long as services does.
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    types_ = &services.add(std::make_unique<DesignBlocksRegistry>());
    // The key must match the DesignBlockType set in title(), which is how the page gets to this
    // type.
    types_->add("//velmar.qor/text", std::make_unique<TitleHitType>());
    page = reg().create();
    // The four numbers are the left, top, right and bottom margins, switched off at first by the
    // false.
    reg().emplace<Page>(page, Page{{}, {5.0f, 6.0f, 7.0f, 8.0f}, false});
    reg().emplace<types::Stroke>(page);
    DesignBlockFrame frame;
    frame.dimensions = glm::vec3(100.0f, 50.0f, 0.0f);
    reg().emplace<DesignBlockFrame>(page, frame);
  }
  ecs::Registry& reg() { return scene_->registry; }
  // Returns a reference to the registry's own component, which the next build() writes again, so
  // read it at once and do not keep it.
  const HitTestData& build() {
    PageBlock().updateHitTestData(*scene_, *types_, page);
    return reg().get<HitTestData>(page);
  }
  // A title text above the page, at (10, -20) in the page.
  Entity title() {
    const Entity e = reg().create();
    reg().emplace<DesignBlockType>(e, DesignBlockType{"//velmar.qor/text"});
    reg().emplace<TitleTag>(e);
    reg().emplace<scene::LocalToParent>(e, scene::LocalToParent{glm::translate(glm::mat4(1.0f), {10.0f, -20.0f, 0.0f})});
    reg().emplace<scene::Parent>(e, scene::Parent{page});
    // The page starts without Children, so the first title creates the list.
    reg().getOrEmplace<scene::Children>(page).value.push_back(e);
    return e;
  }

  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  DesignBlocksRegistry* types_ = nullptr;
  Entity page = ecs::nullEntity;
};

TEST_F(PageHitTestDataTest, ThePageItsStrokeAndItsBleed) {
  EXPECT_EQ(build().areas[0], (HitTestArea{0.0f, 0.0f, 100.0f, 50.0f}));
  EXPECT_EQ(build().areas[1], HitTestArea{});
  EXPECT_TRUE(build().rectsOnly);
  EXPECT_TRUE(build().showShapeOutline);
  EXPECT_FALSE(build().fillVisible);

  // An outer stroke reaches its width out of the page, a centred one half
  // of it; a stroke that does not show, nothing.
  const struct {
    bool enabled;
    types::StrokePosition position;
    float alpha;
    float outset;
  } strokes[] = {{true, types::StrokePosition::Outer, 1.0f, 4.0f},
                 {true, types::StrokePosition::Center, 1.0f, 2.0f},
                 {true, types::StrokePosition::Inner, 1.0f, 0.0f},
                 {true, types::StrokePosition::Outer, 0.0f, 0.0f},
                 {false, types::StrokePosition::Outer, 1.0f, 0.0f}};
  for (const auto& s : strokes) {
    // The width is not patched, so the expected 4 for an outer stroke and 2 for a centred one rest
    // on the width of a default Stroke.
    reg().patch<types::Stroke>(page, [&](types::Stroke& stroke) {
      stroke.enabled = s.enabled;
      stroke.position = s.position;
      stroke.color.components.w = s.alpha;
    });
    EXPECT_EQ(build().areas[0], (HitTestArea{-s.outset, -s.outset, 100.0f + s.outset, 50.0f + s.outset})) << s.outset;
  }

  reg().patch<Page>(page, [](Page& p) { p.marginEnabled = true; });
  // The loop leaves the stroke disabled, so the margins count from the bare page: 0 - 5, 0 - 6,
  // 100 + 7 and 50 + 8.
  EXPECT_EQ(build().areas[1], (HitTestArea{-5.0f, -6.0f, 107.0f, 58.0f}));
}

TEST_F(PageHitTestDataTest, TheTitleIsNoHitOnThePage) {
  const Entity text = title();
  // From the title's own data, placed in the page.
  HitTestArea expected{10.0f, -20.0f, 40.0f, -10.0f};
  // The title's 0, 0, 30, 10 moved by (10, -20) gives the edges above; the flag marks the area as
  // one that is no hit.
  expected.excluded = true;
  EXPECT_EQ(build().areas[1], expected);
  // A laid-out title reaches from its text down to the page's bottom.
  reg().emplace<LaidOutTextBounds>(text, LaidOutTextBounds{2.0f, 1.0f, 20.0f, 9.0f});
  // Left, top and right are the text bounds moved by (10, -20): 2 + 10, 1 - 20 and 20 + 10. The
  // bounds' own bottom would land at 9 - 20 = -11 and is not used.
  expected = HitTestArea{12.0f, -19.0f, 30.0f, 30.0f};
  // Set again because the assignment replaced the whole area, flag included.
  expected.excluded = true;
  EXPECT_EQ(build().areas[1], expected);
  // Text children that are not the title add nothing.
  reg().remove<TitleTag>(text);
  // The text is still a child of the page and keeps its bounds; losing the tag is enough to empty
  // the area.
  EXPECT_EQ(build().areas[1], HitTestArea{});
}

TEST_F(PageHitTestDataTest, AShapedPageKeepsItsOutline) {
  auto oval = std::make_shared<gfx::Path>();
  oval->addOval(gfx::Rect{0.0f, 0.0f, 100.0f, 50.0f});
  CachedShapePath cached;
  cached.path = oval;
  reg().emplace<CachedShapePath>(page, cached);
  // Rectangles cannot describe an oval, so the path is kept and rectsOnly goes off.
  ASSERT_TRUE(build().shapePath);
  EXPECT_FALSE(build().rectsOnly);
  auto rect = std::make_shared<gfx::Path>();
  rect->addRect(gfx::Rect{0.0f, 0.0f, 100.0f, 50.0f});
  reg().patch<CachedShapePath>(page, [&](CachedShapePath& c) { c.path = rect; });
  // A path that is just the page's rectangle is not kept; the areas already say the same.
  EXPECT_FALSE(build().shapePath);
  EXPECT_TRUE(build().rectsOnly);
}

}  // namespace
}  // namespace qor::designblocks
