// The legacy migrations that end every document read: the steps on scenes
// built in memory, and the marks that real documents leave, read through
// the three load paths.
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/commands/command_queue.h"
#include "engine/compression/compression_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/design/audio_block.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/blocks/design/scene_block.h"
#include "engine/designblocks/blocks/design/timeline_blocks.h"
#include "engine/designblocks/blocks/effects/effect_blocks.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/fills/solid_color_block.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/serialize/serialize_components.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/json_document_parse.h"

namespace qor::editor::testing {
namespace {

using ecs::Entity;
using nlohmann::json;
namespace db = designblocks;

// Stands for a block that lasts without end. Step 3 looks for this value on the children of a
// page, and the document writer stores it as -1, so a test that edits a saved document has to
// compare with -1.0 and not with infinity.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A duotone effect render block.
class TestDuoToneBlock final : public db::DesignBlock<TestDuoToneBlock, db::DuoToneFilter> {
 public:
  // Both components go on with emplaceOrReplace, so running this on an entity that already has
  // them puts them back to their defaults.
  void addComponents(db::SceneEntitiesService& entities, Entity e) const override {
    entities.registry.emplaceOrReplace<db::RenderBlockTag>(e);
    entities.registry.emplaceOrReplace<db::RenderBlockConnections>(e);
  }
};

// Fixture that gives a test an empty scene with the services and block types the migrations use. A
// test builds blocks by hand or saves a document and edits its JSON, sets the marks a reader would
// have left, and calls runLegacyMigrations or loads the text; it then checks the registry.
// Building by hand needs markRead on the scene, since the steps of a scene pass over one that
// carries no element version.
class LegacyMigrationsTest : public ::testing::Test {
 protected:
  LegacyMigrationsTest() {
    // add takes over the object and hands back a reference to it, so the raw pointers kept here
    // are borrowed and stay good as long as the registry of services lives.
    scene = &services.add(std::make_unique<entities::SceneEntitiesService>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    types = &services.add(std::make_unique<db::DesignBlocksRegistry>());
    services.add(std::make_unique<entities::SystemService>());
    services.add(std::make_unique<commands::CommandQueue>());
    services.add(std::make_unique<scene::SpotColorRegistry>());
    services.add(std::make_unique<scene::CutoutSpotColorRegistry>());
    // Registered under the interface and not under the concrete class, because callers ask for
    // ICompressionService. The serializer below is added under ISerializer for the same reason.
    services.add<compression::ICompressionService>(std::make_unique<compression::CompressionService>());
    serializer = &services.add<serialize::ISerializer>(std::make_unique<SceneSerializer>());
    // The key given here is the one that create() passes on to make a block, so a type must be
    // added before a test creates it. The mask colour effect is left out of this list; the one
    // test that needs it adds it itself.
    types->add("//velmar.qor/scene", std::make_unique<db::Scene>());
    types->add("//velmar.qor/page", std::make_unique<db::PageBlock>());
    types->add("//velmar.qor/track", std::make_unique<db::TrackBlock>());
    types->add("//velmar.qor/stack", std::make_unique<db::StackBlock>());
    types->add("//velmar.qor/graphic", std::make_unique<db::GraphicDesignBlock>());
    types->add("//velmar.qor/shape/rect", std::make_unique<db::RectShapeBlock>());
    types->add("//velmar.qor/fill/color", std::make_unique<db::SolidColorBlock>());
    types->add("//velmar.qor/fill/image", std::make_unique<db::ImageFillBlock>());
    types->add("//velmar.qor/audio", std::make_unique<db::AudioBlock>());
    types->add("//velmar.qor/shape/star", std::make_unique<db::StarShapeBlock>());
    types->add(db::LegacyStarShapeBlock::kTypeKey, std::make_unique<db::LegacyStarShapeBlock>());
    types->add(db::StickerBlock::kTypeKey, std::make_unique<db::StickerBlock>());
    types->add(db::LegacyImageBlock::kTypeKey, std::make_unique<db::LegacyImageBlock>());
    // The duotone effect is played by the small test block above, which brings just the filter
    // props and the render-block components.
    types->add("//velmar.qor/effect/duotone_filter", std::make_unique<TestDuoToneBlock>());
  }

  ecs::Registry& reg() { return scene->registry; }
  Entity create(const std::string& key) { return db::DesignBlockActions::createBlock(services, key); }
  // ASSERT_TRUE needs a function that returns void. When it fails it leaves this helper alone, and
  // the calling test runs on with a block that has no parent.
  void attach(Entity child, Entity parent) {
    ASSERT_TRUE(db::DesignBlockActions::addToParent(*scene, child, parent).hasValue());
  }
  // The children that are not generated.
  std::vector<Entity> childrenOf(Entity block) {
    std::vector<Entity> out;
    // The order of the list is kept, because the tests pick children by position. Generated
    // children are left out so that they can't shift those positions. The block must already have
    // a Children component.
    for (const Entity c : reg().get<scene::Children>(block).value) {
      if (!reg().allOf<db::GeneratedDesignBlockTag>(c)) out.push_back(c);
    }
    return out;
  }
  // Reads through get, so the block must have the component. Tests in which a block may lack it,
  // as with clip c of a dissolved track, ask with anyOf instead.
  double duration(Entity e) { return reg().get<db::Duration>(e).value; }
  double offset(Entity e) { return reg().get<db::TimeOffset>(e).value; }
  // Marks a block as read from a document of the given element version.
  void markRead(Entity e, std::int16_t version = 45) {
    // The component put on here is what makes a block count as read from a document. Its value is
    // the element version, which decides whether fixes tied to old versions apply: the last test
    // of this suite expects one at 19 and not at 21.
    reg().emplaceOrReplace<db::DeserializedBaseBlockVersion>(e, db::DeserializedBaseBlockVersion{version});
  }
  void setForegroundTrackRemoval(bool on) {
    // The setting lives in the main registry, apart from the blocks. Tests about foreground tracks
    // set it to the value they need instead of relying on its default.
    getSingletonComponent<settings::QORSettings>(main->registry).features.removeForegroundTracksOnSceneLoad = on;
  }

  // Makes a scene without pages and marks it as read. A stack layout given here sets just the
  // layout value: no stack block is made, so a test that wants pages in a stack has to create the
  // block and attach it.
  Entity makeScene(types::SceneLayout layout = types::SceneLayout::Free) {
    const Entity s = create("//velmar.qor/scene");
    reg().patch<db::SceneProps>(s, [&](auto& props) { props.layout = layout; });
    markRead(s);
    return s;
  }
  // The parent is the scene itself in a free layout and the stack block in a stack layout.
  // emplaceOrReplace sets the duration whether or not the new page already has one.
  Entity makePage(Entity parent, double seconds) {
    const Entity page = create("//velmar.qor/page");
    attach(page, parent);
    reg().emplaceOrReplace<db::Duration>(page, db::Duration{seconds});
    markRead(page);
    return page;
  }
  // Unlike a plain create and attach, this also sets a duration and marks the child as read. Tests
  // that want a block without these marks use create and attach directly.
  Entity makeChild(Entity parent, const std::string& key, double seconds) {
    const Entity child = create(key);
    attach(child, parent);
    reg().emplaceOrReplace<db::Duration>(child, db::Duration{seconds});
    markRead(child);
    return child;
  }

  // --- documents -----------------------------------------------------------

  std::string saveSceneText() {
    std::vector<std::uint8_t> bytes;
    // The null entity names no particular scene to save, the empty options ask for the plain form,
    // and false says the document is not part of an archive. With true it could not be loaded back
    // without a source URL.
    auto saved = serializer->saveScene(services, bytes, ecs::nullEntity, {}, false);
    // EXPECT_TRUE and not ASSERT_TRUE, because the function returns a string and the ASSERT macros
    // need a void one. The error is read just on failure, when there is one.
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().getFullMessage());
    return std::string(bytes.begin(), bytes.end());
  }
  Result<void> loadSceneText(const std::string& text) {
    // The span looks at the bytes of the string without copying them, so the text has to outlive
    // the call.
    return serializer->loadScene(services, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                 std::nullopt, false);
  }
  // Applies `edit` to every object of the document that has `key`.
  template <typename F>
  static void editRecords(json& node, const std::string& key, F&& edit) {
    // The edit runs before the walk goes down, so the loop over items() starts on the object as
    // edited, and members that the edit adds are visited too. A record has no name of its own in
    // the document; the tests find it by a member it holds, such as "has_mode" for the scene.
    if (node.is_object()) {
      if (node.contains(key)) edit(node);
      for (auto& [name, child] : node.items()) editRecords(child, key, edit);
    } else if (node.is_array()) {
      for (auto& child : node) editRecords(child, key, edit);
    }
  }
  // Takes the first entity with scene props, so there must be a scene. After a load the handle
  // from before may be of no use, which is why tests look the scene up again.
  Entity theScene() { return *reg().storage<db::SceneProps>().begin(); }

