/*
 * Checks which cursor the system writes into EditorState for given handles and blocks, and when it
 * writes at all. The fixture builds handles and blocks as bare tagged entities in the scene
 * registry, run executes one update, and the result is read back from the singleton in the main
 * registry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/editor/pointer/cursor_style_system.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {
namespace {

// A marker compared for exact equality, which works because the same constant is passed and
// tested.
constexpr float kNone = 1e30f;  // no HandleCursorRotation on the handle

class CursorStyle : public ::testing::Test {
 protected:
  CursorStyle() {
    services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    // Fetching the settings once puts them in the registry before the system is created.
    getSingletonComponent<settings::QORSettings>(main());
    system = createUpdateCursorStyleSystem(services);
  }
  ecs::Registry& scene() { return services.get<entities::SceneEntitiesService>().registry; }
  ecs::Registry& main() { return services.get<entities::MainEntitiesService>().registry; }
  EditorState& state() { return getSingletonComponent<EditorState>(main()); }

  ecs::Entity handle(CursorType type, float rotation, bool hovered, bool dragged) {
    const ecs::Entity e = scene().create();
    scene().emplace<HandleCursorType>(e, HandleCursorType{type});
    if (rotation != kNone) scene().emplace<HandleCursorRotation>(e, HandleCursorRotation{rotation});
    if (hovered) scene().emplace<HoveredHandleTag>(e);
    if (dragged) {
      scene().emplace<DragHandleTag>(e);
      // A dragged handle needs the state as well as the tag, so both are set together.
      scene().emplace<DragState>(e, DragState::Dragging);
    }
    return e;
  }
  // A selected block under the pointer, locked against moves or not.
  void blockUnderPointer(bool selected, bool locked) {
    const ecs::Entity b = scene().create();
    scene().emplace<designblocks::DesignBlockTag>(b);
    scene().emplace<designblocks::RenderBlockTag>(b);  // its scopes allow everything
    scene().emplace<selection::HoveringTag>(b);
    if (selected) scene().emplace<selection::SelectedTag>(b);
    if (locked) scene().emplace<designblocks::TransformLockedTag>(b);
  }
  void run() { system->update(services); }

  core::ServiceRegistry services;
  // Declared after services, so it is destroyed before them.
  std::unique_ptr<entities::FunctionalSystem> system;
};

TEST_F(CursorStyle, TheDraggedHandleThenABlockThatMayNotMoveDecide) {
  struct Handle {
    CursorType type;
    float rotation;
    bool hovered;
    bool dragged;
  };
  struct Case {
    const char* what;
    std::vector<Handle> handles;
    // The loop decodes this as selected for 1 and 2, and locked for 2 and 3.
    int block;  // 0 none, 1 selected and movable, 2 selected and locked, 3 locked, not selected
    CursorType type;
    float rotation;
  };
  // Type and rotation are settled separately. In the third row the dragged handle gives Move but
  // has no rotation, so the hovered one supplies 1.0. In the fourth the locked block replaces the
  // type and 0.5 stays. In the fifth a handle that is only hovered keeps its own type over the
  // same locked block.
  const Case cases[] = {
      {"nothing", {}, 0, CursorType::Arrow, 0.0f},
      {"hovered resize handle", {{CursorType::Resize, 0.785f, true, false}}, 0, CursorType::Resize, 0.785f},
      {"dragged move over hovered resize",
       {{CursorType::Resize, 1.0f, true, false}, {CursorType::Move, kNone, false, true}}, 0, CursorType::Move, 1.0f},
      {"dragged over a locked block", {{CursorType::Move, 0.5f, false, true}}, 2, CursorType::MoveNotPermitted, 0.5f},
      {"hovered handle over a locked block", {{CursorType::Rotate, 0.2f, true, false}}, 2, CursorType::Rotate, 0.2f},
      {"movable selected block", {}, 1, CursorType::Arrow, 0.0f},
      {"locked block not selected", {}, 3, CursorType::Arrow, 0.0f},
  };
  for (const Case& c : cases) {
    // Only the scene is emptied. EditorState carries over, so the sixth row also proves that
    // Rotate and 0.2 go back to Arrow and 0.
    scene().clear();
    for (const Handle& h : c.handles) handle(h.type, h.rotation, h.hovered, h.dragged);
    if (c.block != 0) blockUnderPointer(c.block != 3, c.block >= 2);
    run();
    EXPECT_EQ(state().cursorType, c.type) << c.what;
    // Exact comparison holds because the rotation is passed through, not calculated.
    EXPECT_EQ(state().cursorRotation, c.rotation) << c.what;
  }
}

TEST_F(CursorStyle, WritesOnlyChangesAndNothingInTextEditing) {
  int updates = 0;
  // The scoped connection ends with the test body, before the captured counter and the fixture's
  // services go away.
  ecs::ScopedConnection connection =
      ecs::Sink(services.get<entities::MainEntitiesService>().getComponentUpdatedSignal<EditorState>())
          .connectCallable([&](const entities::ComponentUpdatedEvent<EditorState>&) { ++updates; });
  // Makes EditorState exist with its defaults, which already match an empty scene, so the first
  // run has nothing to write.
  state();
  run();
  EXPECT_EQ(updates, 0);
  const ecs::Entity h = handle(CursorType::Resize, 0.3f, true, false);
  run();
  run();
  // The first run writes type and rotation in a single update; the second finds them equal and
  // writes nothing.
  EXPECT_EQ(updates, 1);
  // Writing through the reference raises no update signal, so the count can stay at 1.
  state().editMode = "qor/editMode/text";
  scene().get<HandleCursorType>(h).value = CursorType::Rotate;
  run();
  // The handle now asks for Rotate, so Resize shows that text mode left the cursor alone.
  EXPECT_EQ(state().cursorType, CursorType::Resize);
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace qor::editor
