// Leaving playback when a block is edited: which edits count, and only
// after the grace period.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/editor/modes/auto_transform_mode_system.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/layout/layout_components.h"

namespace qor::editor {
namespace {

namespace db = designblocks;

db::DesignBlocksRegistry& addBlockTypes(core::ServiceRegistry& services) {
  auto& types = services.add(std::make_unique<db::DesignBlocksRegistry>());
  db::registerBuiltInBlockTypes(types);
  db::registerDesignBlocksModuleBlockTypes(types);
  return types;
}

// Members are built in the order they are declared: services has to come first, since the
// initialisers of the references after it add to it.
struct AutoTransformFixture {
  core::ServiceRegistry services;
  db::DesignBlocksRegistry& types = addBlockTypes(services);
  entities::SceneEntitiesService& scene = services.add(std::make_unique<entities::SceneEntitiesService>());
  entities::MainEntitiesService& main = services.add(std::make_unique<entities::MainEntitiesService>());
  transitions::UpdateTimeService& time = services.add(std::make_unique<transitions::UpdateTimeService>());
  AutoTransformModeSystem system;

  ecs::Entity block(const char* kind) {
    const ecs::Entity e = scene.registry.create();
    scene.registry.emplace<db::DesignBlockTag>(e);
    scene.registry.emplace<db::DesignBlockKind>(e, db::DesignBlockKind{kind});
    return e;
  }
  // The time is set, not advanced, so the tests pass absolute seconds and never depend on a real
  // clock.
  void updateAt(double seconds) {
    time.elapsedTime = seconds;
    system.update(services);
  }
  std::string mode() { return getSingletonComponent<EditorState>(main.registry).editMode; }
};

using Edit = std::function<void(ecs::Registry&, ecs::Entity)>;

// Each row makes one edit after the monitor is armed and checks whether the mode went from
// playback to transform. The rows vary the block's kind, its page and render tags, and the edited
// component.
TEST(AutoTransformModeSystem, AnUpdateOfAWatchedComponentOfAQualifyingBlockEndsPlayback) {
  const auto move = [](ecs::Registry& r, ecs::Entity e) { r.replace<layout::Position>(e, layout::Position(5, 5)); };
  const auto mute = [](ecs::Registry& r, ecs::Entity e) { r.patch<db::PlaybackControl>(e, [](auto& p) { p.muted = true; }); };
  const auto speed = [](ecs::Registry& r, ecs::Entity e) { r.patch<db::PlaybackControl>(e, [](auto& p) { p.speed = 2; }); };
  const auto volume = [](ecs::Registry& r, ecs::Entity e) { r.patch<db::PlaybackControl>(e, [](auto& p) { p.volume = 0.5f; }); };
  // The empty callback changes no value; patch still reports an update, and that alone has to end
  // playback.
  const auto corner = [](ecs::Registry& r, ecs::Entity e) { r.patch<db::RectShape>(e, [](auto&) {}); };
  const auto fill = [](ecs::Registry& r, ecs::Entity e) { r.patch<db::Fill>(e, [](auto&) {}); };
  // The fill is added to a new entity and removed from the tested block, so neither step is an
  // update of an existing component.
  const auto added = [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::Fill>(r.create()), r.remove<db::Fill>(e); };
  struct Case {
    const char* what;
    const char* kind;
    bool page;
    bool render;
    Edit edit;
    bool switches;
  };
  // Rows come in contrasting pairs. The same move switches for an image but not once the block is
  // a page or of an unwatched kind. On one PlaybackControl component a new volume switches while
  // muted and speed do not, so the system has to tell apart which field changed.
  const Case cases[] = {
      {"moving an image", "image", false, false, move, true},
      {"moving a page of a watched kind", "image", true, false, move, false},
      {"moving a block of an unwatched kind", "page", false, false, move, false},
      {"muting a video", "video", false, false, mute, false},
      {"changing only the speed", "video", false, false, speed, false},
      {"changing the volume", "video", false, false, volume, true},
      {"a corner radius of a render block", "", false, true, corner, true},
      {"a fill of an unwatched kind", "sticker2", false, false, fill, false},
      {"adding and removing a fill", "image", false, false, added, false},
  };
  // A new fixture per row keeps the mode and the armed state of one row out of the next.
  for (const Case& c : cases) {
    AutoTransformFixture f;
    auto& reg = f.scene.registry;
    const ecs::Entity b = f.block(c.kind);
    // Every block gets the same four components, so a row's result can only come from its kind,
    // its tags and its edit.
    reg.emplace<layout::Position>(b);
    reg.emplace<db::PlaybackControl>(b);
    reg.emplace<db::RectShape>(b);
    reg.emplace<db::Fill>(b);
    if (c.page) reg.emplace<db::PageTag>(b);
    if (c.render) reg.emplace<db::RenderBlockTag>(b);
    // The system is a plain member of the fixture, so the test calls onAdded itself, before
    // playback mode is entered.
    f.system.onAdded();
    setEditMode(f.main.registry, reg, "qor/editMode/playback");
    f.updateAt(1.0);  // the grace period starts
    f.updateAt(1.25);  // and is over: the monitor arms
    c.edit(reg, b);
    // The edit only takes effect in an update, so the mode is read after this one.
    f.updateAt(1.3);
    EXPECT_EQ(f.mode(), c.switches ? kTransformEditModeId : "qor/editMode/playback") << c.what;
  }
}

// Of the shapes' props, those of the shapes drawn from a few values count;
// the stored path data of a vector path and a cut-out's path do not.
TEST(AutoTransformModeSystem, AnEditOfTheParametersOfAShapeEndsPlayback) {
  // add can be a plain function pointer because the lambdas in the table capture nothing.
  struct Case {
    const char* what;
    void (*add)(ecs::Registry&, ecs::Entity);
    Edit edit;
    bool switches;
  };
  // The last two rows store a really different path and still expect playback to go on, so it is
  // the component that does not count, not a missing change. The ellipse and line rows are the
  // reverse: patch without a callback changes no value, yet must switch.
  const Case cases[] = {
      {"star", [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::StarShape>(e); },
       [](ecs::Registry& r, ecs::Entity e) { r.patch<db::StarShape>(e, [](auto& p) { p.points = 7; }); }, true},
      {"polygon", [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::PolygonShape>(e); },
       [](ecs::Registry& r, ecs::Entity e) { r.patch<db::PolygonShape>(e, [](auto& p) { p.sides = 7; }); }, true},
      {"rectangle", [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::RectShape>(e); },
       [](ecs::Registry& r, ecs::Entity e) { r.patch<db::RectShape>(e, [](auto& p) { p.cornerRadiusTL = 3; }); }, true},
      {"ellipse", [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::EllipseShape>(e); },
       [](ecs::Registry& r, ecs::Entity e) { r.patch<db::EllipseShape>(e); }, true},
      {"line", [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::LineShape>(e); },
       [](ecs::Registry& r, ecs::Entity e) { r.patch<db::LineShape>(e); }, true},
      {"vector path", [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::VectorPath>(e); },
       [](ecs::Registry& r, ecs::Entity e) { r.patch<db::VectorPath>(e, [](auto& p) { p.path = "M0 0L1 1Z"; }); },
       false},
      {"cut-out", [](ecs::Registry& r, ecs::Entity e) { r.emplace<db::Cutout>(e); },
       [](ecs::Registry& r, ecs::Entity e) { r.patch<db::Cutout>(e, [](auto& p) { p.path = "M0 0L1 1Z"; }); }, false},
  };
  for (const Case& c : cases) {
    AutoTransformFixture f;
    auto& reg = f.scene.registry;
    const ecs::Entity b = f.block("");
    // The render tag lets the block qualify, as in the corner radius row of the test before, which
    // leaves the shape component as the only difference between rows.
    reg.emplace<db::RenderBlockTag>(b);
    c.add(reg, b);
    f.system.onAdded();
    setEditMode(f.main.registry, reg, "qor/editMode/playback");
    f.updateAt(1.0);
    f.updateAt(1.25);
    // The edit comes after the update at 1.25, 0.25 seconds into playback, when the monitor is
    // armed; made earlier, it would be ignored and the rows expecting a switch would fail.
    c.edit(reg, b);
    f.updateAt(1.3);
    EXPECT_EQ(f.mode(), c.switches ? kTransformEditModeId : "qor/editMode/playback") << c.what;
  }
}

// Only edits after the arming count, and the grace period runs on update
// times alone.
TEST(AutoTransformModeSystem, EditsInTheGracePeriodAreIgnored) {
  // One block is edited twice with the same call, once before and once after the arming, so only
  // the moment of the edit can explain the different results.
  AutoTransformFixture f;
  auto& reg = f.scene.registry;
  const ecs::Entity b = f.block("image");
  reg.emplace<layout::Position>(b);
  f.system.onAdded();
  setEditMode(f.main.registry, reg, "qor/editMode/playback");
  f.updateAt(2.0);
  f.updateAt(2.1);
  // This falls 0.1 seconds into the grace period.
  reg.replace<layout::Position>(b, layout::Position(1, 1));
  // An update just short of the end, so that the arming falls to the next one.
  f.updateAt(2.19);
  f.updateAt(2.2);  // arms; the edit before it is forgotten
  // One more update after the arming: an edit that was merely held back would switch the mode
  // here.
  f.updateAt(2.3);
  EXPECT_EQ(f.mode(), "qor/editMode/playback");
  reg.replace<layout::Position>(b, layout::Position(1, 1));  // the same value counts too
  f.updateAt(2.31);
  EXPECT_EQ(f.mode(), kTransformEditModeId);
}

}  // namespace
}  // namespace qor::editor