  // Owns the objects that the four pointers below refer to. GoogleTest builds a new fixture for
  // each test, so nothing carries over between tests, though cases looped inside one test do share
  // it.
  core::ServiceRegistry services;
  entities::SceneEntitiesService* scene = nullptr;
  entities::MainEntitiesService* main = nullptr;
  db::DesignBlocksRegistry* types = nullptr;
  serialize::ISerializer* serializer = nullptr;
};

// --- step 2: legacy video scenes ---------------------------------------------

TEST_F(LegacyMigrationsTest, VideoScenePagesBecomeClipsOnOnePageWithABackgroundTrack) {
  const Entity s = makeScene();
  const Entity first = makePage(s, 3.0);
  const Entity second = makePage(s, 4.0);
  // The clips have no end of their own, so the length they get must come from the page they sat
  // on: 3 for the first and 4 for the second.
  const Entity clip1 = makeChild(first, "//velmar.qor/graphic", kInfinity);
  const Entity clip2 = makeChild(second, "//velmar.qor/graphic", kInfinity);
  // At 10 seconds the audio is longer than its own page and than both pages together. It is
  // expected to end at 7, the length of the merged page, and not at the 4 of its old page.
  const Entity audio = makeChild(second, "//velmar.qor/audio", 10.0);
  // The fill handles are taken before the run, because the second page is destroyed by it and
  // could not be asked afterwards. Both fills must survive and turn up again on the background
  // clips.
  const Entity fill1 = reg().get<db::Fill>(first).value;
  const Entity fill2 = reg().get<db::Fill>(second).value;
  ASSERT_TRUE(reg().valid(fill1));
  ASSERT_TRUE(reg().valid(fill2));
  reg().emplace<db::IsLegacyVideoSceneTag>(s);

  runLegacyMigrations(services);

  // The first page is kept and takes over the content of the second, so its length becomes 3 + 4 =
  // 7.
  EXPECT_FALSE(reg().valid(second));
  EXPECT_EQ(db::DesignBlockUtils::getPagesOfScene(s, *scene), std::vector<Entity>{first});
  EXPECT_DOUBLE_EQ(duration(first), 7.0);
  // The old fill of the page now belongs to a clip on the background track, so the page's own fill
  // has to be off.
  EXPECT_FALSE(reg().get<db::Fill>(first).enabled);
  EXPECT_EQ(reg().get<db::SceneProps>(s).layout, types::SceneLayout::Free);
  EXPECT_FALSE(reg().allOf<db::IsLegacyVideoSceneTag>(s));

  const std::vector<Entity> children = childrenOf(first);
  // Four children: the background track, which comes first, then the clip of each page, then the
  // audio.
  ASSERT_EQ(children.size(), 4u);
  const Entity track = children[0];
  EXPECT_TRUE(reg().allOf<db::Track>(track));
  EXPECT_EQ(children[1], clip1);
  EXPECT_EQ(children[2], clip2);
  EXPECT_EQ(children[3], audio);
  EXPECT_DOUBLE_EQ(offset(clip1), 0.0);
  EXPECT_DOUBLE_EQ(duration(clip1), 3.0);
  // A clip starts where its page started in the row of pages: the second one at 3, the length of
  // the page before it.
  EXPECT_DOUBLE_EQ(offset(clip2), 3.0);
  EXPECT_DOUBLE_EQ(duration(clip2), 4.0);
  EXPECT_DOUBLE_EQ(duration(audio), 7.0);

  // The background track: the pages' fills as clips; step 7 made it define
  // the page's duration.
  EXPECT_TRUE(reg().get<db::CommonDesignBlockProps>(track).alwaysOnBottom);
  EXPECT_DOUBLE_EQ(duration(track), 7.0);
  // Step 2 builds the track and step 7, later in the same run, uses up the mark on it. The source
  // tag has moved from the page to the track.
  EXPECT_FALSE(reg().allOf<db::NeedsLegacyPageDurationSourceTag>(track));
  EXPECT_TRUE(reg().allOf<db::PageDurationSourceTag>(track));
  EXPECT_FALSE(reg().allOf<db::PageDurationSourceTag>(first));
  const std::vector<Entity> backgrounds = childrenOf(track);
  ASSERT_EQ(backgrounds.size(), 2u);
  // The very same fill entities are expected here, not copies, so the fill of the second page must
  // not go down with that page.
  const Entity expectedFills[] = {fill1, fill2};
  const double expectedStarts[] = {0.0, 3.0};
  const double expectedLengths[] = {3.0, 4.0};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Entity graphic = backgrounds[i];
    EXPECT_EQ(reg().get<db::DesignBlockType>(graphic).key, "//velmar.qor/graphic");
    EXPECT_EQ(reg().get<db::Fill>(graphic).value, expectedFills[i]);
    EXPECT_TRUE(reg().valid(expectedFills[i]));
    const Entity shape = reg().get<db::DesignBlockShape>(graphic).value;
    EXPECT_EQ(reg().get<db::DesignBlockType>(shape).key, "//velmar.qor/shape/rect");
    EXPECT_DOUBLE_EQ(offset(graphic), expectedStarts[i]);
    EXPECT_DOUBLE_EQ(duration(graphic), expectedLengths[i]);
  }

