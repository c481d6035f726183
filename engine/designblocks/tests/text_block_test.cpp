/*
 * Drives the text block type through its entry points and checks the components it leaves on the
 * entity. A fixture sets up the services and a scene, makes a block entity, and passes it to calls
 * such as update, measure, postLayout, applyScale or deserialize. Tests that change the text call
 * update before they measure, because update writes the resolved text and marks the block for
 * layout. Document tests save a block as JSON, rewrite its version or its keys, load the result
 * into another block of the same registry and compare the two. No layout pass runs here, so tests
 * set frames and remove the layout tag by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>
#include <sstream>
#include <string>

#include <cereal/archives/json.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_font_size_scaling.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/tests/text_block_services.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/types/appearance.h"
#include "engine/types/json_document_parse.h"

namespace qor::designblocks {
namespace text_block_test {

// Blocks made by Fixture::block are set in this font, and the font waiting test also expects it as
// the default font.
const std::string& kDejaVuSans = text::testing::kDejaVu;

// Adds the block type under test to the shared services and makes ready-to-use blocks of it.
struct Fixture : testing::TextBlockServices {
  // The clock goes to the text service alone. A clock that captures a local variable needs that
  // variable to outlive the fixture, so it has to be declared before it.
  explicit Fixture(text::harfbuzz::HarfBuzzTextService::Clock clock = &std::chrono::steady_clock::now)
      : TextBlockServices(std::make_unique<text::testing::FileFontSource>(), std::move(clock)) {}
  // Makes a block the way the type expects to find it: key, text, stroke and scene reference are
  // in place before addComponents runs. The key is what separates a caption from a text block, so
  // it must be there by then. The entity has no frame, size or transform; tests that need these
  // add them.
  ecs::Entity block(const char* key, const std::string& content) {
    const ecs::Entity e = reg().create();
    reg().emplace<DesignBlockType>(e, DesignBlockType{key});
    Text props;
    props.text = content;
    props.fontFileUri = kDejaVuSans;
    // At the scene's 72 dpi this is 20 pixels, which is where the bounds on the height of one line
    // in the measuring test come from.
    props.fontSize = 20;
    reg().emplace<Text>(e, props);
    reg().emplace<types::Stroke>(e);
    // Ties the block to the scene entity that carries the dpi.
    reg().emplace<scene::SceneRef>(e, scene::SceneRef{scene});
    type.addComponents(services.get<entities::SceneEntitiesService>(), e);
    return e;
  }
  // Fixes the width and leaves the height open: NAN goes with the Undefined mode, so the result is
  // the height the lines take when wrapped at that width. Call update first, since a patched text
  // is not measured until it has been resolved.
  float heightAt(ecs::Entity e, float width) {
    return type.measure(services, e, {width, NAN}, layout::MeasureMode::Exactly, layout::MeasureMode::Undefined).y;
  }
  TextBlock type;
};

// Moves a hand-held clock forward and checks that update, with no other call, drops a cached font
// that no text uses.
TEST(TextBlock, UpdatesLetFontsNoTextUsesLeaveTheTextService) {
  // Declared before the fixture because the clock lambda refers to it and is called for as long as
  // the text service lives.
  std::chrono::steady_clock::time_point now{};
  Fixture f([&now] { return now; });
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  // Puts a font into the cache that the block does not use. It is an ASSERT because without a
  // cached font the later count of zero would prove nothing.
  ASSERT_NE(f.textService->getFont(f.services, text::testing::kInter), nullptr);
  DesignBlockContext context;
  f.type.update(f.services, e, context);
  // The count is still 1 at the same instant, so update neither drops a font that was just used
  // nor loads the block's own font into the cache.
  EXPECT_EQ(f.textService->cachedFontCount(), 1u);
  // Only the result after 21 seconds is pinned here, not the exact age at which a font is dropped.
  now += std::chrono::seconds(21);
  f.type.update(f.services, e, context);
  EXPECT_EQ(f.textService->cachedFontCount(), 0u) << "unused for 21 seconds";
}

// The two blocks are built alike except for their key, so any difference found below comes from
// what addComponents does with it.
TEST(TextBlock, CaptionsDifferFromTextBlocksOnlyWhereTheirKeySaysSo) {
  Fixture f;
  const ecs::Entity text = f.block(kTextBlockKey, "a");
  const ecs::Entity caption = f.block(kCaptionBlockKey, "a");
  for (const ecs::Entity e : {text, caption}) {
    EXPECT_EQ(f.reg().get<DesignBlockKind>(e).value, "text");
    // A loading font leaves the text readable: the loading look does not
    // darken it.
    EXPECT_TRUE(f.reg().allOf<DontDarkenBlockWhilePendingTag>(e));
    EXPECT_TRUE(f.reg().allOf<editor::TextEditableTag>(e));
  }
  EXPECT_TRUE(f.reg().allOf<CanMeasureTag>(text));
  EXPECT_FALSE(f.reg().allOf<Caption>(text));
  EXPECT_EQ(f.reg().get<Duration>(text).value, 5.0);
  EXPECT_TRUE(f.reg().get<Text>(text).clipLinesOutsideOfFrame);
  EXPECT_TRUE(f.reg().allOf<Caption>(caption));
  EXPECT_EQ(f.reg().get<Duration>(caption).value, 3.0);
  EXPECT_EQ(f.reg().get<Text>(caption).horizontalAlignment, types::HorizontalTextAlignment::Center);
  EXPECT_FALSE(f.reg().get<Text>(caption).clipLinesOutsideOfFrame);
}

// Covers what a caption shares with its siblings at two levels: its own properties in sync group 1
// and the colour of its fill in group 2.
TEST(TextBlock, CaptionsStayOnTopSnapToNothingAndSyncWithTheirSiblings) {
  Fixture f;
  const ecs::Entity text = f.block(kTextBlockKey, "a");
  const ecs::Entity caption = f.block(kCaptionBlockKey, "a");
  // Gathers the four tags in a fixed order, so that one comparison with an all-true or all-false
  // vector covers them and a failure shows which one is off.
  auto tags = [&](ecs::Entity e) {
    return std::vector<bool>{f.reg().allOf<snapping::DoNotSnapToTag>(e),
                             f.reg().allOf<SyncPositionInteractionWithSiblingsTag>(e),
                             f.reg().allOf<SyncRotationInteractionWithSiblingsTag>(e),
                             f.reg().allOf<SyncSizeInteractionWithSiblingsTag>(e)};
  };
  EXPECT_EQ(tags(caption), std::vector<bool>(4, true));
  EXPECT_EQ(tags(text), std::vector<bool>(4, false));
  EXPECT_TRUE(f.reg().get<CommonDesignBlockProps>(caption).alwaysOnTop);
  // A text block passes if it lacks the component or has the flag off. The allOf test comes first
  // so that get is reached only when the component exists.
  EXPECT_FALSE(f.reg().allOf<CommonDesignBlockProps>(text) && f.reg().get<CommonDesignBlockProps>(text).alwaysOnTop);
  EXPECT_FALSE(f.reg().allOf<SyncedProperties>(text));

  // This reference is last used before withFill puts the same component type on another entity,
  // which might move the stored components.
  const SyncedProperties& sync = f.reg().get<SyncedProperties>(caption);
  EXPECT_TRUE(sync.enabled && sync.sameBlockTypeOnly && sync.sameParentOnly && sync.sameSceneOnly &&
              sync.sameGroupIdOnly);
  EXPECT_EQ(sync.groupId, 1u);
  // The number pins the whole set, while the list below spot-checks keys of different kinds.
  // Adding or removing a synced property means changing this number too.
  EXPECT_EQ(sync.outgoing.size(), 51u);
  // What a caption sends it also accepts, so a change can travel in either direction between
  // siblings.
  EXPECT_EQ(sync.incoming, sync.outgoing);
  for (const char* key : {"caption/fontSize", "caption/typeface", "fill/solid/color", "backgroundColor/paddingTop",
                          "dropShadow/offset/y", "width/mode", "position/y", "rotation", "opacity"}) {
    EXPECT_TRUE(sync.outgoing.contains(key)) << key;
  }
  EXPECT_FALSE(sync.outgoing.contains("caption/text")) << "each caption keeps its own text";

  // The colour fill of a caption shares its colour with every caption fill
  // of the scene; a text block's fill shares nothing.
  auto withFill = [&](ecs::Entity block) {
    // The context only has to supply the callback through which the type asks for new render
    // blocks. The lambda answers with a bare entity that carries the requested key and remembers
    // it in `fill`, so the test can compare it with what the block ends up pointing to.
    DesignBlockContext context;
    ecs::Entity fill = ecs::nullEntity;
    context.generateRenderBlock = [&](const std::string& key, ecs::Entity) {
      fill = f.reg().create();
      f.reg().emplace<DesignBlockType>(fill, DesignBlockType{key});
      return fill;
    };
    f.type.createDefaultRenderBlocks(f.services, block, context);
    EXPECT_EQ(f.reg().get<Fill>(block).value, fill);
    return fill;
  };
  const ecs::Entity captionFill = withFill(caption);
  // An ASSERT, because the next line reads the component.
  ASSERT_TRUE(f.reg().allOf<SyncedProperties>(captionFill));
  const SyncedProperties& fillSync = f.reg().get<SyncedProperties>(captionFill);
  // sameParentOnly is the one flag that differs from the caption's own settings, which is what
  // lets fills match across the scene.
  EXPECT_TRUE(fillSync.enabled && fillSync.sameBlockTypeOnly && !fillSync.sameParentOnly && fillSync.sameSceneOnly &&
              fillSync.sameGroupIdOnly);
  // A different group from the caption's own 1, which keeps the two kinds of sync apart when
  // sameGroupIdOnly is on.
  EXPECT_EQ(fillSync.groupId, 2u);
  EXPECT_EQ(fillSync.outgoing, (std::set<std::string>{"fill/color/value"}));
  EXPECT_EQ(fillSync.incoming, fillSync.outgoing);
  EXPECT_FALSE(f.reg().allOf<SyncedProperties>(withFill(text)));
}

// Builds the expected points with the same helpers for two boxes, the bare frame and the frame
// grown by its padding, and checks which of them the block reports for different backgrounds.
TEST(TextBlock, SnapPointsIncludeTheBackgroundBoxWhenItShowsBeyondTheFrame) {
  Fixture f;
  auto& entities = f.services.get<entities::SceneEntitiesService>();
  const ecs::Entity e = f.block(kTextBlockKey, "a");
  f.reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{0, 0, 0}, {100, 50, 0}});
  glm::mat4 transform(1.0f);
  // Moves the 100 by 50 frame to (20, 30), so the frame alone covers x from 20 to 120 and y from
  // 30 to 80.
  transform[3] = glm::vec4(20, 30, 0, 1);
  std::vector<snapping::SnapPoint> frameOnly;
  DesignBlockUtils::addFrameSnapPoints(
      DesignBlockUtils::transformFrameBounds(transform, f.reg().get<DesignBlockFrame>(e), glm::vec4(0.0f)), frameOnly);
  std::vector<snapping::SnapPoint> box;
  // The padding vector holds 10 for the left and 2 for the bottom, the same values the cases below
  // put on the background; the zeros are the top and right, which stay unpadded.
  DesignBlockUtils::addFrameSnapPoints(
      DesignBlockUtils::transformFrameBounds(transform, f.reg().get<DesignBlockFrame>(e), glm::vec4(10, 0, 0, 2)), box);
  // Only the colour space is set, so the colour carries no alpha of its own choosing; the case
  // using it expects the box to count as visible.
  types::Color cmyk;
  cmyk.colorSpace = types::ColorSpace::CMYK;
  struct Case {
    const char* name;
    bool enabled;
    types::Color color;
    float paddingLeft;
    // Whether the padded box's points are expected after those of the frame.
    bool withBox;
  };
  const Case cases[] = {
      {"disabled", false, types::makeSRGBColor(1, 0, 0, 1), 10, false},
      {"transparent", true, types::makeSRGBColor(1, 0, 0, 0), 10, false},
      {"opaque", true, types::makeSRGBColor(1, 0, 0, 1), 10, true},
      {"CMYK without alpha", true, cmyk, 10, true},
      {"no padding", true, types::makeSRGBColor(1, 0, 0, 1), 0, false},
  };
  // The cases share one entity, so each pass sets the enabled flag, the colour and both paddings
  // anew. A new case that depends on another field has to set that field here as well.
  for (const Case& c : cases) {
    f.reg().patch<types::BackgroundColor>(e, [&](types::BackgroundColor& b) {
      b.enabled = c.enabled;
      b.color = c.color;
      b.paddingLeft = c.paddingLeft;
      b.paddingBottom = c.paddingLeft > 0 ? 2.0f : 1e-8f;  // below epsilon: no padding
    });
    std::vector<snapping::SnapPoint> points;
    f.type.collectSnapPoints(entities, e, transform, points);
    // The vectors are compared in order, so this also fixes that the frame's points come first and
    // the box's points are appended.
    std::vector<snapping::SnapPoint> expected = frameOnly;
    if (c.withBox) expected.insert(expected.end(), box.begin(), box.end());
    EXPECT_EQ(points, expected) << c.name;
  }
}

// The layout tag stands for the request. Since nothing here lays the block out, the test removes
// the tag before a step and looks whether update puts it back.
TEST(TextBlock, UpdateAsksForLayoutOnlyWhenTheTextOrItsPropsChange) {
  Fixture f;
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  DesignBlockContext context;
  f.type.update(f.services, e, context);
  EXPECT_EQ(f.reg().get<ResolvedTextData>(e).text, "Hello");
  EXPECT_TRUE(f.reg().allOf<layout::NeedsLayoutTag>(e));

  // Without this the tag from the first update would still be there and the next check could not
  // tell a new request from the old one.
  f.reg().remove<layout::NeedsLayoutTag>(e);
  f.type.update(f.services, e, context);
  EXPECT_FALSE(f.reg().allOf<layout::NeedsLayoutTag>(e)) << "unchanged text";

  f.reg().patch<Text>(e, [](Text& t) { t.fontSize = 40; });
  f.type.update(f.services, e, context);
  EXPECT_TRUE(f.reg().allOf<layout::NeedsLayoutTag>(e)) << "a new font size";

  f.reg().remove<layout::NeedsLayoutTag>(e);
  f.reg().patch<Text>(e, [](Text& t) { t.text = "Hello again"; });
  f.type.update(f.services, e, context);
  EXPECT_TRUE(f.reg().allOf<layout::NeedsLayoutTag>(e)) << "a new text";
  EXPECT_EQ(f.reg().get<ResolvedTextData>(e).text, "Hello again");

  // New colours (of a run, of the fill) are resolved, but measure the same.
  TextRunProps run;
  // Covers the 11 characters of "Hello again"; the end of a run is exclusive.
  run.runEnd = 11;
  f.reg().patch<Text>(e, [&](Text& t) { t.textRuns = {run}; });
  const ecs::Entity fill = f.reg().create();
  f.reg().emplace<SolidColor>(fill);
  // The colour of the block is reached two ways, through a fill entity and through its own
  // FillColor. Both are set up and resolved once before the recolouring starts, so the loop sees
  // only the colour change.
  f.reg().emplaceOrReplace<Fill>(e, Fill{true, fill});
  f.reg().emplaceOrReplace<types::FillColor>(e, types::FillColor{types::makeSRGBColor(0, 0, 1, 1), true});
  f.type.update(f.services, e, context);
  const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
  // The two recolourings run one after the other on the same block, first that of the run, then
  // that of the block's fill colour.
  for (const auto& recolour : std::vector<std::function<void()>>{
           [&] { f.reg().patch<Text>(e, [&](Text& t) { t.textRuns[0].color = red; }); },
           [&] { f.reg().replace<types::FillColor>(e, types::FillColor{red, true}); }}) {
    f.reg().remove<layout::NeedsLayoutTag>(e);
    // A copy, because update rewrites the component that the comparison below reads.
    const ResolvedTextData before = f.reg().get<ResolvedTextData>(e);
    recolour();
    f.type.update(f.services, e, context);
    // Shows that the new colour did reach the resolved data. Without this check, the missing
    // layout tag could also mean that update had overlooked the change.
    EXPECT_NE(f.reg().get<ResolvedTextData>(e), before);
    EXPECT_FALSE(f.reg().allOf<layout::NeedsLayoutTag>(e)) << "a new colour";
  }
  f.reg().remove<layout::NeedsLayoutTag>(e);
  // The same run as before, but now with a property that alters the measurements, so layout has to
  // be asked for again.
  f.reg().patch<Text>(e, [&](Text& t) { t.textRuns[0].fontSize = 30.0f; });
  f.type.update(f.services, e, context);
  EXPECT_TRUE(f.reg().allOf<layout::NeedsLayoutTag>(e)) << "a run's font size";
}

// Uses the height of a single line as the unit for the other checks, so only the first bounds
// depend on the metrics of the font.
TEST(TextBlock, MeasuredHeightFollowsTheLinesAtTheGivenWidth) {
  Fixture f;
  const ecs::Entity e = f.block(kTextBlockKey, "one");
  DesignBlockContext context;
  f.type.update(f.services, e, context);
  const float oneLine = f.heightAt(e, 300);
  // Loose bounds around a 20 pixel font; they catch a wrong unit or dpi without fixing the exact
  // line height.
  EXPECT_GT(oneLine, 15.0f);
  EXPECT_LT(oneLine, 40.0f);

  f.reg().patch<Text>(e, [](Text& t) { t.text = "one\ntwo\nthree"; });
  f.type.update(f.services, e, context);
  // At 300 pixels none of the three words wraps, so the extra lines come from the line breaks. The
  // tolerance leaves room for rounding across three lines.
  EXPECT_NEAR(f.heightAt(e, 300), 3 * oneLine, 1.0f) << "explicit line breaks";

  f.reg().patch<Text>(e, [](Text& t) { t.text = "one two three four five six"; });
  f.type.update(f.services, e, context);
  // The same text is measured at two widths without another update in between, as the width is an
  // argument of the measurement and not part of the resolved text.
  EXPECT_NEAR(f.heightAt(e, 1000), oneLine, 0.5f);
  EXPECT_GT(f.heightAt(e, 60), 3 * oneLine) << "a narrow frame wraps the words";

  // An undefined width keeps one line and reports the text's own width.
  const glm::vec2 natural =
      f.type.measure(f.services, e, {NAN, NAN}, layout::MeasureMode::Undefined, layout::MeasureMode::Undefined);
  EXPECT_NEAR(natural.y, oneLine, 0.5f);
  EXPECT_GT(natural.x, 200.0f);
}

// Walks through three states of font loading: neither the block's font nor the default one is
// there, only the default one is, and then both are. The uri the block waits on tells which state
// it is in.
TEST(TextBlock, LayoutWaitsForTheDefaultFontWhenTheBlocksFontsAreNotLoaded) {
  Fixture f;
  const std::string bold = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  auto& fonts = f.services.get<text::FontSource>();
  // The cast holds because Fixture always hands a FileFontSource to the services; the services
  // struct on its own accepts other sources.
  auto* files = static_cast<text::testing::FileFontSource*>(&fonts);
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  // Gives the block a font that differs from the default, so the two can be withheld separately.
  f.reg().get<Text>(e).fontFileUri = bold;
  f.reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{0, 0, 0}, {200, 50, 0}});
  DesignBlockContext context;
  f.type.update(f.services, e, context);
  // Returns a marker that cannot be mistaken for a font uri when the block is not pending. A
  // pending block is expected to name its resource too, so the second component is read without a
  // check.
  auto waitingOn = [&]() -> std::string {
    if (!f.reg().allOf<PendingState>(e)) return "<not pending>";
    return f.reg().get<WaitingOnResource>(e).uri;
  };

  // Fonts listed here count as still loading; the test moves from state to state by editing this
  // list.
  files->pending = {bold, kDejaVuSans};
  f.type.postLayout(f.services, e);
  EXPECT_EQ(waitingOn(), kDejaVuSans) << "the default font is waited for, nothing is laid out";

  // With the default font there the text is laid out in it while its own
  // font loads.
  files->pending = {bold};
  f.type.postLayout(f.services, e);
  // Still pending, but now on the block's own font: having laid the text out in the default font
  // does not end the wait.
  EXPECT_EQ(waitingOn(), bold);

  files->pending.clear();
  // With no font left to wait for, update and layout both run again, and after them the pending
  // state must be gone.
  f.type.update(f.services, e, context);
  f.type.postLayout(f.services, e);
  EXPECT_EQ(waitingOn(), "<not pending>");
}

// Compares two ways of scaling by 2. applyScale scales font sizes, background lengths and the
// clamped width; applyUniformScale scales the background lengths and leaves the other two as they
// were. Both drop the automatic layout tag.
TEST(TextBlock, ScalingScalesFontSizesOnlyWhenTheBlockIsStretched) {
  Fixture f;
  DesignBlocksRegistry types;
  auto& entities = f.services.get<entities::SceneEntitiesService>();
  // Makes a fresh block for each call, because scaling changes the block in place. The values
  // differ from one another, so a mixed-up field shows in the result.
  auto scaledBlock = [&](bool uniform, float factor) {
    const ecs::Entity e = f.block(kTextBlockKey, "Hello");
    f.reg().patch<Text>(e, [](Text& t) {
      t.fontSize = 10;
      t.maxAutomaticFontSize = 12;  // the minimum stays unset (-1)
      TextRunProps sized;
      sized.fontSize = 30;
      // A run without a font size of its own, to check that scaling does not give it one.
      TextRunProps plain;
      t.textRuns = {sized, plain};
    });
    f.reg().patch<types::BackgroundColor>(e, [](types::BackgroundColor& b) {
      b.cornerRadius = 4;
      b.paddingLeft = 1;
      b.paddingTop = 2;
      b.paddingRight = 3;
      b.paddingBottom = 5;
    });
    // Put on by hand so that the test can see whether scaling removes it.
    f.reg().emplace<WasAutoLayoutedTag>(e);
    f.reg().emplace<TextClampedMaxWidth>(e, TextClampedMaxWidth{200, true});
    if (uniform) {
      f.type.applyUniformScale(types, entities, e, factor);
    } else {
      f.type.applyScale(types, entities, e, factor);
    }
    return e;
  };
  auto lengths = [&](ecs::Entity e) {
    const auto& b = f.reg().get<types::BackgroundColor>(e);
    return std::vector<float>{b.cornerRadius, b.paddingLeft, b.paddingTop, b.paddingRight, b.paddingBottom};
  };

  const ecs::Entity stretched = scaledBlock(false, 2);
  // Read through before the next scaledBlock call adds another Text to the registry, after which
  // this reference is no longer used.
  const Text& text = f.reg().get<Text>(stretched);
  EXPECT_EQ(text.fontSize, 20);
  EXPECT_EQ(text.maxAutomaticFontSize, 24);
  // The value -1 means unset and must stay as it is; multiplied like a size it would become -2.
  EXPECT_EQ(text.minAutomaticFontSize, -1);
  EXPECT_EQ(text.textRuns[0].fontSize, 60.0f);
  EXPECT_FALSE(text.textRuns[1].fontSize.has_value()) << "a run without a size keeps none";
  // The lengths 4, 1, 2, 3 and 5 doubled.
  EXPECT_EQ(lengths(stretched), (std::vector<float>{8, 2, 4, 6, 10}));
  EXPECT_FALSE(f.reg().allOf<WasAutoLayoutedTag>(stretched));
  // 200 times 2, since the clamp is a width in the block's own units and grows with the stretched
  // text.
  EXPECT_EQ(f.reg().get<TextClampedMaxWidth>(stretched).width, 400);

  const ecs::Entity uniform = scaledBlock(true, 2);
  EXPECT_EQ(f.reg().get<Text>(uniform).fontSize, 10) << "a change of units keeps sizes in points";
  EXPECT_EQ(f.reg().get<Text>(uniform).textRuns[0].fontSize, 30.0f);
  EXPECT_EQ(lengths(uniform), (std::vector<float>{8, 2, 4, 6, 10}));
  EXPECT_FALSE(f.reg().allOf<WasAutoLayoutedTag>(uniform));
  // Here the clamp stays at 200, like the font sizes and unlike the background lengths.
  EXPECT_EQ(f.reg().get<TextClampedMaxWidth>(uniform).width, 200);

  // A factor that is zero, negative, infinite or not a number must leave the block as it was,
  // including the automatic layout tag that a successful scale removes. Both ways of scaling are
  // tried with these factors.
  for (const bool uniformScale : {false, true}) {
    for (const float unusable : {0.0f, -1.0f, NAN, INFINITY}) {
      const ecs::Entity unchanged = scaledBlock(uniformScale, unusable);
      EXPECT_EQ(f.reg().get<Text>(unchanged).fontSize, 10) << unusable;
      EXPECT_EQ(lengths(unchanged), (std::vector<float>{4, 1, 2, 3, 5})) << unusable;
      EXPECT_TRUE(f.reg().allOf<WasAutoLayoutedTag>(unchanged)) << unusable;
    }
  }
}

// Calls the font scaling directly, without the check on the factor that applyScale makes. A factor
// of 0 would bring sizes to 0, so they are held at kMinimumScaledFontSize instead.
TEST(TextBlock, FontSizeScalingKeepsSizesAboveZero) {
  Fixture f;
  auto& entities = f.services.get<entities::SceneEntitiesService>();
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  f.reg().patch<Text>(e, [](Text& t) {
    // Zero counts as a set size, unlike -1. It is therefore raised to the minimum below, while the
    // maximum, left at -1, stays unset.
    t.minAutomaticFontSize = 0;
    TextRunProps sized;
    sized.fontSize = 8;
    t.textRuns = {sized};
  });
  scaleTextFontSize(entities, e, 0.0f);
  const Text& text = f.reg().get<Text>(e);
  EXPECT_EQ(text.fontSize, kMinimumScaledFontSize);
  EXPECT_EQ(text.minAutomaticFontSize, kMinimumScaledFontSize);
  EXPECT_EQ(text.maxAutomaticFontSize, -1);
  EXPECT_EQ(text.textRuns[0].fontSize, kMinimumScaledFontSize);
  // A block without text is left alone.
  const ecs::Entity other = f.reg().create();
  scaleTextFontSize(entities, other, 2.0f);
  EXPECT_FALSE(f.reg().allOf<Text>(other));
}

// Returns the block as a JSON document, in the form that load below reads back.
std::string save(Fixture& f, ecs::Entity e) {
  std::ostringstream out;
  {
    // The archive has a scope of its own because cereal writes the closing brace of the document
    // in the archive's destructor. Reading the stream before that would give truncated JSON.
    cereal::JSONOutputArchive archive(out);
    f.type.serialize(f.services, archive, e);
  }
  return out.str();
}

// Loads into an existing block and lets exceptions through, so that tests can expect a failed load
// and then look at what the block still holds.
void load(Fixture& f, ecs::Entity e, const std::string& json) {
  std::istringstream in(json);
  cereal::JSONInputArchive archive(in);
  f.type.deserialize(f.services, archive, e);
}

// Sets a spread of values, saves them and loads them into a second block. Component comparisons
// show which part was lost, and the final comparison of the two documents covers saved fields that
// have no check of their own.
TEST(TextBlock, DocumentsKeepTheTextItsRunsAndColours) {
  Fixture f;
  const ecs::Entity e = f.block(kTextBlockKey, "Hello world");
  f.reg().patch<Text>(e, [](Text& t) {
    TextRunProps run;
    // From 6 up to but not including 11 in "Hello world", which is the word "world".
    run.runStart = 6;
    run.runEnd = 11;
    run.fontSize = 30;
    run.color = types::makeSRGBColor(1, 0, 0, 1);
    t.textRuns = {run};
    TextParagraphProps paragraph;
    paragraph.listStyle = text::ListStyle::Ordered;
    paragraph.indentLevel = 2;
    paragraph.lineHeight = 1.5f;
    t.paragraphOverrides = {paragraph};
    t.horizontalAlignment = types::HorizontalTextAlignment::Right;
    t.baselinePath = "M0 0L10 0";
  });
  // FillColor and BackgroundColor can be changed in place because addComponents has already put
  // them on the block.
  f.reg().get<types::FillColor>(e).value = types::makeSRGBColor(0, 0, 1, 1);
  f.reg().get<types::BackgroundColor>(e).paddingLeft = 4;
  f.reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{1, 2, 0}, {300, 40, 0}});
  const std::string json = save(f, e);

  // Starts with an empty text and no frame, so neither can match the original unless the load
  // brought it over.
  const ecs::Entity copy = f.block(kTextBlockKey, "");
  load(f, copy, json);
  EXPECT_EQ(f.reg().get<Text>(copy), f.reg().get<Text>(e));
  EXPECT_EQ(f.reg().get<types::FillColor>(copy), f.reg().get<types::FillColor>(e));
  EXPECT_EQ(f.reg().get<types::BackgroundColor>(copy), f.reg().get<types::BackgroundColor>(e));
  EXPECT_EQ(f.reg().get<DesignBlockFrame>(copy), f.reg().get<DesignBlockFrame>(e));
  // The version is kept on the entity as a bare std::int16_t component. Another use of that plain
  // type as a component would share the same slot.
  EXPECT_EQ(f.reg().get<std::int16_t>(copy), kTextBlockDocumentVersion);
  EXPECT_EQ(save(f, copy), json);
}

// The first half loads values that are out of range and checks how they are corrected; the second
// half checks that a failed load leaves the previous text props in place.
TEST(TextBlock, LoadedValuesAreCheckedAndBadDocumentsChangeNothing) {
  Fixture f;
  const ecs::Entity e = f.block(kTextBlockKey, "abc");
  f.reg().patch<Text>(e, [](Text& t) {
    // With the three characters of "abc", the run from 3 to 1 is turned round to 1 to 3, and the
    // run from -5 to 1 is cut to 0 to 1. Ordered by their start, the second run then comes first
    // in the loaded list.
    TextRunProps backwards;
    backwards.runStart = 3;
    backwards.runEnd = 1;
    TextRunProps outside;
    outside.runStart = -5;
    outside.runEnd = 1;
    t.textRuns = {backwards, outside};
    t.fontSize = -3;
    TextParagraphProps deep;
    deep.indentLevel = 1000;
    t.paragraphOverrides = {deep};
  });
  const std::string json = save(f, e);
  const ecs::Entity copy = f.block(kTextBlockKey, "");
  load(f, copy, json);
  const Text& loaded = f.reg().get<Text>(copy);
  // The checks below index both runs, so the size is asserted first.
  ASSERT_EQ(loaded.textRuns.size(), 2u);
  EXPECT_EQ(loaded.textRuns[0].runStart, 0);
  EXPECT_EQ(loaded.textRuns[0].runEnd, 1);
  EXPECT_EQ(loaded.textRuns[1].runStart, 1);
  EXPECT_EQ(loaded.textRuns[1].runEnd, 3);
  EXPECT_GT(loaded.fontSize, 0.0f);
  // An indent of 1000 has to come back as 8 or less.
  EXPECT_LE(loaded.paragraphOverrides.at(0).indentLevel, 8);

  // A document without one of the keys fails and leaves the block alone.
  std::string missing = json;
  // The name with its quotes is 12 characters long, and so is its replacement. The document stays
  // valid JSON and only the key is missing. If the key were not found, replace would throw because
  // of the position it was given.
  missing.replace(missing.find("\"useKerning\""), 12, "\"useKernin_\"");
  // A copy, so that it still holds the old values if the failed load has changed the component.
  const Text before = f.reg().get<Text>(copy);
  EXPECT_ANY_THROW(load(f, copy, missing));
  EXPECT_EQ(f.reg().get<Text>(copy), before);
}

// A saved text block rewritten as an older version: `version` set, the
// keys that version reads added.
std::string olderDocument(const std::string& current, int version, const nlohmann::json& extra) {
  nlohmann::json document = qor::types::parseJson(current);
  // Keys that are newer than the given version stay in the document, so loading it also shows that
  // the older version ignores them. recordOfVersion below leaves them out instead.
  document["version"] = version;
  for (const auto& [key, value] : extra.items()) document[key] = value;
  return document.dump();
}

// Loads one saved document under a series of version numbers and looks at the values on either
// side of a change in the format. Where a version lacks a key, the default must win even though
// the document still contains the newer value.
TEST(TextBlock, OlderDocumentVersionsLoadWithTheirDefaults) {
  Fixture f;
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  // The values are picked to differ from what older versions fall back to, for example a paragraph
  // spacing of 3 against 0 and kerning off against on. A check can then tell a value that was read
  // from one that was defaulted.
  f.reg().patch<Text>(e, [](Text& t) {
    t.fontFileUri = "file:///fonts/velmar_font_kumar_one_outline.ttf";
    t.paragraphSpacing = 3;
    t.automaticFontSizeEnabled = true;
    t.useKerning = false;
    t.baselinePath = "M0 0L1 0";
    t.horizontalAlignment = types::HorizontalTextAlignment::Right;
    t.clipLinesOutsideOfFrame = true;
  });
  f.reg().patch<types::FillColor>(e, [](auto& c) { c.enabled = false; });
  f.reg().patch<types::Opacity>(e, [](auto& o) { o.value = 0.5f; });
  const std::string json = save(f, e);
  // A new block for each version keeps one load from colouring the next. Keys that only old
  // versions read and that a current save does not write are passed as `extra`.
  auto loaded = [&](int version, const nlohmann::json& extra = nlohmann::json::object()) {
    const ecs::Entity copy = f.block(kTextBlockKey, "");
    load(f, copy, olderDocument(json, version, extra));
    return copy;
  };

  // Version 27 is the current form; 26 drops the text path, 25 the kerning
  // switches.
  EXPECT_TRUE(f.reg().get<Text>(loaded(27)).baselinePath.has_value());
  EXPECT_FALSE(f.reg().get<Text>(loaded(26)).baselinePath.has_value());
  EXPECT_TRUE(f.reg().get<Text>(loaded(25)).useKerning);
  // Before 23 the alignment comes from "alignment" (written as 1, right).
  EXPECT_EQ(f.reg().get<Text>(loaded(22)).horizontalAlignment, types::HorizontalTextAlignment::Right);
  // Before 20 fonts may be legacy references, looked up later.
  const ecs::Entity v20 = loaded(20);
  EXPECT_FALSE(f.reg().allOf<NeedsLegacyFontAssetLookupTag>(v20));
  const ecs::Entity v19 = loaded(19);
  EXPECT_TRUE(f.reg().allOf<NeedsLegacyFontAssetLookupTag>(v19));  // its font file is set
  EXPECT_TRUE(f.reg().allOf<assets::LegacyAssetLookupTimeout>(v19));
  EXPECT_EQ(f.reg().get<Text>(v19).paragraphSpacing, 3.0f);
  // The document still says 3, but version 18 does not know the key and gives 0.
  EXPECT_EQ(f.reg().get<Text>(loaded(18)).paragraphSpacing, 0.0f);
  EXPECT_FALSE(f.reg().get<Text>(loaded(17)).automaticFontSizeEnabled);
  EXPECT_FALSE(f.reg().get<Text>(loaded(16)).clipLinesOutsideOfFrame);
  // The outline font's file name is corrected before 15.
  EXPECT_TRUE(f.reg().get<Text>(loaded(15)).fontFileUri.ends_with(".ttf"));
  // Version 14 turns the .ttf name into the .otf one; version 15, checked just before, takes the
  // name as it is written.
  EXPECT_TRUE(f.reg().get<Text>(loaded(14)).fontFileUri.ends_with("velmar_font_kumar_one_outline.otf"));
  // Opacity from 13; before, fully opaque.
  EXPECT_EQ(f.reg().get<types::Opacity>(loaded(13)).value, 0.5f);
  EXPECT_EQ(f.reg().get<types::Opacity>(loaded(12)).value, 1.0f);
  // Version 11: the "font" key is the legacy reference.
  const ecs::Entity v11 = loaded(11, {{"font", "//velmar.dravik.fonts/archivo_bold"}});
  EXPECT_EQ(f.reg().get<Text>(v11).externalReference, "//velmar.dravik.fonts/archivo_bold");
  EXPECT_TRUE(f.reg().get<Text>(v11).clipLinesOutsideOfFrame);  // from "hideLinesOutsideOfFrame"
  EXPECT_TRUE(f.reg().allOf<NeedsLegacyFontAssetLookupTag>(v11));
  // Version 8: mirroring flags, export flags, colours always enabled.
  const ecs::Entity v8 = loaded(8, {{"font", ""}, {"flipX", true}, {"flipY", false}, {"exportable", false},
                                    {"alwaysOnTop", true}});
  EXPECT_EQ(f.reg().get<editor::NeedsLegacyFlip>(v8), (editor::NeedsLegacyFlip{true, false}));
  EXPECT_FALSE(f.reg().get<CommonDesignBlockProps>(v8).exportable);
  EXPECT_TRUE(f.reg().get<CommonDesignBlockProps>(v8).alwaysOnTop);
  // The document says the colour is disabled, but the key for that is read only from version 9 on,
  // so at 8 the colour counts as enabled.
  EXPECT_TRUE(f.reg().get<types::FillColor>(v8).enabled);
  // Version 2: no vertical alignment yet (top).
  EXPECT_EQ(f.reg().get<Text>(loaded(2, {{"font", ""}, {"flipX", false}, {"flipY", false}})).verticalAlignment,
            types::VerticalTextAlignment::Top);
  // A key that version needs and the document lacks fails the load.
  const ecs::Entity untouched = f.block(kTextBlockKey, "kept");
  // Version 11 still needs the "font" key, which a current save does not write and which is
  // deliberately not added here.
  EXPECT_ANY_THROW(load(f, untouched, olderDocument(json, 11, nlohmann::json::object())));
  EXPECT_EQ(f.reg().get<Text>(untouched).text, "kept");
}

// Runs have a version number of their own. The block stays at the current version while its single
// run is turned into one of version 1.
TEST(TextBlock, RunsOfVersionOneCarryLegacyFontReferences) {
  Fixture f;
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  f.reg().patch<Text>(e, [](Text& t) {
    TextRunProps run;
    run.runEnd = 5;
    // The key stays in the record after the version is lowered, so a loaded value of Normal shows
    // that version 1 does not read it.
    run.textCase = text::TextCase::Uppercase;
    t.textRuns = {run};
  });
  nlohmann::json document = qor::types::parseJson(save(f, e));
  auto& run = document["textRuns"][0];
  run["version"] = 1;
  // This is how cereal writes a std::optional that holds a value. In version 1 that value is a
  // legacy reference and not a font file.
  run["font"] = {{"nullopt", false}, {"data", "x"}};
  const ecs::Entity copy = f.block(kTextBlockKey, "");
  load(f, copy, document.dump());
  const TextRunProps& loaded = f.reg().get<Text>(copy).textRuns.at(0);
  EXPECT_EQ(loaded.externalReference, "x");
  // The reference has moved to externalReference, and the font is left set but empty, which is not
  // the same as unset.
  EXPECT_EQ(loaded.font, std::optional<std::string>(""));
  EXPECT_EQ(loaded.textCase, text::TextCase::Normal);  // not in version 1
  EXPECT_TRUE(f.reg().allOf<NeedsLegacyFontAssetLookupTag>(copy) == false);  // the block is version 27
}


// The keys of each record by the versions that hold them, [since, until].
struct KeySpan {
  // Both bounds are inclusive: "font" from 1 to 11 and "fontFileUri" from 12 on means that version
  // 11 has the first and version 12 the second.
  const char* key;
  int since;
  int until;
};
// Marks a key that is still in use. It works as an open end as long as real version numbers stay
// below it.
constexpr int kAll = 1000;
// A key added to the format needs a row here with the version that brings it, and a retired key
// needs its last version. Documents are built from these rows alone, so a required key without a
// row makes the load fail in the tests.
const KeySpan kTextBlockKeys[] = {
    {"version", 1, kAll}, {"text", 1, kAll}, {"font", 1, 11}, {"fontFileUri", 12, kAll},
    {"externalReference", 12, 19}, {"typeface", 20, kAll}, {"opacity", 13, kAll}, {"fontSize", 1, kAll},
    {"color", 1, kAll}, {"colorEnabled", 9, kAll}, {"backgroundColor", 1, kAll},
    {"backgroundColorEnabled", 9, kAll}, {"backgroundColorPaddingLeft", 21, kAll},
    {"backgroundColorPaddingTop", 21, kAll}, {"backgroundColorPaddingRight", 21, kAll},
    {"backgroundColorPaddingBottom", 21, kAll}, {"backgroundColorCornerRadius", 21, kAll},
    {"alignment", 1, 22}, {"horizontalAlignment", 23, kAll}, {"verticalAlignment", 3, kAll},
    {"lineHeight", 1, kAll}, {"letterSpacing", 1, kAll}, {"paragraphSpacing", 19, kAll}, {"flipX", 1, 9},
    {"flipY", 1, 9}, {"textRuns", 6, kAll}, {"hideLinesOutsideOfFrame", 8, 12},
    {"clipLinesOutsideOfFrame", 17, kAll}, {"automaticFontSizeEnabled", 18, kAll},
    {"minAutomaticFontSize", 18, kAll}, {"maxAutomaticFontSize", 18, kAll}, {"useLigatures", 24, kAll},
    {"useKerning", 26, kAll}, {"useContextualLigatures", 26, kAll}, {"useDiscretionaryLigatures", 26, kAll},
    {"paragraphOverrides", 25, kAll}, {"has_caption", 22, kAll}, {"exportable", 4, 8}, {"alwaysOnTop", 5, 8},
    {"hasLayoutReferenceFrame", 11, kAll}, {"layoutReferenceOrigin", 11, kAll},
    {"layoutReferenceDimensions", 11, kAll}, {"stroke", 14, kAll}, {"baselinePathSet", 27, kAll},
    {"baselinePath", 27, kAll}, {"baselinePathOffset", 27, kAll}, {"baselinePathFlipped", 27, kAll},
    {"baselinePathExternalRef", 27, kAll},
};
// These versions count the run record, not the block that contains it; they go from 1 to 6.
const KeySpan kRunKeys[] = {
    {"version", 1, kAll}, {"color", 1, kAll}, {"font", 1, kAll}, {"typeface", 4, kAll},
    {"externalReference", 2, kAll}, {"fontSize", 1, kAll}, {"textCase", 3, kAll},
    {"textDecorationLine", 5, kAll}, {"textDecorationStyle", 5, kAll}, {"textDecorationUnderlineColor", 5, kAll},
    {"textDecorationThickness", 5, kAll}, {"textDecorationSkipInk", 5, kAll},
    {"textDecorationUnderlineOffset", 5, kAll}, {"kerning", 6, kAll}, {"runStart", 1, kAll}, {"runEnd", 1, kAll},
};
// Paragraph records count their versions separately too, from 1 to 3.
const KeySpan kParagraphKeys[] = {{"version", 1, kAll}, {"paragraphIndex", 1, kAll}, {"listStyle", 1, kAll},
                                  {"indentLevel", 1, kAll}, {"horizontalAlignment", 2, kAll},
                                  {"lineHeight", 3, kAll}};

// The record of `version` made from `full` (a current record together with
// the values of keys only old versions had): exactly the keys it holds.
template <std::size_t N>
nlohmann::json recordOfVersion(const nlohmann::json& full, const KeySpan (&keys)[N], int version) {
  nlohmann::json record = nlohmann::json::object();
  // at() throws when `full` lacks a key from the table, so a missing value shows up as an error
  // and not as a record that is quietly too short.
  for (const KeySpan& span : keys) {
    if (version >= span.since && version <= span.until) record[span.key] = full.at(span.key);
  }
  // Written after the loop, because the loop has copied the newest version number from `full`.
  record["version"] = version;
  return record;
}

// A text block document, with one run and one paragraph record, every
// record at its newest version, and the values of the retired keys.
struct DocumentForms {
  // Blocks made by `loaded` live in this registry, so the entities it returns can be read for as
  // long as this object exists.
  Fixture f;
  nlohmann::json block;
  nlohmann::json run;
  nlohmann::json paragraph;
  // Saves a styled block and adds the retired keys to the JSON by hand. The values are chosen to
  // differ from the defaults that older versions give.
  DocumentForms() {
    const ecs::Entity e = f.block(kTextBlockKey, "Hello");
    f.reg().patch<Text>(e, [](Text& t) {
      t.typeface = "Face";
      t.verticalAlignment = types::VerticalTextAlignment::Bottom;
      t.horizontalAlignment = types::HorizontalTextAlignment::Right;
      t.useLigatures = false;
      TextRunProps styled;
      styled.runEnd = 5;
      styled.font = "file:///run.ttf";
      styled.typeface = "RunFace";
      styled.externalReference = "//velmar.dravik.fonts/x";
      styled.textCase = text::TextCase::Uppercase;
      styled.textDecorationLine = 1;
      styled.textDecorationStyle = 2;
      styled.textDecorationThickness = 3.0f;
      styled.textDecorationSkipInk = false;
      styled.kerning = 0.25f;
      t.textRuns = {styled};
      TextParagraphProps list;
      list.listStyle = text::ListStyle::Ordered;
      list.indentLevel = 2;
      list.horizontalAlignment = types::HorizontalTextAlignment::Center;
      list.lineHeight = 2.0f;
      t.paragraphOverrides = {list};
    });
    f.reg().patch<types::FillColor>(e, [](auto& c) { c.enabled = false; });
    f.reg().patch<types::BackgroundColor>(e, [](auto& b) { b.paddingLeft = 4; });
    block = qor::types::parseJson(save(f, e));
    // From here on come keys that only old versions read. Current versions never see them, since
    // recordOfVersion copies only the keys a version holds.
    block["font"] = "//velmar.dravik.fonts/archivo_bold";
    block["flipX"] = true;
    block["flipY"] = false;
    block["exportable"] = false;
    block["alwaysOnTop"] = true;
    block["hideLinesOutsideOfFrame"] = true;
    // Taken out of their lists so that each record can be cut down to a version of its own,
    // independently of the block.
    run = block["textRuns"][0];
    paragraph = block["paragraphOverrides"][0];
  }
  // The text block of `version`, holding the run and paragraph records of
  // their newest versions where it has lists.
  nlohmann::json blockOfVersion(int version, int runVersion = 6, int paragraphVersion = 3) const {
    nlohmann::json document = recordOfVersion(block, kTextBlockKeys, version);
    // Runs begin with block version 6 and paragraph records with 25, so an older document has no
    // list to fill. The braces make a list of one record.
    if (document.contains("textRuns")) document["textRuns"] = {recordOfVersion(run, kRunKeys, runVersion)};
    if (document.contains("paragraphOverrides")) {
      document["paragraphOverrides"] = {recordOfVersion(paragraph, kParagraphKeys, paragraphVersion)};
    }
    return document;
  }
  // A fresh block that already has a run and a paragraph record of its own,
  // loaded from the document.
  ecs::Entity loaded(const nlohmann::json& document) {
    const ecs::Entity e = f.block(kTextBlockKey, "Hello");
    f.reg().patch<Text>(e, [](Text& t) {
      // Kerning 9 and indent 7 mark the block's own records. The document has 0.25 and 2 in those
      // places, so a test can tell whether the lists were read or left alone.
      TextRunProps own;
      own.runEnd = 2;
      own.kerning = 9.0f;
      t.textRuns = {own};
      TextParagraphProps mine;
      mine.indentLevel = 7;
      t.paragraphOverrides = {mine};
    });
    load(f, e, document.dump());
    return e;
  }
};

// Each version loads from exactly the keys it had, and needs every one.
TEST(TextBlock, EveryDocumentVersionReadsExactlyItsOwnKeys) {
  // For each version the complete document must load, and the same document without any one of its
  // keys must fail. Together these show that the tables above match what the loader asks for.
  DocumentForms forms;
  // Starts at 2 for the block; the run and paragraph loops below start at 1.
  for (int version = 2; version <= kTextBlockDocumentVersion; ++version) {
    SCOPED_TRACE(version);
    const nlohmann::json document = forms.blockOfVersion(version);
    EXPECT_NO_THROW(forms.loaded(document));
    for (const auto& [key, value] : document.items()) {
      // The version is left in place because it decides which keys are read in the first place.
      if (key == "version") continue;
      // A new copy for each key, so that exactly one is missing at a time.
      nlohmann::json lacking = document;
      lacking.erase(key);
      EXPECT_ANY_THROW(forms.loaded(lacking)) << "without " << key;
    }
  }
  for (int version = 1; version <= 6; ++version) {
    SCOPED_TRACE("run version " + std::to_string(version));
    // The block stays at its newest version here, so a failure can be put down to the run record.
    const nlohmann::json document = forms.blockOfVersion(kTextBlockDocumentVersion, version);
    EXPECT_NO_THROW(forms.loaded(document));
    for (const auto& [key, value] : document["textRuns"][0].items()) {
      if (key == "version") continue;
      nlohmann::json lacking = document;
      lacking["textRuns"][0].erase(key);
      EXPECT_ANY_THROW(forms.loaded(lacking)) << "without " << key;
    }
  }
  for (int version = 1; version <= 3; ++version) {
    SCOPED_TRACE("paragraph version " + std::to_string(version));
    // Likewise with the run held at its newest version 6 and only the paragraph record changing.
    const nlohmann::json document = forms.blockOfVersion(kTextBlockDocumentVersion, 6, version);
    EXPECT_NO_THROW(forms.loaded(document));
    for (const auto& [key, value] : document["paragraphOverrides"][0].items()) {
      if (key == "version") continue;
      nlohmann::json lacking = document;
      lacking["paragraphOverrides"][0].erase(key);
      EXPECT_ANY_THROW(forms.loaded(lacking)) << "without " << key;
    }
  }
}

// Looks at neighbouring versions on either side of a format change. Unlike the test with
// olderDocument, these documents hold only the keys of their version, so a fallback cannot come
// from a newer key left in the document.
TEST(TextBlock, OldDocumentVersionsGiveTheDefaultsOfWhatTheyLacked) {
  DocumentForms forms;
  auto& reg = forms.f.reg();
  // Each call loads into a new block, so a value seen at one version cannot be left over from
  // another.
  auto at = [&](int version) { return forms.loaded(forms.blockOfVersion(version)); };
  // 24 has the ligature switch, 23 not.
  EXPECT_FALSE(reg.get<Text>(at(24)).useLigatures);
  EXPECT_TRUE(reg.get<Text>(at(23)).useLigatures);
  // 21 has the background's paddings; before, the block keeps its own.
  EXPECT_EQ(reg.get<types::BackgroundColor>(at(21)).paddingLeft, 4.0f);
  // The document of version 20 has no paddings, so the 0 of the freshly made block remains and the
  // 4 never arrives.
  EXPECT_EQ(reg.get<types::BackgroundColor>(at(20)).paddingLeft, 0.0f);
  // 9 reads the enabled flags and still the mirroring, 10 no mirroring; the
  // export flags end with 8.
  const ecs::Entity v9 = at(9);
  EXPECT_FALSE(reg.get<types::FillColor>(v9).enabled);
  EXPECT_EQ(reg.get<editor::NeedsLegacyFlip>(v9), (editor::NeedsLegacyFlip{true, false}));
  // The component may be absent here, which is as good as having the default; what must not happen
  // is that exportable is off.
  const auto* common = reg.tryGet<CommonDesignBlockProps>(v9);
  EXPECT_TRUE(common == nullptr || common->exportable);
  const ecs::Entity v10 = at(10);
  EXPECT_FALSE(reg.allOf<editor::NeedsLegacyFlip>(v10));
  EXPECT_FALSE(reg.get<types::FillColor>(v10).enabled);
  // The flag came with version 9, so at 8 the colour is on although the form it is built from has
  // it off.
  EXPECT_TRUE(reg.get<types::FillColor>(at(8)).enabled);
  // 6 brings the runs; before, the block's own runs stay.
  ASSERT_EQ(reg.get<Text>(at(6)).textRuns.size(), 1u);
  EXPECT_EQ(reg.get<Text>(at(6)).textRuns[0].kerning, 0.25f);
  // The 9 is the kerning of the block's own run, which `loaded` gave it before reading the
  // document.
  EXPECT_EQ(reg.get<Text>(at(5)).textRuns.at(0).kerning, 9.0f);
  // 5 reads "alwaysOnTop", 4 only "exportable", 3 neither.
  EXPECT_TRUE(reg.get<CommonDesignBlockProps>(at(5)).alwaysOnTop);
  const ecs::Entity v4 = at(4);
  // The form has alwaysOnTop on, but version 4 has no such key, so it stays off while exportable
  // is read as false.
  EXPECT_FALSE(reg.get<CommonDesignBlockProps>(v4).alwaysOnTop);
  EXPECT_FALSE(reg.get<CommonDesignBlockProps>(v4).exportable);
  EXPECT_TRUE(reg.get<CommonDesignBlockProps>(at(3)).exportable);
  // 3 brings the vertical alignment; 2 is top-aligned.
  EXPECT_EQ(reg.get<Text>(at(3)).verticalAlignment, types::VerticalTextAlignment::Bottom);
  EXPECT_EQ(reg.get<Text>(at(2)).verticalAlignment, types::VerticalTextAlignment::Top);
  // Until 25 the block keeps its own paragraph records.
  EXPECT_EQ(reg.get<Text>(at(24)).paragraphOverrides.at(0).indentLevel, 7);
  EXPECT_EQ(reg.get<Text>(at(25)).paragraphOverrides.at(0).indentLevel, 2);
}

// Does for the run and paragraph records what the previous test does for the block, with the block
// itself held at the current version.
TEST(TextBlock, OldRunAndParagraphRecordsGiveTheDefaultsOfWhatTheyLacked) {
  DocumentForms forms;
  // Returns a copy, because later calls add more blocks to the registry while the earlier results
  // are still in use.
  auto run = [&](int version) {
    const ecs::Entity e = forms.loaded(forms.blockOfVersion(kTextBlockDocumentVersion, version));
    return forms.f.reg().get<Text>(e).textRuns.at(0);
  };
  const TextRunProps v2 = run(2);
  EXPECT_EQ(v2.font, std::optional<std::string>("file:///run.ttf"));  // a font, no more a legacy reference
  EXPECT_EQ(v2.externalReference, "//velmar.dravik.fonts/x");
  EXPECT_EQ(v2.textCase, text::TextCase::Normal);
  const TextRunProps v3 = run(3);
  EXPECT_EQ(v3.textCase, text::TextCase::Uppercase);
  // The typeface comes with version 4, so at 3 it is empty even though the run the record is cut
  // from has one.
  EXPECT_EQ(v3.typeface, "");
  const TextRunProps v4 = run(4);
  EXPECT_EQ(v4.typeface, "RunFace");
  // The decoration keys come with version 5. Before that a run has no line, style 0, thickness 1
  // and skips ink, which differs from the values in the form on all four counts.
  EXPECT_EQ(v4.textDecorationLine, 0);
  EXPECT_EQ(v4.textDecorationStyle, 0);
  EXPECT_EQ(v4.textDecorationThickness, 1.0f);
  EXPECT_TRUE(v4.textDecorationSkipInk);
  const TextRunProps v5 = run(5);
  EXPECT_EQ(v5.textDecorationLine, 1);
  EXPECT_EQ(v5.textDecorationStyle, 2);
  EXPECT_EQ(v5.textDecorationThickness, 3.0f);
  EXPECT_FALSE(v5.textDecorationSkipInk);
  // Kerning comes only with version 6, so 5 gives 0 and not the form's 0.25.
  EXPECT_EQ(v5.kerning, 0.0f);
  EXPECT_EQ(run(6).kerning, 0.25f);

  auto paragraph = [&](int version) {
    const ecs::Entity e = forms.loaded(forms.blockOfVersion(kTextBlockDocumentVersion, 6, version));
    return forms.f.reg().get<Text>(e).paragraphOverrides.at(0);
  };
  const TextParagraphProps p1 = paragraph(1);
  EXPECT_EQ(p1.listStyle, text::ListStyle::Ordered);
  EXPECT_EQ(p1.indentLevel, 2);
  // A property the record lacks is left unset, which stays distinguishable from a value chosen for
  // the paragraph.
  EXPECT_FALSE(p1.horizontalAlignment.has_value());
  EXPECT_FALSE(p1.lineHeight.has_value());
  const TextParagraphProps p2 = paragraph(2);
  EXPECT_EQ(p2.horizontalAlignment, types::HorizontalTextAlignment::Center);
  EXPECT_FALSE(p2.lineHeight.has_value());
  EXPECT_EQ(paragraph(3).lineHeight, std::optional<float>(2.0f));
}

// When a block's size is automatic, growth has to leave the aligned side where it was. The test
// gives adjustLayoutFrame a larger proposal at the old origin and checks how far that origin is
// moved.
TEST(TextBlock, AutomaticallySizedTextGrowsFromItsAlignmentSide) {
  Fixture f;
  auto& entities = f.services.get<entities::SceneEntitiesService>();
  using H = types::HorizontalTextAlignment;
  using V = types::VerticalTextAlignment;
  struct Case {
    H horizontal;
    V vertical;
    float rotation;            // radians about z
    glm::vec2 origin;          // of the second layout's frame
  };
  // The text grows by 20 in width and 10 in height from the frame at
  // (100, 50).
  const Case cases[] = {
      {H::Left, V::Top, 0, {100, 50}},         {H::Auto, V::Top, 0, {100, 50}},
      {H::Right, V::Top, 0, {80, 50}},         {H::Center, V::Center, 0, {90, 45}},
      {H::Left, V::Bottom, 0, {100, 40}},      {H::Right, V::Top, float(M_PI / 2), {100, 30}},
  };
  // The growth is 20 by 10. Right alignment moves x from 100 to 80, centring moves by half to (90,
  // 45), and bottom alignment moves y from 50 to 40. Turned by a quarter, the shift of (-20, 0)
  // becomes (0, -20), which gives (100, 30).
  for (const Case& c : cases) {
    const ecs::Entity e = f.block(kTextBlockKey, "Hello");
    f.reg().patch<Text>(e, [&](Text& t) {
      t.horizontalAlignment = c.horizontal;
      t.verticalAlignment = c.vertical;
    });
    f.reg().emplace<layout::Size>(e);  // both automatic
    f.reg().emplace<scene::EulerRotation>(e, scene::EulerRotation{{0, 0, c.rotation}});
    // The frame of the previous layout, against which the growth is worked out.
    f.reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{100, 50, 0}, {80, 20, 0}});
    const layout::DesignBlockFrameProposal grown{{100, 50, 0}, {100, 30, 0}};
    // Without the tag the proposal is returned as it is and the tag is added. The same call made
    // again then moves the origin, because the frame component still holds the old 80 by 20.
    EXPECT_EQ(f.type.adjustLayoutFrame(entities, e, grown), grown) << "the first automatic layout stays in place";
    EXPECT_TRUE(f.reg().allOf<WasAutoLayoutedTag>(e));
    const layout::DesignBlockFrameProposal adjusted = f.type.adjustLayoutFrame(entities, e, grown);
    // Compared with a tolerance, since the quarter turn in float leaves small remainders.
    EXPECT_NEAR(adjusted.origin.x, c.origin.x, 1e-4f) << int(c.horizontal) << " " << int(c.vertical);
    EXPECT_NEAR(adjusted.origin.y, c.origin.y, 1e-4f) << int(c.horizontal) << " " << int(c.vertical);
    EXPECT_EQ(adjusted.dimensions, grown.dimensions);
  }

  // Only automatic sides grow from their alignment side; a block whose
  // transform is being edited and a fixed-size block keep the proposal, and
  // the fixed one forgets it was laid out automatically.
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  f.reg().patch<Text>(e, [](Text& t) {
    t.horizontalAlignment = H::Right;
    t.verticalAlignment = V::Bottom;
  });
  // Automatic width with a fixed height: right alignment moves x by 20, but y stays although the
  // text is aligned to the bottom.
  f.reg().emplace<layout::Size>(e, layout::Size(layout::LayoutValue::autoValue(), layout::LayoutValue::designUnits(30)));
  f.reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{100, 50, 0}, {80, 20, 0}});
  // Added by hand so that the first call already counts as a later layout and moves the origin.
  f.reg().emplace<WasAutoLayoutedTag>(e);
  const layout::DesignBlockFrameProposal grown{{100, 50, 0}, {100, 30, 0}};
  EXPECT_EQ(f.type.adjustLayoutFrame(entities, e, grown).origin, glm::vec3(80, 50, 0));
  f.reg().emplace<editor::TransformIsBeingEditedTag>(e);
  EXPECT_EQ(f.type.adjustLayoutFrame(entities, e, grown), grown);
  f.reg().remove<editor::TransformIsBeingEditedTag>(e);
  f.reg().replace<layout::Size>(e, layout::Size(100, 30));
  EXPECT_EQ(f.type.adjustLayoutFrame(entities, e, grown), grown);
  // Gone because the size is now fixed. If it becomes automatic again, the next layout counts as a
  // first one and stays in place.
  EXPECT_FALSE(f.reg().allOf<WasAutoLayoutedTag>(e));
}

// A loaded block counts as laid out when a side of its size is automatic and the document has a
// stored frame. The tag then makes the next layout grow from the alignment side, starting at that
// frame.
TEST(TextBlock, DocumentsTellWhetherAnAutomaticBlockWasLaidOut) {
  Fixture f;
  const ecs::Entity e = f.block(kTextBlockKey, "Hello");
  f.reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{1, 2, 0}, {300, 40, 0}});
  const std::string json = save(f, e);
  struct Case {
    int version;
    layout::Size size;
    // Whether the copy carries the tag before loading. The last two rows start with it to show
    // that the load also removes it.
    bool tagBefore;
    bool tagAfter;
  };
  const Case cases[] = {
      {27, layout::Size(), false, true},           // automatic: laid out at the stored frame
      {11, layout::Size(layout::LayoutValue::designUnits(3), layout::LayoutValue::autoValue()), false, true},
      {27, layout::Size(300, 40), true, false},    // fixed size
      {10, layout::Size(), true, false},           // no stored frame before 11
  };
  for (const Case& c : cases) {
    const ecs::Entity copy = f.block(kTextBlockKey, "");
    // Set before the load, because the expected tag depends on the size the block has at that
    // time.
    f.reg().emplace<layout::Size>(copy, c.size);
    if (c.tagBefore) f.reg().emplace<WasAutoLayoutedTag>(copy);
    // Versions 10 and 11 need the "font" key; version 27 does not read it.
    load(f, copy, olderDocument(json, c.version, {{"font", ""}}));
    EXPECT_EQ(f.reg().allOf<WasAutoLayoutedTag>(copy), c.tagAfter) << c.version;
  }
}

// Uses an empty text, whose own width is 0, so the measured width is the minimum alone until a
// longer text is set.
TEST(TextBlock, MeasuredTextIsAtLeastFiveDevicePixelsWideOnItsCamera) {
  Fixture f;
  const ecs::Entity camera = f.reg().create();
  Camera props;
  props.zoomLevel = 0.5f;
  props.pixelRatio = 2.0f;
  f.reg().emplace<Camera>(camera, props);
  // The camera hangs below the scene the block refers to, which links the two.
  f.reg().emplace<scene::Parent>(camera, scene::Parent{f.scene});
  const ecs::Entity e = f.block(kTextBlockKey, "");
  glm::mat4 world(1.0f);
  world[0][0] = 2.0f;  // the block is drawn twice as wide
  f.reg().emplace<scene::LocalToWorld>(e, scene::LocalToWorld{world});
  DesignBlockContext context;
  f.type.update(f.services, e, context);
  auto width = [&] {
    return f.type.measure(f.services, e, {NAN, NAN}, layout::MeasureMode::Undefined, layout::MeasureMode::Undefined).x;
  };
  // 10 device pixels at 0.5 pixels per world unit and 2 world units per
  // block unit: 10 block units.
  EXPECT_NEAR(width(), 10.0f, 1e-4f);
  // The same to the bit under any turn (an automatically sized text would
  // move by a difference in the last bits); 20 before the block is placed.
  const float unturned = width();
  for (const float turn : {-1.0f, 0.3f, 2.5f, -3.0f, 1e-3f, 100.0f}) {
    // A rotation changes the direction of the block's x axis but not its length of 2, so the
    // minimum must not change either. The translation set next must not matter for the same
    // reason.
    glm::mat4 turned = glm::rotate(glm::mat4(1.0f), turn, glm::vec3(0, 0, 1)) * world;
    turned[3] = glm::vec4(-7.5f, 3.25f, 0.0f, 1.0f);
    f.reg().replace<scene::LocalToWorld>(e, scene::LocalToWorld{turned});
    // An exact comparison on purpose; EXPECT_NEAR would let through the small differences that
    // make such a text drift.
    EXPECT_EQ(width(), unturned) << turn;
  }
  f.reg().remove<scene::LocalToWorld>(e);
  // Without a transform the block's scale counts as 1, so 10 device pixels at 0.5 per unit give 20
  // units.
  EXPECT_NEAR(width(), 20.0f, 1e-4f);
  f.reg().emplace<scene::LocalToWorld>(e, scene::LocalToWorld{world});
  f.reg().patch<Text>(e, [](Text& t) { t.text = "Hello world"; });
  f.type.update(f.services, e, context);
  EXPECT_GT(width(), 50.0f) << "wider text keeps its width";
  // Without a camera nothing is added.
  f.reg().patch<Text>(e, [](Text& t) { t.text.clear(); });
  f.type.update(f.services, e, context);
  f.reg().destroy(camera);
  EXPECT_EQ(width(), 0.0f);
}

// A page of 500 x 400 and an automatically sized text block on it.
struct PageClampFixture : Fixture {
  // Leaves the block resolved but without a frame, so that a test can measure it at once and then
  // place it as it needs.
  PageClampFixture() {
    // The settings live in the registry of this second service, which the plain Fixture does not
    // have, so it must be added before they are reached.
    services.add(std::make_unique<entities::MainEntitiesService>());
    settings::getSettings(services.get<entities::MainEntitiesService>().registry)
        .features.clampTextBlockWidthToPageDimensionsDuringEditing = true;
    page = reg().create();
    reg().emplace<PageTag>(page);
    reg().emplace<DesignBlockFrame>(page, DesignBlockFrame{{0, 0, 0}, {500, 400, 0}});
    reg().emplace<scene::LocalToWorld>(page);
    // The qualified name is needed because the member `block` of this struct hides the function of
    // the base.
    block = Fixture::block(kTextBlockKey, "one two three four five six seven eight nine ten eleven twelve");
    reg().emplace<layout::Size>(block);
    reg().emplace<PageRef>(block, PageRef{page});
    reg().emplace<scene::Parent>(block, scene::Parent{page});
    DesignBlockContext context;
    type.update(services, block, context);
  }
  // Plays the part of the previous layout: the clamp is decided from the frame the block already
  // has. The first call adds the frame and later ones replace it.
  void place(float x, float width) {
    reg().emplaceOrReplace<DesignBlockFrame>(block, DesignBlockFrame{{x, 10, 0}, {width, 30, 0}});
  }
  // Leaves both sides open, so the result is the text's natural width unless a clamp applies.
  glm::vec2 measured() {
    return type.measure(services, block, {NAN, NAN}, layout::MeasureMode::Undefined, layout::MeasureMode::Undefined);
  }
  // Returns a copy of the clamp, or nothing if the block has none, so it can be compared after the
  // component has changed or gone.
  std::optional<TextClampedMaxWidth> clamp() {
    const auto* kept = reg().tryGet<TextClampedMaxWidth>(block);
    return kept != nullptr ? std::optional(*kept) : std::nullopt;
  }
  ecs::Entity page = ecs::nullEntity;
  ecs::Entity block = ecs::nullEntity;
};

// Follows one block through editing, the end of the edit, a second edit and other alignments. The
// steps build on each other, as the clamp stays on the block between measurements.
TEST(TextBlock, AnEditedTextWrapsAtItsPagesEdge) {
  PageClampFixture f;
  const float natural = f.measured().x;
  ASSERT_GT(natural, 500.0f) << "one long line without editing";
  EXPECT_FALSE(f.clamp());

  // Edited, a left-aligned block at x 300 that has reached the edge wraps at
  // the 200 units left to it.
  f.reg().emplace<editor::TextIsBeingEditedTag>(f.block);
  // The frame ends at 450, short of the page's 500.
  f.place(300, 150);
  EXPECT_EQ(f.measured().x, natural) << "not at the edge yet";
  // Now the frame ends at 550 and has passed the edge, so the text gets the 200 units from x 300
  // to 500.
  f.place(300, 250);
  const glm::vec2 wrapped = f.measured();
  EXPECT_EQ(wrapped.x, 200.0f);
  EXPECT_EQ(f.clamp(), (TextClampedMaxWidth{200, true}));

  // After the edit the width still holds, and the next edit starts afresh.
  f.reg().remove<editor::TextIsBeingEditedTag>(f.block);
  EXPECT_EQ(f.measured(), wrapped);
  // The flag tells a clamp of the running edit from one kept after it. Measuring outside an edit
  // keeps the width and turns the flag off.
  EXPECT_EQ(f.clamp(), (TextClampedMaxWidth{200, false}));
  f.reg().emplace<editor::TextIsBeingEditedTag>(f.block);
  // The frame still ends at 550, yet the first measurement of a new edit drops the kept clamp and
  // gives the natural width.
  EXPECT_EQ(f.measured().x, natural);
  EXPECT_FALSE(f.clamp());

  // Right-aligned text grows to the left: the room is what lies left of its
  // right edge; centred text has twice the room to its nearer edge.
  f.reg().patch<Text>(f.block, [](Text& t) { t.horizontalAlignment = types::HorizontalTextAlignment::Right; });
  // The frame reaches from -50 to 250, so the left edge of the page is passed and 250 units remain
  // left of the right side.
  f.place(-50, 300);
  EXPECT_EQ(f.measured().x, 250.0f);
  // Removes the clamp of 250, so that the centred case starts without one.
  f.reg().remove<TextClampedMaxWidth>(f.block);
  f.reg().patch<Text>(f.block, [](Text& t) { t.horizontalAlignment = types::HorizontalTextAlignment::Center; });
  f.place(300, 200);  // centre 400: 100 to the edge
  EXPECT_EQ(f.measured().x, 200.0f);

  // A text that fits on one line needs no clamp.
  f.reg().patch<Text>(f.block, [](Text& t) { t.text = "one"; });
  DesignBlockContext context;
  f.type.update(f.services, f.block, context);
  // The block is still placed at the edge, but the short text is narrower than the room it has,
  // and the clamp from the centred case is taken off again.
  EXPECT_LT(f.measured().x, 100.0f);
  EXPECT_FALSE(f.clamp());

  // Without the setting nothing is clamped.
  settings::getSettings(f.services.get<entities::MainEntitiesService>().registry)
      .features.clampTextBlockWidthToPageDimensionsDuringEditing = false;
  // The edit tag and the frame at the edge are still in place, so the setting is the only reason
  // that the width is not held.
  f.reg().patch<Text>(f.block, [](Text& t) { t.text = "one two three four five six seven eight nine ten"; });
  f.type.update(f.services, f.block, context);
  EXPECT_GT(f.measured().x, 400.0f);
  EXPECT_FALSE(f.clamp());
}

// Measuring only limits the width; here postLayout also corrects the position and size of a frame
// that is already beyond the page.
TEST(TextBlock, AnEditedTextStickingOutOfItsPageIsPulledBackOntoIt) {
  PageClampFixture f;
  f.reg().emplace<editor::TextIsBeingEditedTag>(f.block);
  // The frame runs from -50 to 650 and so leaves the 500 wide page on both sides.
  f.place(-50, 700);
  f.type.postLayout(f.services, f.block);
  const DesignBlockFrame& frame = f.reg().get<DesignBlockFrame>(f.block);
  EXPECT_EQ(frame.origin.x, 0.0f);
  EXPECT_EQ(frame.dimensions.x, 500.0f);
  EXPECT_EQ(f.clamp(), (TextClampedMaxWidth{500, true}));
  // Wrapped at 500 the text takes more lines; the frame's height follows.
  const auto wrapped = shapeTextBlock(f.services, f.block, true, 500, kUnboundedTextSide).shaped;
  // Guards the height check that follows: with a single line the height would not show that the
  // text had been wrapped.
  EXPECT_GT(wrapped->lines.size(), 1u);
  EXPECT_EQ(frame.dimensions.y, wrapped->height);
  // The fixture gives a world transform to the page but not to the block, so postLayout must have
  // added this one. With the page at the identity, its x equals the frame's 0.
  ASSERT_TRUE(f.reg().allOf<scene::LocalToWorld>(f.block));
  EXPECT_EQ(f.reg().get<scene::LocalToWorld>(f.block).value[3][0], 0.0f) << "the world transform follows";

  // Inside the page, or without the edit, the frame stays as laid out.
  f.place(20, 300);
  f.type.postLayout(f.services, f.block);
  EXPECT_EQ(f.reg().get<DesignBlockFrame>(f.block).origin.x, 20.0f);
  f.reg().remove<editor::TextIsBeingEditedTag>(f.block);
  // The same overhanging frame as at the start, but without the edit tag, so it keeps its x of
  // -50.
  f.place(-50, 700);
  f.type.postLayout(f.services, f.block);
  EXPECT_EQ(f.reg().get<DesignBlockFrame>(f.block).origin.x, -50.0f);
}

}  // namespace text_block_test
}  // namespace qor::designblocks
