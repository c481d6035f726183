/*
 * Exercises the fill code at three levels: pure maths on plain numbers, fill blocks living on
 * entities in a scene, and the choice of which encoding of a video is shown. The plain tests call
 * free functions with tables of inputs and expected results, many of them broken values such as
 * NaN, zero or a negative. The fixture tests create a block and an entity, change components
 * through the registry or load a JSON document, then read the components back. The source
 * selection tests keep one source state across several calls, so their steps build on each other
 * and must stay in order.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <glm/mat3x3.hpp>

#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include <map>
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/gradient.h"

namespace qor::designblocks {
namespace {

using testing::failure;
using Fills = testing::ShapesBlockFixture;

// Gradient points scale with each side of the frame, while a radius scales with the shorter side.
// The default linear gradient runs down the middle from top to bottom, so 200 x 100 gives (100, 0)
// to (100, 100).
TEST(ShapesFillMaths, GradientGeometryFollowsTheFrame) {
  const auto linear = linearGradientGeometry(LinearGradient{}, 200.0f, 100.0f);
  EXPECT_EQ(linear.start, glm::vec2(100.0f, 0.0f));
  EXPECT_EQ(linear.end, glm::vec2(100.0f, 100.0f));
  EXPECT_EQ(radialGradientGeometry(RadialGradient{}, 200.0f, 100.0f).radius, 100.0f);
  RadialGradient half;
  half.radius = 0.5f;
  // Both orientations are checked because the shorter side counts whichever axis it lies on: 0.5 *
  // min(300, 120) = 60, and the same with the sides swapped.
  EXPECT_EQ(radialGradientGeometry(half, 300.0f, 120.0f).radius, 60.0f);
  EXPECT_EQ(radialGradientGeometry(half, 120.0f, 300.0f).radius, 60.0f);
}

// The expected values fit doubling the size, rounding up to a power of two and clamping. 300
// becomes 600 and then 1024, 10 becomes 20 and is raised to 64, and 3000 becomes 6000 and is
// capped at 4096. An exact power is not rounded further: 256 gives 512. Zero stands for no hint
// and is expected outside the editor, with culling off, and for sizes that are not positive and
// finite.
TEST(ShapesFillMaths, ImageSizeHintIsAPowerOfTwoBetween64And4096) {
  struct Case {
    float size;
    bool editor;
    bool culling;
    std::uint32_t hint;
  };
  const Case cases[] = {
      {300.0f, true, true, 1024}, {10.0f, true, true, 64},     {3000.0f, true, true, 4096},
      {300.0f, false, true, 0},   {300.0f, true, false, 0},    {0.0f, true, true, 0},
      {-5.0f, true, true, 0},     {NAN, true, true, 0},        {INFINITY, true, true, 0},
      {16.5f, true, true, 64},    {256.0f, true, true, 512},   {2048.0f, true, true, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(imageSizeHint(c.size, c.editor, c.culling), c.hint);
  }
}

TEST(ShapesFillMaths, DisplayedSizeUsesTheDrawScaleAndTheCrop) {
  // glm matrices are column-major, so each group of three numbers here is a column.
  const glm::mat3 scale2(2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  types::Crop crop;
  // A negative crop scale mirrors the picture, but a size must stay positive, so only its
  // magnitude counts: 300 * 2 * 2 = 1200. The height takes the draw scale alone, 100 * 2 = 200.
  crop.scaleX = -2.0f;
  EXPECT_EQ(displayedFillSize({300.0f, 100.0f}, scale2, &crop), glm::vec2(1200.0f, 200.0f));
  glm::mat3 perspective(1.0f);
  // Column 0, row 2 is a perspective term. Such a matrix has no single scale, so the frame size is
  // expected back unscaled.
  perspective[0][2] = 0.5f;
  EXPECT_EQ(displayedFillSize({300.0f, 100.0f}, perspective, nullptr), glm::vec2(300.0f, 100.0f));
  // One nearly collapsed axis is enough to give no scale at all, even though the other axis is a
  // plain 1.
  const glm::mat3 tiny(1e-5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(decomposeScale(tiny).has_value());
}

// Widths compare inclusively: 1280 still takes the 1280 source, and 1281 moves on to 1920. A
// request wider than every source falls back to the widest, and only an empty set gives no result.
TEST(ShapesFillMaths, SourceForWidthIsTheNarrowestWideEnough) {
  const types::SourceSet set{{"a", 640, 360}, {"b", 1280, 720}, {"c", 1920, 1080}};
  EXPECT_EQ(chooseSourceForWidth(set, 1280)->uri, "b");
  EXPECT_EQ(chooseSourceForWidth(set, 1281)->uri, "c");
  EXPECT_EQ(chooseSourceForWidth(set, 5000)->uri, "c");
  EXPECT_EQ(chooseSourceForWidth(set, 0)->uri, "a");
  EXPECT_FALSE(chooseSourceForWidth({}, 10).has_value());
  // Converting a negative, NaN or too large float to an unsigned integer is undefined in C++, so
  // pixelWidth must settle these cases itself: the first two become 0 and the last saturates at
  // the 32-bit maximum.
  EXPECT_EQ(pixelWidth(-3.0f), 0u);
  EXPECT_EQ(pixelWidth(NAN), 0u);
  EXPECT_EQ(pixelWidth(1e20f), 0xffffffffu);
}

// Quarter turns swap the axes, so their results lie in an h x w picture: for Left, (10, 20) maps
// to (480 - 20, 10) = (460, 10). Right is checked at two opposite corners to pin down both its
// direction and its offset. A value outside the enum, 9 here, must act as the identity.
TEST(ShapesFillMaths, OrientationTransformMapsStoredPointsUpright) {
  using O = types::ExifOrientation;
  struct Case {
    O orientation;
    glm::vec2 in;
    glm::vec2 out;
  };
  const float w = 640.0f;
  const float h = 480.0f;
  const Case cases[] = {
      {O::Up, {10, 20}, {10, 20}},          {O::Down, {0, 0}, {w, h}},
      {O::Left, {10, 20}, {h - 20, 10}},    {O::Right, {0, 0}, {0, w}},
      {O::Right, {w, h}, {h, 0}},           {O::UpMirrored, {10, 20}, {w - 10, 20}},
      {O::DownMirrored, {10, 20}, {10, h - 20}}, {O::LeftMirrored, {10, 20}, {20, 10}},
      {O::RightMirrored, {10, 20}, {h - 20, w - 10}}, {static_cast<O>(9), {10, 20}, {10, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    // The third component is 1 so that the translation part of the matrix applies; with 0 only the
    // rotation and mirroring would show.
    const glm::vec3 mapped = exifOrientationTransform(c.orientation, w, h) * glm::vec3(c.in, 1.0f);
    EXPECT_NEAR(mapped.x, c.out.x, 1e-3f);
    EXPECT_NEAR(mapped.y, c.out.y, 1e-3f);
  }
}

TEST(ShapesFillMaths, DirectVideoFrameTimeAppliesTrimSpeedAndLooping) {
  const Trim quarterHalf{0.25, 0.5};
  // A trim of no length plays from its offset to the end.
  const Trim quarterOn{0.25, 0.0};
  struct Case {
    double duration;
    double local;
    float speed;
    bool looping;
    const Trim* trim;
    double expected;
  };
  // A broken speed, NaN or negative, counts as normal speed, which is why those rows still expect
  // 3. A broken duration or an infinite local time gives 0 instead. NaN never compares equal, so a
  // NaN result would fail every row.
  const Case cases[] = {
      {10.0, 4.0, 1.0f, false, nullptr, 4.0},  {8.0, 0.0, 1.0f, false, &quarterHalf, 2.0},
      {8.0, 10.0, 1.0f, false, &quarterHalf, 6.0}, {8.0, 10.0, 1.0f, true, &quarterHalf, 4.0},
      {8.0, 10.0, 1.0f, false, &quarterOn, 8.0},    {8.0, 7.0, 1.0f, true, &quarterOn, 3.0},
      {10.0, 3.0, 2.0f, false, nullptr, 6.0},  {10.0, -1.0, 2.0f, false, nullptr, 0.0},
      // Neutral results for broken inputs: never NaN or infinity.
      {0.0, 3.0, 1.0f, true, nullptr, 0.0},    {-4.0, 3.0, 1.0f, false, nullptr, 0.0},
      {NAN, 3.0, 1.0f, false, nullptr, 0.0},   {10.0, 3.0, NAN, false, nullptr, 3.0},
      {10.0, 3.0, -2.0f, false, nullptr, 3.0}, {10.0, INFINITY, 1.0f, true, nullptr, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    SCOPED_TRACE(c.local);
    EXPECT_DOUBLE_EQ(directVideoFrameTime(c.duration, c.local, c.speed, c.looping, c.trim), c.expected);
  }
  // A broken trim is not treated like a missing one: without a trim this call would give 3, but
  // with it the result drops to 0.
  const Trim broken{NAN, -1.0};
  EXPECT_DOUBLE_EQ(directVideoFrameTime(10.0, 3.0, 1.0f, false, &broken), 0.0);
}

// Half of the media gives 8 and the very end gives 15, the highest index expected, so the end must
// not run one past it. Without a usable duration or time the first thumbnail is used.
TEST(ShapesFillMaths, ThumbnailIndexOfTheMediaTime) {
  EXPECT_EQ(videoThumbnailIndex(5.0, 10.0), 8u);
  EXPECT_EQ(videoThumbnailIndex(10.0, 10.0), 15u);
  EXPECT_EQ(videoThumbnailIndex(0.0, 10.0), 0u);
  EXPECT_EQ(videoThumbnailIndex(5.0, 0.0), 0u);
  EXPECT_EQ(videoThumbnailIndex(NAN, 10.0), 0u);
  EXPECT_EQ(videoThumbnailIndex(-3.0, 10.0), 0u);
}

TEST_F(Fills, NewFillsCarryTheirComponents) {
  ImageFillBlock image;
  VideoFillBlock video;
  LinearGradientBlock linear;
  const Entity i = make(image, ImageFillBlock::kTypeKey);
  const Entity v = make(video, VideoFillBlock::kTypeKey);
  const Entity l = make(linear, LinearGradientBlock::kTypeKey);
  // The extra parentheses keep the commas of the template argument list from being read as
  // separators between macro arguments.
  for (const Entity fill : {i, v, l}) EXPECT_TRUE((reg().allOf<RenderBlockTag, FillBlockTag, RenderBlockConnections>(fill)));
  EXPECT_EQ(reg().get<editor::EdgeHandleBehavior>(i), (editor::EdgeHandleBehavior{0, 0, true}));
  EXPECT_TRUE(reg().allOf<editor::CroppableTag>(v));
  // A new video fill spans the whole media: offset 0 and length 1, as fractions of the duration.
  EXPECT_EQ(reg().get<Trim>(v), (Trim{0.0, 1.0}));
  const auto& control = reg().get<PlaybackControl>(v);
  EXPECT_FALSE(control.looping);
  EXPECT_EQ(control.speed, 1.0f);
  EXPECT_EQ(control.volume, 1.0f);
  EXPECT_FALSE(control.muted);
  EXPECT_EQ(reg().get<types::GradientBase>(l).colorStops, types::defaultColorStops());
  EXPECT_EQ(reg().get<LinearGradient>(l), LinearGradient{});
}

// Having no colour stops is a valid state that is reported through skipFill, not an error. The
// first call, with the default stops, shows that the flag stays false for a normal gradient.
TEST_F(Fills, EmptyColourStopsPaintNothing) {
  LinearGradientBlock linear;
  RadialGradientBlock radial;
  const Entity l = make(linear, LinearGradientBlock::kTypeKey);
  const Entity r = make(radial, RadialGradientBlock::kTypeKey);
  FillRenderContext context;
  linear.makeFillShader(l, services, context);
  EXPECT_FALSE(context.skipFill);
  reg().get<types::GradientBase>(l).colorStops.clear();
  linear.makeFillShader(l, services, context);
  EXPECT_TRUE(context.skipFill);
  // An empty array in a document gives the same.
  ASSERT_TRUE(load(radial, r, R"({"version": 1, "gradient": {"version": 1, "colorStops": []},
      "centerPoint": {"version": 1, "x": 0, "y": 0}, "radius": 1})").hasValue());
  EXPECT_TRUE(reg().get<types::GradientBase>(r).colorStops.empty());
  // A fresh context is needed because skipFill is already true in the first one and would hide a
  // radial gradient that never sets it.
  FillRenderContext second;
  radial.makeFillShader(r, services, second);
  EXPECT_TRUE(second.skipFill);
}

TEST_F(Fills, GradientDocumentsRoundTripAndResizeTheStops) {
  LinearGradientBlock linear;
  RadialGradientBlock radial;
  const Entity l = make(linear, LinearGradientBlock::kTypeKey);
  // Four different values make a mix-up between the start and end coordinates visible after the
  // round trip.
  reg().get<LinearGradient>(l) = LinearGradient{{}, 0.1f, 0.2f, 0.3f, 0.4f};
  reg().get<types::GradientBase>(l).colorStops = {{0.25f, types::makeSRGBColor(1, 0, 0, 1)}};
  const Entity copy = make(linear, LinearGradientBlock::kTypeKey);
  ASSERT_TRUE(load(linear, copy, save(linear, l)).hasValue());
  EXPECT_EQ(reg().get<LinearGradient>(copy), reg().get<LinearGradient>(l));
  EXPECT_EQ(reg().get<types::GradientBase>(copy), reg().get<types::GradientBase>(l));

  const Entity r = make(radial, RadialGradientBlock::kTypeKey);
  // The fill starts with more stops than the document holds, so loading must shrink the list to 3
  // and not merely overwrite the leading entries.
  reg().get<types::GradientBase>(r).colorStops.resize(5);
  const std::string three = R"({"version": 1, "gradient": {"version": 1, "colorStops": [
      {"first": 0, "second": {"version": 5, "colorSpace": 0, "tint": 1, "externalReference": "", "components": {"version": 1, "x": 1, "y": 0, "z": 0, "w": 1}}},
      {"first": 0.5, "second": {"version": 5, "colorSpace": 0, "tint": 1, "externalReference": "", "components": {"version": 1, "x": 0, "y": 1, "z": 0, "w": 1}}},
      {"first": 1, "second": {"version": 5, "colorSpace": 0, "tint": 1, "externalReference": "", "components": {"version": 1, "x": 0, "y": 0, "z": 1, "w": 1}}}]},
      "centerPoint": {"version": 1, "x": 0.5, "y": 0.5}, "radius": 0.25})";
  const auto loaded = load(radial, r, three);
  ASSERT_TRUE(loaded.hasValue()) << failure(loaded);
  EXPECT_EQ(reg().get<types::GradientBase>(r).colorStops.size(), 3u);
  EXPECT_EQ(reg().get<RadialGradient>(r), (RadialGradient{{}, 0.5f, 0.5f, 0.25f}));

  // A missing nested key fails and leaves the fill alone.
  const auto missing = load(radial, r, R"({"version": 1, "gradient": {"version": 1, "colorStops": []},
      "centerPoint": {"version": 1, "x": 0}, "radius": 1})");
  ASSERT_FALSE(missing.hasValue());
  // The error has to name the missing key, so a broken document can be traced to its cause.
  EXPECT_NE(failure(missing).find("y"), std::string::npos);
  // The rejected document also carried an empty stop list. Still finding 3 stops shows that the
  // valid part of a failing document is not applied either.
  EXPECT_EQ(reg().get<types::GradientBase>(r).colorStops.size(), 3u);
}

// Version 1 has no source set and loads with an empty one, while from version 2 the key is
// required and its absence is an error.
TEST_F(Fills, ImageFillDocumentVersions) {
  ImageFillBlock image;
  const Entity i = make(image, ImageFillBlock::kTypeKey);
  ASSERT_TRUE(load(image, i, R"({"version": 1, "imageFileURI": "a", "previewFileURI": "b", "externalReference": "c"})").hasValue());
  EXPECT_EQ(reg().get<ImageFill>(i).imageFileURI, "a");
  EXPECT_TRUE(reg().get<ImageFill>(i).sourceSet.empty());
  const auto missing = load(image, i, R"({"version": 2, "imageFileURI": "a", "previewFileURI": "b", "externalReference": "c"})");
  ASSERT_FALSE(missing.hasValue());
  EXPECT_NE(failure(missing).find("sourceSet"), std::string::npos);

  // Sources are ordered and made unique by width alone. Of the two entries 400 wide the earlier
  // one is kept, although their heights differ, and the entry 100 wide moves to the front.
  ASSERT_TRUE(load(image, i, R"({"version": 2, "imageFileURI": "", "previewFileURI": "", "externalReference": "",
      "sourceSet": [{"uri": "first", "width": 400, "height": 1}, {"uri": "second", "width": 400, "height": 2},
                    {"uri": "narrow", "width": 100, "height": 3}]})").hasValue());
  const auto& set = reg().get<ImageFill>(i).sourceSet;
  // This must stop the test on failure, because the next lines dereference the first and last
  // elements.
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.begin()->uri, "narrow");
  EXPECT_EQ(set.rbegin()->uri, "first");

  const auto negative = load(image, i, R"({"version": 2, "imageFileURI": "", "previewFileURI": "", "externalReference": "",
      "sourceSet": [{"uri": "x", "width": -4, "height": 1}]})");
  EXPECT_FALSE(negative.hasValue());
}

// The read callback sees every URI before the first rewrite, so it gets the old values. Empty URIs
// are visited too, so a rewriter that adds a prefix must expect an empty string. The sources come
// in width order, 400 before 800, although they were assigned the other way round.
TEST_F(Fills, ImageFillResourcesAreReadThenRewrittenInWidthOrder) {
  ImageFillBlock image;
  const Entity i = make(image, ImageFillBlock::kTypeKey);
  auto& props = reg().get<ImageFill>(i);
  props.imageFileURI = "img";
  props.sourceSet = {{"s800", 800, 1}, {"s400", 400, 1}};
  std::vector<std::string> seen;
  image.iterateResources(
      *scene, i, [&](const std::string& uri) { seen.push_back(uri); },
      [&](std::string& uri) {
        seen.push_back("rewrite " + uri);
        uri = "new/" + uri;
      });
  EXPECT_EQ(seen, (std::vector<std::string>{"img", "", "s400", "s800", "rewrite img", "rewrite ", "rewrite s400",
                                            "rewrite s800"}));
  const auto& after = reg().get<ImageFill>(i);
  EXPECT_EQ(after.imageFileURI, "new/img");
  EXPECT_EQ(after.sourceSet.begin()->uri, "new/s400");
}

// While the reference is unresolved and time remains, the fill stays pending and keeps its lookup
// tag, so a later call tries again. Once the timeout is negative both are removed and the image
// URI stays empty, which keeps an unknown reference from holding the fill pending forever.
TEST_F(Fills, LegacyImageLookupWaitsUntilItsDeadline) {
  ImageFillBlock image;
  const Entity i = make(image, ImageFillBlock::kTypeKey);
  reg().get<ImageFill>(i).externalReference = "//velmar/unknown";
  reg().emplace<NeedsLegacyImageAssetLookupTag>(i);
  reg().emplace<assets::LegacyAssetLookupTimeout>(i, assets::LegacyAssetLookupTimeout{30.0});
  ImageFillBlock::performLegacyAssetLookups(services, i);
  EXPECT_TRUE(reg().allOf<PendingState>(i));
  EXPECT_TRUE(reg().allOf<NeedsLegacyImageAssetLookupTag>(i));
  reg().get<assets::LegacyAssetLookupTimeout>(i).value = -1.0;  // the deadline has passed
  ImageFillBlock::performLegacyAssetLookups(services, i);
  EXPECT_FALSE((reg().anyOf<PendingState, NeedsLegacyImageAssetLookupTag>(i)));
  EXPECT_TRUE(reg().get<ImageFill>(i).imageFileURI.empty());

  // A fill that already knows its picture ends the lookup at once.
  reg().emplace<NeedsLegacyImageAssetLookupTag>(i);
  reg().get<ImageFill>(i).imageFileURI = "known";
  ImageFillBlock::performLegacyAssetLookups(services, i);
  EXPECT_FALSE(reg().allOf<NeedsLegacyImageAssetLookupTag>(i));
}

// A leading double slash is ignored for one known prefix only, so the same form with another first
// segment does not match. An empty string on either side matches nothing here.
TEST(ShapesLegacyAssets, ReferenceMatching) {
  EXPECT_TRUE(legacyReferenceMatches("velmar/stickers/a", "velmar/stickers/a"));
  EXPECT_TRUE(legacyReferenceMatches("//velmar/stickers/a", "velmar/stickers/a"));
  EXPECT_FALSE(legacyReferenceMatches("//other/a", "other/a"));
  EXPECT_FALSE(legacyReferenceMatches("//velmar", ""));
  EXPECT_FALSE(legacyReferenceMatches("", "a"));
}

TEST_F(Fills, VideoFillDocumentVersionsSeedTheShownSource) {
  VideoFillBlock video;
  const Entity v1 = make(video, VideoFillBlock::kTypeKey);
  ASSERT_TRUE(load(video, v1, R"({"version": 1, "looping": true, "fileURI": "f.mp4"})").hasValue());
  EXPECT_TRUE(reg().get<PlaybackControl>(v1).looping);
  EXPECT_EQ(reg().get<VideoFillSource>(v1).currentURI, "f.mp4");
  EXPECT_EQ(reg().get<VideoFillSource>(v1).thumbnailURI, "f.mp4");

  const Entity v2 = make(video, VideoFillBlock::kTypeKey);
  // Version 2 reads neither looping nor the source set: looping keeps its default of false, and
  // the number 5 where a list belongs causes no error.
  ASSERT_TRUE(load(video, v2, R"({"version": 2, "looping": true, "fileURI": "g.mp4", "sourceSet": 5})").hasValue());
  EXPECT_FALSE(reg().get<PlaybackControl>(v2).looping);
  EXPECT_TRUE(reg().get<VideoFill>(v2).sourceSet.empty());

  const Entity v3 = make(video, VideoFillBlock::kTypeKey);
  ASSERT_TRUE(load(video, v3, R"({"version": 3, "fileURI": "f.mp4", "sourceSet": [
      {"uri": "w1920", "width": 1920, "height": 1}, {"uri": "w640", "width": 640, "height": 1},
      {"uri": "w1280", "width": 1280, "height": 1}]})").hasValue());
  // When a source set exists, the shown source starts at its narrowest entry and not at fileURI,
  // whatever the order in the document.
  EXPECT_EQ(reg().get<VideoFillSource>(v3).currentURI, "w640");
  EXPECT_FALSE(load(video, v3, R"({"version": 3, "fileURI": "f.mp4"})").hasValue());

  const Entity copy = make(video, VideoFillBlock::kTypeKey);
  ASSERT_TRUE(load(video, copy, save(video, v3)).hasValue());
  EXPECT_EQ(reg().get<VideoFill>(copy), reg().get<VideoFill>(v3));
}

TEST_F(Fills, VideoResourceRewriteMovesTheShownSource) {
  VideoFillBlock video;
  const Entity v = make(video, VideoFillBlock::kTypeKey);
  // Assigning the component directly skips loading, so the shown source can only get its value
  // from the rewrite below.
  reg().get<VideoFill>(v) = VideoFill{{}, "file", {{"a", 640, 1}, {"b", 1280, 1}}};
  // The read callback may be null when only rewriting is wanted. The shown source must follow the
  // new URIs, or it would still name one that the fill no longer has.
  video.iterateResources(*scene, v, nullptr, [](std::string& uri) { uri = "x/" + uri; });
  EXPECT_EQ(reg().get<VideoFill>(v).fileURI, "x/file");
  EXPECT_EQ(reg().get<VideoFillSource>(v).currentURI, "x/a");
  EXPECT_EQ(reg().get<VideoFillSource>(v).thumbnailURI, "x/a");
}

// One source state goes through four steps: first pick, a wider source requested, a switch
// refused, a switch made. Each step relies on what the one before left in it.
TEST(ShapesVideoSource, EditorSwitchesEncodingOnlyBetweenLoadedVideosOfEqualLength) {
  VideoFill fill{{}, "", {{"w640", 640, 1}, {"w1280", 1280, 1}, {"w1920", 1920, 1}}};
  VideoFillSource source;
  std::map<std::string, VideoSourceState> loaded;
  // The probe captures the map by reference, so entries added or changed later are seen by the
  // following calls. An unknown URI gives no state, meaning the video is not loaded yet.
  const auto probe = [&](const std::string& uri) -> std::optional<VideoSourceState> {
    if (auto it = loaded.find(uri); it != loaded.end()) return it->second;
    return std::nullopt;
  };
  VideoSourceSelectionInputs inputs;
  inputs.onScreenWidth = 600.0f;
  // Nothing is shown yet, so the choice applies at once: 640 is the narrowest width that covers
  // 600.
  auto result = selectVideoSource(fill, source, inputs, probe);
  EXPECT_EQ(source.currentURI, "w640");
  EXPECT_TRUE(result.markPending);
  // Comparing with a filled optional tells an explicit false from no value; testing the optional
  // itself would only show whether it holds one.
  EXPECT_EQ(result.suppressOverlay, std::optional<bool>(false));

  inputs.onScreenWidth = 1500.0f;
  result = selectVideoSource(fill, source, inputs, probe);
  // 1500 needs the 1920 source, but that is only noted as pending while the old one stays on
  // screen, so the picture does not vanish during loading.
  EXPECT_EQ(source.pendingURI, "w1920");
  EXPECT_EQ(source.currentURI, "w640");
  EXPECT_FALSE(result.markPending);

  // Both videos are loaded now, but a difference of 0.04 seconds is already too much for a switch.
  loaded["w640"] = {true, 10.04};
  loaded["w1920"] = {true, 10.0};
  selectVideoSource(fill, source, inputs, probe);
  EXPECT_EQ(source.currentURI, "w640");  // different lengths: never switched

  loaded["w640"] = {true, 10.0};
  // With equal lengths the pending source becomes the current one and its slot is cleared. The
  // overlay is suppressed this time, unlike on the first pick, though the fill is marked pending
  // in both cases.
  result = selectVideoSource(fill, source, inputs, probe);
  EXPECT_EQ(source.currentURI, "w1920");
  EXPECT_TRUE(source.pendingURI.empty());
  EXPECT_EQ(result.suppressOverlay, std::optional<bool>(true));
  EXPECT_TRUE(result.markPending);
}

TEST(ShapesVideoSource, RenderModesAndSettings) {
  const VideoFill fill{{}, "file", {{"w640", 640, 1}, {"w1920", 1920, 1}}};
  VideoSourceSelectionInputs inputs;
  VideoFillSource source;
  // This mode takes the widest source without any on-screen width being set.
  inputs.renderMode = 1;
  selectVideoSource(fill, source, inputs, nullptr);
  EXPECT_EQ(source.currentURI, "w1920");
  inputs.renderMode = 2;
  selectVideoSource(fill, source, inputs, nullptr);
  EXPECT_EQ(source.thumbnailURI, "w640");
  // The thumbnail normally stays on the narrowest source, and this setting makes it follow the
  // source of the fill instead.
  inputs.matchThumbnailSourceToFill = true;
  selectVideoSource(fill, source, inputs, nullptr);
  EXPECT_EQ(source.thumbnailURI, "w1920");

  VideoFillSource fresh;
  inputs = {};
  // The preview setting wins over the size on screen: a width of 5000 alone would call for the
  // widest source.
  inputs.forceLowQualityPreview = true;
  inputs.onScreenWidth = 5000.0f;
  selectVideoSource(fill, fresh, inputs, nullptr);
  EXPECT_EQ(fresh.currentURI, "w640");

  // Without a source set, fileURI is the only candidate and serves both the picture and the
  // thumbnail.
  const VideoFill single{{}, "only.mp4", {}};
  VideoFillSource plain;
  selectVideoSource(single, plain, VideoSourceSelectionInputs{}, nullptr);
  EXPECT_EQ(plain.currentURI, "only.mp4");
  EXPECT_EQ(plain.thumbnailURI, "only.mp4");

  // A zero or broken on-screen width gives the narrowest source.
  VideoFillSource zero;
  VideoSourceSelectionInputs nan;
  nan.onScreenWidth = NAN;
  selectVideoSource(fill, zero, nan, nullptr);
  EXPECT_EQ(zero.currentURI, "w640");
}

}  // namespace
}  // namespace qor::designblocks