  // The mark is gone: a later migration leaves the scene as it is.
  runLegacyMigrations(services);
  // Had the step run again, a second track would have been made from the page and its length
  // worked out anew.
  EXPECT_EQ(reg().storage<db::Track>().size(), 1u);
  EXPECT_EQ(childrenOf(first).size(), 4u);
  EXPECT_DOUBLE_EQ(duration(first), 7.0);
}

// In a stack layout the pages hang below a stack block and not below the scene. The one page that
// is left must move up to the scene before the stack goes, or it would be lost with it; its length
// is 2 + 2 = 4.
TEST_F(LegacyMigrationsTest, VideoScenePagesInAStackLeaveTheStack) {
  const Entity s = makeScene(types::SceneLayout::VerticalStack);
  const Entity stack = create("//velmar.qor/stack");
  attach(stack, s);
  const Entity first = makePage(stack, 2.0);
  makePage(stack, 2.0);
  reg().emplace<db::IsLegacyVideoSceneTag>(s);

  runLegacyMigrations(services);

  EXPECT_FALSE(reg().valid(stack));
  EXPECT_EQ(reg().get<scene::Parent>(first).value, s);
  EXPECT_EQ(reg().get<db::SceneProps>(s).layout, types::SceneLayout::Free);
  EXPECT_EQ(db::DesignBlockUtils::getPagesOfScene(s, *scene), std::vector<Entity>{first});
  EXPECT_DOUBLE_EQ(duration(first), 4.0);
}

TEST_F(LegacyMigrationsTest, VideoSceneWithoutPagesOnlyGetsTheFreeLayout) {
  // A stack layout without a stack block has no pages.
  const Entity s = makeScene(types::SceneLayout::HorizontalStack);
  // The mark must go even though there is nothing to merge. If it stayed, pages added later would
  // be merged by a later run. No track may appear either.
  reg().emplace<db::IsLegacyVideoSceneTag>(s);
  runLegacyMigrations(services);
  EXPECT_EQ(reg().get<db::SceneProps>(s).layout, types::SceneLayout::Free);
  EXPECT_FALSE(reg().allOf<db::IsLegacyVideoSceneTag>(s));
  EXPECT_TRUE(reg().storage<db::Track>().empty());
}

// --- step 3: infinite durations -------------------------------------------------

TEST_F(LegacyMigrationsTest, InfiniteChildDurationsTakeThePageDuration) {
  struct Case {
    double page;
    const char* key;
    double child;
    double expected;
  };
  // A child without an end takes the length of its page, 3 on a page of 3. When the page has no
  // end either, it gets 5. Negative infinity counts as infinite too, a finite length such as 2 is
  // kept, and audio stays infinite on such a page.
  const Case cases[] = {
      {kInfinity, "//velmar.qor/graphic", kInfinity, 5.0},
      {kInfinity, "//velmar.qor/graphic", -kInfinity, 5.0},
      {kInfinity, "//velmar.qor/audio", kInfinity, kInfinity},
      {kInfinity, "//velmar.qor/graphic", 2.0, 2.0},
      {3.0, "//velmar.qor/graphic", kInfinity, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " on a page of " + std::to_string(c.page));
    // Empties the scene so that each case starts without the blocks of the one before.
    scene->clear();
    const Entity s = makeScene();
    const Entity page = makePage(s, c.page);
    const Entity child = makeChild(page, c.key, c.child);
    reg().emplace<db::NeedsBlockDurationMigrationTag>(s);
    runLegacyMigrations(services);
    EXPECT_EQ(duration(child), c.expected);
    // The page is left as it was, even when its own length is infinite; the 5 seconds go to the
    // child alone.
    EXPECT_EQ(duration(page), c.page);
    EXPECT_FALSE(reg().allOf<db::NeedsBlockDurationMigrationTag>(s));
  }
}

TEST_F(LegacyMigrationsTest, StepsOfTheSceneNeedTheSceneAmongTheReadBlocks) {
  // A scene that no document read carries no element version: its marks wait.
  const Entity s = create("//velmar.qor/scene");
  // Page and child are marked as read and the child is infinite, so what holds the step back here
  // is the missing element version on the scene itself.
  const Entity page = makePage(s, 3.0);
  const Entity child = makeChild(page, "//velmar.qor/graphic", kInfinity);
  reg().emplace<db::NeedsBlockDurationMigrationTag>(s);
  runLegacyMigrations(services);
  EXPECT_TRUE(std::isinf(duration(child)));
  EXPECT_TRUE(reg().allOf<db::NeedsBlockDurationMigrationTag>(s));
}

// --- step 7: page duration source of old tracks -------------------------------

TEST_F(LegacyMigrationsTest, BackgroundTrackOfAnOldDocumentDefinesThePageDuration) {
  // The same tree is built twice and differs in alwaysOnBottom alone, which is what tells a
  // background track from a foreground one.
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "background track" : "foreground track");
    scene->clear();
    const Entity s = makeScene();
    const Entity page = makePage(s, 6.0);
    const Entity text = makeChild(page, "//velmar.qor/graphic", 6.0);
    // Takes the tag off the page and gives it to the text, so that the text is the source the
    // track has to take over from.
    reg().remove<db::PageDurationSourceTag>(page);
    reg().emplace<db::PageDurationSourceTag>(text);
    const Entity track = create("//velmar.qor/track");
    attach(track, page);
    reg().patch<db::CommonDesignBlockProps>(track, [&](auto& common) { common.alwaysOnBottom = background; });
    reg().emplace<db::NeedsLegacyPageDurationSourceTag>(track);
    // A source on another page keeps its tag.
    const Entity other = makePage(s, 2.0);
    const Entity otherSource = makeChild(other, "//velmar.qor/graphic", 2.0);
    reg().emplace<db::PageDurationSourceTag>(otherSource);

