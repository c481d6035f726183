// Which text blocks the text change tracker hands to the next pass: those
// whose inputs changed, and no other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/designblocks/systems/text_change_tracker.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/text/template_strings_service.h"

namespace qor::designblocks {
namespace text_change_tracker_test {

// Two text blocks, `plain` (its fill entity serving it) and `templated`
// (its text names a variable), a scene and a graphic beside them.
struct Fixture {
  // Connecting comes last, once the services are registered and both texts, the fill and the
  // graphic exist, so the first due() reports blocks that were there before the tracker connected.
  Fixture() {
    services.add(std::make_unique<entities::SceneEntitiesService>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    variables = &services.add(std::make_unique<templates::TemplateStringsService>());
    services.add(std::make_unique<DesignBlocksWalkTracker>());
    services.add(std::make_unique<PostLayoutChangeTracker>());
    tracker = &services.add(std::make_unique<TextChangeTracker>());
    // The result is dropped; the call is made for its effect on the main registry, whose
    // QORSettings the settings case patches later.
    settings::getSettings(main->registry);
    scene = reg().create();
    reg().emplace<SceneProps>(scene);
    plain = text("Hello");
    templated = text("Hello {{name}}");
    fill = reg().create();
    reg().emplace<SolidColor>(fill);
    // The link is written from both ends: the fill lists plain here, and plain's Fill names the
    // fill on the next line. The fill colour case patches the fill entity alone and still expects
    // plain.
    reg().emplace<RenderBlockConnections>(fill).connections.insert(plain);
    reg().emplace<Fill>(plain).value = fill;
    // No text block is connected to this colour, so patching it must leave both texts unmarked.
    graphic = reg().create();
    reg().emplace<SolidColor>(graphic);
    tracker->connect(services);
  }
  ecs::Registry& reg() { return services.get<entities::SceneEntitiesService>().registry; }
  ecs::Entity text(const std::string& content) {
    const ecs::Entity block = reg().create();
    reg().emplace<Text>(block).text = content;
    return block;
  }
  // The blocks whose update is due, taking their marks.
  std::vector<ecs::Entity> due() {
    // The result lists plain before templated whatever order they were marked in, and vector
    // equality depends on order, so expected lists must follow it.
    std::vector<ecs::Entity> out;
    for (const ecs::Entity block : {plain, templated}) {
      if (tracker->takeUpdateDue(block)) out.push_back(block);
    }
    return out;
  }

  // Owns every service added to it; the raw pointers below borrow from it and are valid only as
  // long as it lives.
  core::ServiceRegistry services;
  entities::MainEntitiesService* main = nullptr;
  templates::TemplateStringsService* variables = nullptr;
  TextChangeTracker* tracker = nullptr;
  ecs::Entity scene, plain, templated, fill, graphic;
};

TEST(TextChangeTracker, OnlyTheTextBlocksWhoseInputsChangedAreDue) {
  Fixture f;
  const std::vector<ecs::Entity> both{f.plain, f.templated};
  EXPECT_EQ(f.due(), both) << "a new connection knows nothing yet";
  // The call above took both marks, so asking again without a change yields nothing.
  EXPECT_TRUE(f.due().empty());
  struct Case {
    const char* change;
    std::function<void()> make;
    std::vector<ecs::Entity> expected;
  };
  // The cases share one fixture and run in this order. Some build on earlier ones: the background
  // must be added before it is removed, an edit must start before it ends, and the variable is set
  // before it is removed. Moving one alone can break another.
  const std::vector<Case> cases = {
      {"the text", [&] { f.reg().patch<Text>(f.plain, [](Text& t) { t.fontSize = 30.0f; }); }, {f.plain}},
      {"the own fill colour", [&] { f.reg().emplaceOrReplace<types::FillColor>(f.templated); }, {f.templated}},
      {"the colour of the fill it shows", [&] { f.reg().patch<SolidColor>(f.fill, [](SolidColor&) {}); }, {f.plain}},
      {"the fill", [&] { f.reg().patch<Fill>(f.plain, [](Fill& fill) { fill.enabled = false; }); }, {f.plain}},
      {"the background", [&] { f.reg().emplaceOrReplace<types::BackgroundColor>(f.plain); }, {f.plain}},
      {"the background removed", [&] { f.reg().remove<types::BackgroundColor>(f.plain); }, {f.plain}},
      {"an edit starts", [&] { f.reg().emplace<editor::TextIsBeingEditedTag>(f.templated); }, {f.templated}},
      {"an edit ends", [&] { f.reg().remove<editor::TextIsBeingEditedTag>(f.templated); }, {f.templated}},
      {"a variable set", [&] { f.variables->setVariable("name", "you"); }, {f.templated}},
      {"a variable removed, seen at the next connect",
       [&] {
         f.variables->removeVariable("name");
         // Connecting again without a disconnect compares rather than starts over: here only
         // templated, whose text names the variable, becomes due, and the last case expects
         // nothing when nothing changed.
         f.tracker->connect(f.services);
       },
       {f.templated}},
      {"the scene's props", [&] { f.reg().patch<SceneProps>(f.scene, [](SceneProps& p) { p.dpi = 72.0f; }); }, both},
      {"the settings",
       [&] { f.main->registry.patch<settings::QORSettings>(settings::settingsEntity(f.main->registry), [](auto&) {}); },
       both},
      {"the frame size, read after the update", [&] { f.reg().emplaceOrReplace<layout::Size>(f.plain); }, {}},
      {"another block's colour", [&] { f.reg().patch<SolidColor>(f.graphic, [](SolidColor&) {}); }, {}},
      {"a connect with nothing changed", [&] { f.tracker->connect(f.services); }, {}},
  };
  for (const Case& c : cases) {
    c.make();
    // due() also clears the marks, so each case starts with none pending. EXPECT_EQ lets the loop
    // go on after a mismatch, and the label tells which change failed.
    EXPECT_EQ(f.due(), c.expected) << c.change;
  }
}

TEST(TextChangeTracker, ANewSceneRegistryNotesEveryTextOfIt) {
  Fixture f;
  // Takes the marks left by the fixture's connect, so those expected at the end can only come from
  // the reconnect.
  f.due();
  f.tracker->disconnect();
  EXPECT_TRUE(f.tracker->takeUpdateDue(f.plain)) << "unconnected, every update runs";
  f.tracker->connect(f.services);
  // The services are the same and no component was touched, yet both texts are due: after a
  // disconnect, connect starts afresh, unlike a repeated connect.
  EXPECT_EQ(f.due(), (std::vector<ecs::Entity>{f.plain, f.templated}));
}

}  // namespace text_change_tracker_test
}  // namespace qor::designblocks