    runLegacyMigrations(services);

    EXPECT_FALSE(reg().allOf<db::NeedsLegacyPageDurationSourceTag>(track));
    // For a background track the tag moves from the text to the track. For a foreground track the
    // mark is dropped and the text stays the source.
    EXPECT_EQ(reg().allOf<db::PageDurationSourceTag>(track), background);
    EXPECT_EQ(reg().allOf<db::PageDurationSourceTag>(text), !background);
    EXPECT_TRUE(reg().allOf<db::PageDurationSourceTag>(otherSource));
  }
}

// --- step 8: foreground tracks --------------------------------------------------

TEST_F(LegacyMigrationsTest, ForegroundTracksDissolveIntoTheirParentWhenTheSettingIsOn) {
  setForegroundTrackRemoval(true);
  const Entity s = makeScene();
  const Entity page = makePage(s, 10.0);
  const Entity before = makeChild(page, "//velmar.qor/graphic", 1.0);
  const Entity track = create("//velmar.qor/track");
  attach(track, page);
  reg().emplaceOrReplace<db::TimeOffset>(track, db::TimeOffset{2.0});
  const Entity a = create("//velmar.qor/graphic");
  const Entity b = create("//velmar.qor/graphic");
  const Entity c = create("//velmar.qor/graphic");
  for (const Entity e : {a, b, c}) attach(e, track);
  // The three clips differ in what they lack: a has an offset of 1 and no duration, b has a
  // duration of 3 and no offset, and c has neither.
  reg().remove<db::Duration>(a);
  reg().emplaceOrReplace<db::TimeOffset>(a, db::TimeOffset{1.0});
  reg().remove<db::TimeOffset>(b);
  reg().emplaceOrReplace<db::Duration>(b, db::Duration{3.0});
  reg().remove<db::TimeOffset, db::Duration>(c);
  // A background track stays.
  const Entity background = create("//velmar.qor/track");
  attach(background, page);
  reg().patch<db::CommonDesignBlockProps>(background, [](auto& common) { common.alwaysOnBottom = true; });

  runLegacyMigrations(services);

  EXPECT_FALSE(reg().valid(track));
  EXPECT_TRUE(reg().valid(background));
  // Offsets on the track become offsets on the page by adding the start of the track: a gets 2 + 1
  // = 3, and b, whose missing offset counts as 0, gets 2. Clip c had neither time component and
  // must not be given an offset.
  EXPECT_DOUBLE_EQ(offset(a), 3.0);
  EXPECT_DOUBLE_EQ(offset(b), 2.0);
  EXPECT_DOUBLE_EQ(duration(b), 3.0);
  EXPECT_FALSE(reg().anyOf<db::TimeOffset>(c));
  const std::vector<Entity> children = childrenOf(page);
  // The clips are added after the children already there, in their order on the track, and don't
  // take the place the track had. So the background track comes second, ahead of a, b and c.
  ASSERT_EQ(children.size(), 5u);
  EXPECT_EQ(children[0], before);
  EXPECT_EQ(children[1], background);
  EXPECT_EQ((std::vector<Entity>{children[2], children[3], children[4]}), (std::vector<Entity>{a, b, c}));
}

TEST_F(LegacyMigrationsTest, ForegroundTracksStayWhenTheSettingIsOff) {
  setForegroundTrackRemoval(false);
  const Entity s = makeScene();
  const Entity page = makePage(s, 10.0);
  const Entity track = create("//velmar.qor/track");
  attach(track, page);
  // With the setting off, neither the track nor the parent of the clip may change.
  const Entity clip = makeChild(track, "//velmar.qor/graphic", 1.0);
  runLegacyMigrations(services);
  EXPECT_TRUE(reg().valid(track));
  EXPECT_EQ(reg().get<scene::Parent>(clip).value, track);
}

TEST_F(LegacyMigrationsTest, ADetachedForegroundTrackLeavesItsChildrenWithoutParent) {
  setForegroundTrackRemoval(true);
  // There is no scene here and neither block is marked as read, so this step has to find tracks by
  // themselves and not by walking down from a scene.
  const Entity track = create("//velmar.qor/track");
  const Entity clip = create("//velmar.qor/graphic");
  attach(clip, track);
  runLegacyMigrations(services);
  EXPECT_FALSE(reg().valid(track));
  ASSERT_TRUE(reg().valid(clip));
  // A clip without a parent may show it in two ways, with no Parent component or with one that
  // holds the null entity. Both are accepted.
  const auto* parent = reg().tryGet<scene::Parent>(clip);
  EXPECT_TRUE(parent == nullptr || parent->value == ecs::nullEntity);
}

// --- steps 4 to 6: legacy blocks ---------------------------------------------------

TEST_F(LegacyMigrationsTest, LegacyBlocksBecomeGraphicsBetweenTheSceneStepsAndTheTrackSteps) {
  const Entity s = makeScene();
  const Entity page = makePage(s, kInfinity);
  const Entity star = makeChild(page, db::LegacyStarShapeBlock::kTypeKey, kInfinity);
  reg().emplaceOrReplace<db::LegacyStarShapeBlockTag>(star);
  // The 7 is the number of points. It is the value to follow from the legacy block to the new
  // shape entity.
  reg().emplaceOrReplace<db::StarShape>(star, db::StarShape{{}, 0.5f, 7, 0.0f});
  const Entity sticker = makeChild(page, db::StickerBlock::kTypeKey, kInfinity);
  reg().patch<db::LegacySticker>(sticker, [](auto& props) { props.imageFileURI = "https://x/s.png"; });
  // With this mark and an infinite page, step 3 gives both children 5 seconds. The blocks keep
  // their entity while their type changes, so the duration can be read from the same handles
  // afterwards.
  reg().emplace<db::NeedsBlockDurationMigrationTag>(s);

  runLegacyMigrations(services);

  for (const Entity e : {star, sticker}) {
    EXPECT_EQ(reg().get<db::DesignBlockType>(e).key, "//velmar.qor/graphic");
    // Step 3 ran first, on the legacy blocks still in place.
    EXPECT_DOUBLE_EQ(duration(e), 5.0);
  }
  const Entity starShape = reg().get<db::DesignBlockShape>(star).value;
  EXPECT_EQ(reg().get<db::DesignBlockType>(starShape).key, "//velmar.qor/shape/star");
  EXPECT_EQ(reg().get<db::StarShape>(starShape).points, 7);
  // What described the legacy block has to leave it: the star props now sit on the shape, and the
  // sticker's URI on its image fill.
  EXPECT_FALSE(reg().anyOf<db::StarShape>(star));
  EXPECT_FALSE(reg().anyOf<db::LegacyStarShapeBlockTag>(star));
  EXPECT_FALSE(reg().anyOf<db::LegacySticker>(sticker));
  EXPECT_EQ(reg().get<db::ImageFill>(reg().get<db::Fill>(sticker).value).imageFileURI, "https://x/s.png");

  // Converted once: a second run changes nothing.
  const Entity shapeBefore = reg().get<db::DesignBlockShape>(star).value;
  runLegacyMigrations(services);
  // A second conversion would have made a new shape entity, so an unchanged handle shows that none
  // took place.
  EXPECT_EQ(reg().get<db::DesignBlockShape>(star).value, shapeBefore);
}

TEST_F(LegacyMigrationsTest, DuoToneLookupOfALegacyImageMovesToItsEffect) {
  // No scene is needed: the image is converted by its own type. It is created alone and marked as
  // read.
  const Entity image = create(db::LegacyImageBlock::kTypeKey);
  markRead(image);
  reg().patch<db::LegacyImage>(image, [](db::LegacyImage& props) {
    props.imageFileURI = "https://x/i.png";
    props.filters.duoToneFilter.enabled = true;
    props.filters.duoToneFilter.externalReference = "old-duotone";
  });
  reg().emplace<db::NeedsLegacyDuoToneAssetLookupTag>(image);
  // A value chosen to be recognised later, when the timeout is expected on the effect and not on
  // the image.
  reg().emplaceOrReplace<assets::LegacyAssetLookupTimeout>(image, assets::LegacyAssetLookupTimeout{42.0});

  runLegacyMigrations(services);

  const auto& effects = reg().get<db::DesignBlockEffectsStack>(image).effects;
  ASSERT_EQ(effects.size(), 1u);
  const Entity duoTone = effects[0];
  EXPECT_EQ(reg().get<db::DuoToneFilter>(duoTone).legacyAssetReference, "old-duotone");
  // The reference, the mark and the timeout have to move together, because the lookup needs all of
  // them on the block it is to fill in. None may stay behind on the image, whose filter props are
  // gone.
  EXPECT_TRUE(reg().allOf<db::NeedsLegacyDuoToneAssetLookupTag>(duoTone));
  EXPECT_DOUBLE_EQ(reg().get<assets::LegacyAssetLookupTimeout>(duoTone).value, 42.0);
  EXPECT_FALSE((reg().anyOf<db::NeedsLegacyDuoToneAssetLookupTag, assets::LegacyAssetLookupTimeout>(image)));
  EXPECT_EQ(reg().get<db::ImageFill>(reg().get<db::Fill>(image).value).imageFileURI, "https://x/i.png");
}

// A legacy image read while colour masking is set up (a mask colour other
// than white) gets a mask colour effect that replaces the masked colour;
// with the white default it gets none.
TEST_F(LegacyMigrationsTest, ColourMaskingOfALegacyImageBecomesAMaskColourEffect) {
  // The effect is made through the type registry during the migration, so its type must be known
  // before the first run.
  types->add("//velmar.qor/effect/mask_color", std::make_unique<db::MaskColorBlock>());
  const types::Color white = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  // The comparison with white takes in the alpha: white at half opacity counts as a mask colour
  // and gets an effect.
  const struct {
    const char* what;
    types::Color mask;
    bool effect;
  } cases[] = {
      {"white: no masking", white, false},
      {"red", types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f), true},
      {"translucent white", types::makeSRGBColor(1.0f, 1.0f, 1.0f, 0.5f), true},
  };
  for (const auto& c : cases) {
    getSingletonComponent<settings::QORSettings>(main->registry).colorMaskingSettings.maskColor = c.mask;
    // The scene is not cleared between cases. Images of earlier cases are graphics by then, so a
    // later run does not convert them again with the new mask colour.
    const Entity image = create(db::LegacyImageBlock::kTypeKey);
    markRead(image);
    reg().patch<db::LegacyImage>(image, [](db::LegacyImage& props) { props.imageFileURI = "https://x/i.png"; });

    runLegacyMigrations(services);

    const auto* stack = reg().tryGet<db::DesignBlockEffectsStack>(image);
    // An image without an effects stack counts the same as one with an empty stack.
    const std::vector<Entity> effects = stack != nullptr ? stack->effects : std::vector<Entity>{};
    ASSERT_EQ(effects.size(), c.effect ? 1u : 0u) << c.what;
    if (!c.effect) continue;
    ASSERT_TRUE(reg().allOf<db::MaskColor>(effects[0])) << c.what;
    const db::MaskColor& props = reg().get<db::MaskColor>(effects[0]);
    EXPECT_EQ(props.maskColor, c.mask) << c.what;
    EXPECT_EQ(props.replaceInsteadMultiply, glm::vec2(1.0f, 0.0f)) << c.what;
    EXPECT_EQ(props.maskMultiplier, white) << c.what;
    EXPECT_EQ(props.notMaskMultiplier, white) << c.what;
    EXPECT_FALSE(reg().allOf<db::DisabledTag>(effects[0])) << c.what;
  }
}

// --- documents: the marks of the readers, on every load path --------------------

TEST_F(LegacyMigrationsTest, OldSceneDocumentIsRewrittenOnceAndItsMarksAreGone) {
  {
    const Entity s = makeScene();
    const Entity page = makePage(s, kInfinity);
    makeChild(page, "//velmar.qor/graphic", kInfinity);
  }
  json document = qor::types::parseJson(saveSceneText());
  // An infinite duration is written as -1.
  bool sawInfinity = false;
  // Looks at the saved text before it is edited, so that the test does not pass on a document that
  // held no infinite duration at all.
  editRecords(document, "block_duration", [&](json& element) { sawInfinity |= element["block_duration"] == -1.0; });
  EXPECT_TRUE(sawInfinity);
  // A scene record of version 9 still has to migrate durations.
  editRecords(document, "has_mode", [](json& record) {
    // An older version is what makes the reader leave the duration mark. Mode 0 keeps this from
    // being read as a video scene, for which the next test writes 1.
    record["version"] = 9;
    record["mode"] = 0;
  });

  const Result<void> loaded = loadSceneText(document.dump());
  ASSERT_TRUE(loaded) << loaded.error().getFullMessage();
  const Entity s = theScene();
  EXPECT_FALSE(reg().allOf<db::NeedsBlockDurationMigrationTag>(s));
  const Entity page = db::DesignBlockUtils::getPagesOfScene(s, *scene).at(0);
  const Entity child = childrenOf(page).at(0);
  // The child gets the 5 seconds that stand in for an infinite page, and the page itself stays
  // infinite.
  EXPECT_DOUBLE_EQ(duration(child), 5.0);
  EXPECT_TRUE(std::isinf(duration(page)));

  // A later load into the same scene does not run the step again.
  reg().replace<db::Duration>(child, db::Duration{kInfinity});
  std::stringstream elements;
  // The child was set back to infinite by hand. If the mark were still on the scene, the
  // migrations that end this load would turn it into 5 again.
  ASSERT_TRUE(serializer->saveElements(services, elements, {create("//velmar.qor/graphic")}));
  ASSERT_TRUE(serializer->loadElements(services, elements.str(), std::nullopt));
  EXPECT_TRUE(std::isinf(duration(child)));
}

TEST_F(LegacyMigrationsTest, OldVideoSceneDocumentLoadsAsOnePage) {
  {
    const Entity s = makeScene();
    makeChild(makePage(s, 3.0), "//velmar.qor/graphic", kInfinity);
    makeChild(makePage(s, 4.0), "//velmar.qor/graphic", kInfinity);
  }
  json document = qor::types::parseJson(saveSceneText());
  editRecords(document, "has_mode", [](json& record) {
    // Version 7 with mode 1 makes the reader mark the scene as a legacy video scene, and step 2
    // then merges the pages during the load.
    record["version"] = 7;
    record["mode"] = 1;
  });

  ASSERT_TRUE(loadSceneText(document.dump()));
  const Entity s = theScene();
  EXPECT_FALSE(reg().allOf<db::IsLegacyVideoSceneTag>(s));
  const std::vector<Entity> pages = db::DesignBlockUtils::getPagesOfScene(s, *scene);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_DOUBLE_EQ(duration(pages[0]), 7.0);
  const std::vector<Entity> children = childrenOf(pages[0]);
  // The background track and the two clips. The second clip starts at 3, where its page began, and
  // lasts the 4 seconds of that page.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_TRUE(reg().allOf<db::PageDurationSourceTag>(children[0]));
  EXPECT_DOUBLE_EQ(offset(children[2]), 3.0);
  EXPECT_DOUBLE_EQ(duration(children[2]), 4.0);
}

// The single-element reader replaces every component of the block, so the
// track is found without a page here; it defines the duration all the same.
TEST_F(LegacyMigrationsTest, OldTrackElementReadAloneDefinesItsPageDuration) {
  const Entity s = makeScene();
  const Entity page = makePage(s, 6.0);
  const Entity track = create("//velmar.qor/track");
  attach(track, page);
  reg().patch<db::CommonDesignBlockProps>(track, [](auto& common) { common.alwaysOnBottom = true; });
  std::stringstream out;
  ASSERT_TRUE(serializer->saveElement(services, track, out));
  json element = qor::types::parseJson(out.str());
  // The track record is found by this member. With version 1 the reader leaves the mark that step
  // 7 uses up.
  editRecords(element, "automaticallyManageBlockOffsets", [](json& record) { record["version"] = 1; });

  std::stringstream in(element.dump());
  ASSERT_TRUE(serializer->loadElement(services, track, in));
  EXPECT_FALSE(reg().allOf<db::NeedsLegacyPageDurationSourceTag>(track));
  EXPECT_TRUE(reg().allOf<db::PageDurationSourceTag>(track));
}

TEST_F(LegacyMigrationsTest, ElementVersionFixesRunForEveryBlockEverRead) {
  // Version 19 did not store render-block connections; version 21 did.
  for (const std::int16_t version : {19, 21}) {
    SCOPED_TRACE(version);
    scene->clear();
    const Entity graphic = create("//velmar.qor/graphic");
    const Entity fill = create("//velmar.qor/fill/image");
    const Entity shape = create("//velmar.qor/shape/rect");
    reg().emplaceOrReplace<db::Fill>(graphic, db::Fill{true, fill});
    reg().emplaceOrReplace<db::DesignBlockShape>(graphic, db::DesignBlockShape{shape});
    // Makes sure that setting Fill and Shape directly has not linked anything yet, since otherwise
    // the check below would prove nothing.
    for (const Entity r : {fill, shape}) ASSERT_TRUE(reg().get<db::RenderBlockConnections>(r).connections.empty());
    markRead(graphic, version);
    runLegacyMigrations(services);
    for (const Entity r : {fill, shape}) {
      // At version 19 the fix has to link fill and shape back to the graphic. At 21 the
      // connections came with the document, so the empty lists are left alone.
      EXPECT_EQ(reg().get<db::RenderBlockConnections>(r).connections.contains(graphic), version == 19);
    }
  }
}

}  // namespace
}  // namespace qor::editor::testing
