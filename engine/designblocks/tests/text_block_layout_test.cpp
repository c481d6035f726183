/*
 * Checks how a text block becomes a shaping request, shaped lines, drawn paths and an automatic
 * font scale. Most tests build an entity through the TextBlocks fixture, change its components and
 * call the layout or drawing functions on it; fonts come from a file-backed source that can
 * pretend one file is still loading. Drawing is judged either from raster pixels or from a canvas
 * that records paths instead of painting them. Each test makes its own fixture, but the steps
 * inside a test often build on the components and loading state left by the step before, so their
 * order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_block_drawing.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/designblocks/blocks/text/text_outline_path.h"
#include "engine/designblocks/tests/text_block_services.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/text/font_source.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {
namespace {

// Absolute paths, so these tests need the DejaVu fonts installed at this place on the machine. The
// scheme is part of the name because Files accepts nothing without it.
const std::string kDejaVu = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBold = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Font files straight from the file system.
class Files final : public text::FontSource {
 public:
  text::FontDataState requestFont(core::ServiceRegistry&, const std::string& uri, bool) override {
    asked.push_back(uri);
    if (uri == loading) return text::FontDataState::Pending;
    return uri.starts_with("file://") && types::Data::fromFile(uri.substr(7).c_str()) ? text::FontDataState::Ready
                                                                                     : text::FontDataState::Failed;
  }
  // Gives no bytes for a file that requestFont calls pending, so the two methods agree about what
  // is loaded.
  std::optional<types::Data> fontData(core::ServiceRegistry&, const std::string& uri) override {
    if (!uri.starts_with("file://") || uri == loading) return std::nullopt;
    auto data = types::Data::fromFile(uri.substr(7).c_str());
    if (!data) return std::nullopt;
    return *std::move(data);
  }
  // The first value is the default font, which is what blocks show when they have no font of their
  // own or none has loaded yet.
  text::TextSettings settings(core::ServiceRegistry&) override { return {kDejaVu, 0.75f, true, {}}; }
  // The one file that counts as still on its way, compared as a whole string. Tests set it to hold
  // a font back and clear it to let the font arrive.
  std::string loading;
  std::vector<std::string> asked;  // each requestFont's file, in order
};

// The base class gets the font source through a unique_ptr, and fonts is a second, non-owning
// pointer to the same object, so tests can change what is loading. The cast is valid because this
// constructor is what supplies the Files object.
struct TextBlocks : testing::TextBlockServices {
  TextBlocks() : TextBlockServices(std::make_unique<Files>()), fonts(static_cast<Files*>(fontSource)) {}
  // Makes a block at the origin with font size 20, the number that the expected sizes and scales
  // below are worked out from. It adds no ResolvedTextData, stroke, background or layout size;
  // tests that depend on those add them.
  ecs::Entity block(const std::string& content, float width, float height) {
    const ecs::Entity e = reg().create();
    Text props;
    props.text = content;
    props.fontFileUri = kDejaVu;
    props.fontSize = 20;
    reg().emplace<Text>(e, props);
    reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{0, 0, 0}, {width, height, 0}});
    reg().emplace<scene::SceneRef>(e, scene::SceneRef{scene});
    return e;
  }
  Files* fonts = nullptr;
};

// The plain run sets neither font nor size and so has to take both from the block, while the bold
// run overrides both. The runs meet at 6, the start of "world".
TEST(TextBlockLayout, RequestsTakeRunsFontSizesAndFontsFromTheBlock) {
  TextBlocks t;
  const ecs::Entity e = t.block("Hello world", 100, 100);
  auto& props = t.reg().get<Text>(e);
  TextRunProps bold;
  bold.font = kDejaVuBold;
  bold.fontSize = 36;
  bold.runStart = 6;
  bold.runEnd = 11;
  TextRunProps plain;
  plain.runStart = 0;
  plain.runEnd = 6;
  props.textRuns = {plain, bold};

  struct Case {
    types::DesignUnit unit;
    float dpi;
    float size;  // of the 20 pt block font
  };
  // Points become design units at 72 to the inch: 20 pt is 20 / 72 * 300 = 83.33 pixels at 300
  // dpi, 7.06 millimetres or 0.278 inches. The dpi enters the pixel sizes alone; the millimetre
  // and inch rows are set to 300 to show that it leaves them unchanged.
  const Case cases[] = {{types::DesignUnit::Pixel, 72, 20},
                        {types::DesignUnit::Pixel, 300, 20 / 72.0f * 300},
                        {types::DesignUnit::Millimeter, 300, 20 * 25.4f / 72},
                        {types::DesignUnit::Inch, 300, 20 / 72.0f}};
  for (const Case& c : cases) {
    t.reg().get<SceneProps>(t.scene).designUnit = c.unit;
    t.reg().get<SceneProps>(t.scene).dpi = c.dpi;
    const text::TextShapingRequest request = buildTextShapingRequest(t.services, e, 1.0f, true);
    ASSERT_EQ(request.runs.size(), 2u);
    EXPECT_NEAR(request.runs[0].style.fontSize, c.size, 1e-4f);
    // The run's 36 pt goes through the same conversion as the block's 20 pt, for example 150
    // pixels at 300 dpi.
    EXPECT_NEAR(request.runs[1].style.fontSize, c.size * 36 / 20, 1e-4f);
    EXPECT_EQ(request.runs[0].style.fontFileUri, kDejaVu);
    EXPECT_EQ(request.runs[1].style.fontFileUri, kDejaVuBold);
    // The text has 11 characters, so the end of 12 lies one position past it.
    EXPECT_EQ(request.runs[1].end, 12);  // the last run covers the end of the text
  }

  // A font still loading is replaced by the font shown before it.
  t.fonts->loading = kDejaVuBold;
  // The block's previous font and the default font are both kDejaVu here, so this shows that a
  // replacement happens but not which of the two was taken. The next but one test tells them
  // apart.
  EXPECT_EQ(buildTextShapingRequest(t.services, e, 1.0f, true).runs[1].style.fontFileUri, kDejaVu);
}

// Runs that follow one another in the same font ask for it once; a font
// taken up again after another is asked for again.
TEST(TextBlockLayout, ARequestAsksOnceForTheFontOfRunsInARow) {
  TextBlocks t;
  const ecs::Entity e = t.block("Hello world", 100, 100);
  // A run without a font falls back on the block's own, kDejaVu.
  const auto run = [](std::int32_t start, std::int32_t end, std::optional<std::string> font) {
    TextRunProps props;
    props.runStart = start;
    props.runEnd = end;
    props.font = std::move(font);
    return props;
  };
  // The fonts in order are regular, bold, bold, regular, regular. That makes three stretches, so
  // three requests are expected for five runs.
  t.reg().get<Text>(e).textRuns = {run(0, 2, {}), run(2, 4, kDejaVuBold), run(4, 6, kDejaVuBold), run(6, 8, {}),
                                   run(8, 11, {})};
  // The first pass has all fonts loaded, the second holds the bold one back.
  for (const std::string& loading : {std::string(), kDejaVuBold}) {
    t.fonts->loading = loading;
    // Without this the second pass would also count the requests of the first.
    t.fonts->asked.clear();
    const text::TextShapingRequest request = buildTextShapingRequest(t.services, e, 1.0f, true);
    std::vector<std::string> shown;
    for (const text::TextShapingRun& r : request.runs) shown.push_back(r.style.fontFileUri);
    // While the bold font loads, its runs show the regular one. The requests below still name the
    // bold file, since asking and showing are separate.
    const std::string& bold = loading.empty() ? kDejaVuBold : kDejaVu;
    EXPECT_EQ(shown, (std::vector<std::string>{kDejaVu, bold, bold, kDejaVu, kDejaVu})) << loading;
    // A font still loading is asked for once more, for the block's state.
    std::vector<std::string> asked{kDejaVu, kDejaVuBold, kDejaVu};
    // The extra request comes after those of the runs, which makes four in the second pass:
    // regular, bold, regular, bold.
    if (!loading.empty()) asked.push_back(kDejaVuBold);
    EXPECT_EQ(t.fonts->asked, asked) << loading;
  }
}

// Walks one block through loading, loaded, replaced, failed and recovered. Each step relies on the
// previous font that the earlier steps left on the entity.
TEST(TextBlockLayout, AFontStillLoadingShowsThePreviousFontAndKeepsTheBlockPending) {
  TextBlocks t;
  const std::string oblique = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
  const ecs::Entity e = t.block("Hello", 100, 100);
  // Building the request is also what updates the pending, error and previous-font components, so
  // this has to run before waitingOn or previous can see a change.
  auto shownFont = [&] { return buildTextShapingRequest(t.services, e, 1.0f, true).runs[0].style.fontFileUri; };
  // Returns marker strings instead of failing, so an unexpected state shows up readably in the
  // failure message. It takes the entity as a parameter because the state may sit on the block's
  // root.
  auto waitingOn = [&](ecs::Entity block) -> std::string {
    if (!t.reg().allOf<PendingState>(block)) return "<not pending>";
    const auto* waiting = t.reg().tryGet<WaitingOnResource>(block);
    return waiting != nullptr ? waiting->uri : "<no uri>";
  };
  auto previous = [&]() -> std::string {
    const auto* kept = t.reg().tryGet<PreviouslyLoadedFont>(e);
    return kept != nullptr ? kept->uri : "<none>";
  };

  // Never shown before: the default font, and the block waits for its own.
  t.reg().get<Text>(e).fontFileUri = kDejaVuBold;
  t.fonts->loading = kDejaVuBold;
  EXPECT_EQ(shownFont(), kDejaVu);
  // The default font shown in the meantime is not recorded as the previous font; that takes a font
  // of the block's own that has loaded.
  EXPECT_EQ(previous(), "<none>");
  EXPECT_EQ(waitingOn(e), kDejaVuBold);

  t.fonts->loading.clear();
  EXPECT_EQ(shownFont(), kDejaVuBold);
  EXPECT_EQ(previous(), kDejaVuBold);
  EXPECT_EQ(waitingOn(e), "<not pending>");

  // A new font on its way: the one shown before stays, and the block waits
  // on the font as the text names it.
  t.reg().get<Text>(e).fontFileUri = oblique + "#wght=700";
  // Files compares whole strings and this one has no "#wght=700", so the expected pending state
  // also shows that the source is asked for the file without its fragment. The waiting component
  // keeps the full name.
  t.fonts->loading = oblique;
  EXPECT_EQ(shownFont(), kDejaVuBold);
  EXPECT_EQ(waitingOn(e), oblique + "#wght=700");

  // A font that fails puts the block in an error naming it; a loaded font
  // ends the error.
  t.reg().get<Text>(e).fontFileUri = "file:///nowhere/missing.ttf";
  // The oblique font never finished loading, so the bold one is still the last font that was
  // shown. A failure keeps it on screen just as a pending load does.
  EXPECT_EQ(shownFont(), kDejaVuBold);
  // Error and pending exclude each other here: the failure ends the wait that the step before had
  // begun.
  EXPECT_FALSE(t.reg().allOf<PendingState>(e));
  ASSERT_TRUE(t.reg().allOf<ErrorState>(e));
  EXPECT_EQ(t.reg().get<ErrorState>(e).uri, "file:///nowhere/missing.ttf");
  t.reg().get<Text>(e).fontFileUri = kDejaVu;
  EXPECT_EQ(shownFont(), kDejaVu);
  EXPECT_FALSE(t.reg().allOf<ErrorState>(e));

  // A block with a root element reports its fonts there.
  const ecs::Entity root = t.reg().create();
  // loading still names the oblique file from the earlier step, so the next request is pending
  // again, this time with a root to report to.
  t.reg().emplace<RootElement>(e, RootElement{root});
  t.reg().get<Text>(e).fontFileUri = oblique;
  // Called for its effect on the components; the returned font does not matter here.
  shownFont();
  EXPECT_EQ(waitingOn(root), oblique);
  EXPECT_EQ(waitingOn(e), "<not pending>");
  t.reg().remove<RootElement>(e);

  // A block still looking up its legacy fonts stays pending.
  t.fonts->loading.clear();
  // The font itself is ready now, which would normally end the pending state as it did above. The
  // tag has to prevent that, because the lookup it stands for is not finished.
  t.reg().emplace<NeedsLegacyFontAssetLookupTag>(e);
  t.reg().emplace<PendingState>(e);
  EXPECT_EQ(shownFont(), oblique);
  EXPECT_TRUE(t.reg().allOf<PendingState>(e));

  // Without a font of its own a block shows the default font and keeps no
  // previous one.
  const ecs::Entity plain = t.block("Hello", 100, 100);
  t.reg().get<Text>(plain).fontFileUri.clear();
  EXPECT_EQ(buildTextShapingRequest(t.services, plain, 1.0f, true).runs[0].style.fontFileUri, kDejaVu);
  EXPECT_FALSE(t.reg().allOf<PreviouslyLoadedFont>(plain));
}

// "abc" has three characters, so a full range is 0 to 4, with the end one past the text as in the
// other requests.
TEST(TextBlockLayout, MalformedRunBoundsAreKeptInsideTheText) {
  TextBlocks t;
  const ecs::Entity e = t.block("abc", 100, 100);
  TextRunProps backwards;
  backwards.runStart = 2;
  backwards.runEnd = 1;
  TextRunProps outside;
  outside.runStart = -4;
  outside.runEnd = 99;
  TextRunProps overlapping;
  overlapping.runStart = 1;
  overlapping.runEnd = 3;
  overlapping.fontSize = 30;
  TextRunProps head;
  head.runStart = 0;
  head.runEnd = 2;
  struct Case {
    std::vector<TextRunProps> runs;
    std::vector<std::pair<int, int>> ranges;
  };
  // A run that ends before it starts is dropped, and if none is left one run covers the text. A
  // run of -4 to 99 is clamped to 0 to 4. In the third case that clamped run starts first and
  // covers everything, so the run from 1 to 3 has nothing left. In the fourth, 0 to 2 stays whole,
  // 1 to 3 is cut to start at 2, and its end is stretched to 4.
  const Case cases[] = {
      {{backwards}, {{0, 4}}},
      {{backwards, outside}, {{0, 4}}},
      {{overlapping, outside}, {{0, 4}}},
      {{overlapping, head}, {{0, 2}, {2, 4}}},  // in order of their starts, the later one cut
  };
  for (const Case& c : cases) {
    t.reg().get<Text>(e).textRuns = c.runs;
    const text::TextShapingRequest request = buildTextShapingRequest(t.services, e, 1.0f, true);
    std::vector<std::pair<int, int>> ranges;
    for (const auto& run : request.runs) ranges.emplace_back(run.start, run.end);
    EXPECT_EQ(ranges, c.ranges);
  }
  // It shapes and draws without trouble.
  EXPECT_EQ(shapeTextBlock(t.services, e, true, 100, 100).shaped->lines.size(), 1u);
}

// Text blocks whose shapes go through the shaped-text cache.
struct CachedTextBlocks : TextBlocks {
  // The cleanup service goes in first because the cache is constructed with a reference to it.
  CachedTextBlocks() {
    auto& cleanup = services.add(std::make_unique<core::EngineCleanupService>());
    services.add(std::make_unique<text::TextShapeCacheService>(cleanup));
  }
};

// Compares two ways to the same layout: measured at unbounded height and then placed at 60,
// against laid out at 60 with nothing cached. The values are compared exactly, so placing may not
// drift even by rounding.
TEST(TextBlockLayout, TextMeasuredAtOneHeightIsPlacedAtAnotherAsIfLaidOutThere) {
  const std::string content = "Design blocks lay out their text in lines that fit the frame";
  for (const auto alignment : {types::VerticalTextAlignment::Top, types::VerticalTextAlignment::Center,
                               types::VerticalTextAlignment::Bottom}) {
    for (const bool clip : {false, true}) {
      SCOPED_TRACE(std::to_string(int(alignment)) + (clip ? " clipped" : ""));
      // Both blocks need the same alignment and clipping, or the comparison would measure the
      // difference in style.
      const auto style = [&](CachedTextBlocks& t, ecs::Entity e) {
        t.reg().patch<Text>(e, [&](Text& p) {
          p.verticalAlignment = alignment;
          p.clipLinesOutsideOfFrame = clip;
        });
      };
      CachedTextBlocks t;
      const ecs::Entity e = t.block(content, 150, 60);
      style(t, e);
      // The result is dropped on purpose. The call fills the cache, so that the next one can start
      // from a shape measured at another height.
      shapeTextBlock(t.services, e, true, 150, kUnboundedTextSide);
      const auto placed = shapeTextBlock(t.services, e, true, 150, 60).shaped;
      // A second fixture has a cache of its own, so its layout at 60 cannot come from the
      // measurement made above.
      CachedTextBlocks fresh;
      const ecs::Entity f = fresh.block(content, 150, 60);
      style(fresh, f);
      const auto direct = shapeTextBlock(fresh.services, f, true, 150, 60).shaped;
      // Guards the comparison: with one or two lines, alignment and hidden lines would hardly be
      // put to the test.
      ASSERT_GT(direct->lines.size(), 2u);
      EXPECT_EQ(placed->height, direct->height);
      EXPECT_EQ(placed->offsetX, direct->offsetX);
      EXPECT_EQ(placed->offsetY, direct->offsetY);
      ASSERT_EQ(placed->lines.size(), direct->lines.size());
      for (std::size_t i = 0; i < direct->lines.size(); ++i) {
        EXPECT_EQ(placed->lines[i].bounds.x, direct->lines[i].bounds.x) << i;
        EXPECT_EQ(placed->lines[i].bounds.y, direct->lines[i].bounds.y) << i;
        EXPECT_EQ(placed->lines[i].isHidden, direct->lines[i].isHidden) << i;
        EXPECT_EQ(placed->lines[i].textEnd, direct->lines[i].textEnd) << i;
      }
      ASSERT_EQ(placed->runs.size(), direct->runs.size());
      // Placed in the height it measured, top-aligned text places alike:
      // one shape serves both.
      const auto measured = shapeTextBlock(fresh.services, f, true, 150, kUnboundedTextSide).shaped;
      const auto own = shapeTextBlock(fresh.services, f, true, 150, measured->height).shaped;
      // Compares the pointers, not the contents. Top alignment has to return the very same cached
      // shape, while centre and bottom have to return another object even though the height equals
      // the measured one.
      EXPECT_EQ(own.get() == measured.get(), alignment == types::VerticalTextAlignment::Top);
    }
  }
}

// The frame is zero by zero because the sides passed to shapeTextBlock decide the layout here, not
// the frame.
TEST(TextBlockLayout, LineCountsAndHeightsFollowTheWidth) {
  TextBlocks t;
  const ecs::Entity e = t.block("Design blocks lay out their text in lines that fit the frame", 0, 0);
  std::size_t previous = 0;
  float previousHeight = 0;
  // Ordered from widest to narrowest, as each pass has to give more lines and a greater height
  // than the one before. Reordering the widths breaks the test.
  for (float width : {kUnboundedTextSide, 400.0f, 150.0f}) {
    const TextShapingResult result = shapeTextBlock(t.services, e, true, width, kUnboundedTextSide);
    EXPECT_GT(result.shaped->lines.size(), previous) << width;
    EXPECT_GT(result.shaped->height, previousHeight) << width;
    previous = result.shaped->lines.size();
    previousHeight = result.shaped->height;
  }
  // A NaN width must not break the text at every word or fail; it gives one line.
  EXPECT_EQ(shapeTextBlock(t.services, e, true, std::nanf(""), 100).shaped->lines.size(), 1u);
}

// The 120 by 80 frame moved by (50, 40) covers x from 50 up to 170 and y from 40 up to 120, the
// limits tested in the loop. The surface is larger on all four sides, so ink that strays can be
// seen.
TEST(TextBlockLayout, DrawsInsideTheFrame) {
  TextBlocks t;
  const ecs::Entity e = t.block("Ink stays in the frame of this block", 120, 80);
  auto surface = gfx::Surface::makeRaster(300, 200);
  drawTextBlock(t.services, e, *surface->getCanvas(), gfx::Matrix::translate(50, 40));
  const gfx::Pixmap pixels = surface->peekPixels();
  int ink = 0, outside = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      // Skips faint pixels, so soft glyph edges count neither as ink nor as lying outside.
      if (pixels.getColor(x, y).a < 0.5f) continue;
      ++ink;
      if (x < 50 || x >= 170 || y < 40 || y >= 120) ++outside;
    }
  }
  // An empty picture would also have no ink outside, so a minimum amount is required first.
  EXPECT_GT(ink, 300);
  EXPECT_EQ(outside, 0);
  // A block without text props draws nothing.
  const ecs::Entity plain = t.reg().create();
  auto empty = gfx::Surface::makeRaster(10, 10);
  drawTextBlock(t.services, plain, *empty->getCanvas(), gfx::Matrix());
  EXPECT_EQ(empty->peekPixels().getColor(5, 5).a, 0.0f);
}

// Records the draws: bounds in canvas space and paints.
class DrawSpy final : public gfx::Canvas {
 public:
  DrawSpy() : gfx::Canvas(400, 400) {}
  struct Draw {
    gfx::Rect bounds;
    gfx::Paint paint;
    // How many clips had been applied since the last restore when the path was drawn.
    int clips = 0;
  };
  std::vector<Draw> draws;

 protected:
  void onDrawPath(const gfx::Path& path, const gfx::Paint& paint) override {
    // The matrix is applied at the time of the draw, since it may change afterwards. The bounds
    // are those of the path itself and do not include the width of a stroke.
    draws.push_back({getTotalMatrix().mapRect(path.bounds()), paint, clips_});
  }
  void onClipPath(const gfx::Path&, gfx::ClipOp, bool) override { ++clips_; }
  // Goes back to zero rather than to the count of an outer level, so the number means clips since
  // the latest restore.
  void onRestore(bool) override { clips_ = 0; }

 private:
  int clips_ = 0;
};

TEST(TextBlockLayout, BackgroundBoxGlyphStrokeAndDecorationsAreDrawn) {
  TextBlocks t;
  const ecs::Entity e = t.block("Hi", 100, 50);
  types::BackgroundColor background;
  background.enabled = true;
  background.color = types::makeSRGBColor(0, 1, 0, 1);
  background.paddingLeft = background.paddingTop = background.paddingRight = background.paddingBottom = 2;
  background.cornerRadius = 4;
  t.reg().emplace<types::BackgroundColor>(e, background);
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.width = 2;
  stroke.position = types::StrokePosition::Outer;
  stroke.color = types::makeSRGBColor(0, 0, 1, 1);
  t.reg().emplace<types::Stroke>(e, stroke);
  ResolvedTextData resolved;
  resolved.text = "Hi";
  resolved.backgroundColor = background.color;
  TextRunProps run;
  run.runEnd = 2;
  run.textDecorationLine = 1;  // underline
  // Asks for an underline that is not interrupted around glyphs, so it can be counted as a single
  // draw.
  run.textDecorationSkipInk = false;
  resolved.runs = {run};
  t.reg().emplace<ResolvedTextData>(e, resolved);

  DrawSpy spy;
  drawTextBlock(t.services, e, spy, gfx::Matrix::translate(10, 10));
  // The box with its paddings first, then the glyphs, the underline and the
  // outer stroke (twice as wide, clipped to outside the glyphs).
  ASSERT_EQ(spy.draws.size(), 4u);
  // The frame moved by 10 spans 10 to 110 across and 10 to 60 down; the padding of 2 widens it to
  // 8 to 112 and 8 to 62.
  EXPECT_EQ(spy.draws[0].bounds, (gfx::Rect{8, 8, 112, 62}));
  EXPECT_EQ(spy.draws[0].paint.color(), (gfx::Color4f{0, 1, 0, 1}));
  EXPECT_EQ(spy.draws[1].paint.style(), gfx::Paint::Style::Fill);
  EXPECT_GT(spy.draws[2].bounds.top, spy.draws[1].bounds.bottom - 1.0f);  // under the glyphs
  EXPECT_EQ(spy.draws[3].paint.style(), gfx::Paint::Style::Stroke);
  // A stroke is centred on its outline, so an outer stroke of 2 needs a width of 4 with the inner
  // half clipped away. The single clip checked below is that cut.
  EXPECT_EQ(spy.draws[3].paint.stroke().width, 4.0f);
  EXPECT_EQ(spy.draws[3].paint.color(), (gfx::Color4f{0, 0, 1, 1}));
  EXPECT_EQ(spy.draws[3].clips, 1);

  // A transparent background draws no box; a disabled stroke no stroke.
  t.reg().patch<types::BackgroundColor>(e, [](auto& b) { b.color = types::makeSRGBColor(0, 1, 0, 0); });
  // The colour is held in two components, and both are made transparent so that neither can bring
  // the box back.
  t.reg().patch<ResolvedTextData>(e, [](auto& r) { r.backgroundColor = types::makeSRGBColor(0, 1, 0, 0); });
  t.reg().patch<types::Stroke>(e, [](auto& s) { s.enabled = false; });
  DrawSpy plain;
  drawTextBlock(t.services, e, plain, gfx::Matrix());
  // The glyphs and the underline remain.
  EXPECT_EQ(plain.draws.size(), 2u);
}

TEST(TextBlockLayout, HiddenLinesShowWhileTheTextIsEditedButNotWhileItIsMoved) {
  TextBlocks t;
  // Supplies the registry that holds the settings changed further down.
  auto& main = t.services.add(std::make_unique<entities::MainEntitiesService>());
  // Three lines in a frame one line high: two lie outside it.
  const ecs::Entity e = t.block("one\ntwo\nthree", 200, 25);
  auto drawnLines = [&] {
    DrawSpy spy;
    drawTextBlock(t.services, e, spy, gfx::Matrix());
    std::set<float> tops;
    for (const DrawSpy::Draw& draw : spy.draws) {
      // The set collects the bottoms of the fills, despite its name, in steps of 10 units. Fills
      // on one line fall together, while lines at font size 20 lie far enough apart to give
      // different numbers, so its size is the number of lines drawn.
      if (draw.paint.style() == gfx::Paint::Style::Fill) tops.insert(std::round(draw.bounds.bottom / 10));
    }
    return tops.size();
  };
  EXPECT_EQ(drawnLines(), 1u);
  t.reg().emplace<editor::TextIsBeingEditedTag>(e);
  EXPECT_EQ(drawnLines(), 3u) << "while edited";
  t.reg().emplace<editor::TransformIsBeingEditedTag>(e);
  EXPECT_EQ(drawnLines(), 3u) << "moved without transform handles in the text edit mode";
  // Editing the text shows the hidden lines, and moving the block hides them again only with this
  // feature on. The tags are the same as in the check above; the setting alone takes the count
  // from 3 to 1.
  settings::getSettings(main.registry).features.textEditModeTransformHandlesEnabled = true;
  EXPECT_EQ(drawnLines(), 1u) << "moved with its handles while edited";
  t.reg().remove<editor::TransformIsBeingEditedTag>(e);
  EXPECT_EQ(drawnLines(), 3u);
  // A block that does not clip shows all its lines anyway.
  t.reg().remove<editor::TextIsBeingEditedTag>(e);
  t.reg().get<Text>(e).clipLinesOutsideOfFrame = false;
  EXPECT_EQ(drawnLines(), 3u);
}

TEST(TextBlockLayout, TheGlyphOutlineCoversTheLinesDrawingShows) {
  TextBlocks t;
  auto& main = t.services.add(std::make_unique<entities::MainEntitiesService>());
  const ecs::Entity e = t.block("one\ntwo\nthree", 200, 25);
  // Gives -1 when there is no outline. An outline of these lines has a positive bottom, so the two
  // cannot be confused.
  auto outlineBottom = [&]() -> float {
    const std::optional<gfx::Path> outline = getTextOutlinePath(t.services, e);
    return outline ? outline->bounds().bottom : -1.0f;
  };
  EXPECT_EQ(outlineBottom(), -1.0f) << "not resolved yet";
  // The outline needs the resolved text, though the Text component held the same words before.
  t.reg().emplace<ResolvedTextData>(e, ResolvedTextData{.text = "one\ntwo\nthree"});
  // Kept for the last comparison: once the hidden lines are left out again, the outline has to end
  // exactly where it did at first.
  const float firstLine = outlineBottom();
  EXPECT_GT(firstLine, 5.0f);
  EXPECT_LT(firstLine, 30.0f);
  t.reg().emplace<editor::TextIsBeingEditedTag>(e);
  EXPECT_GT(outlineBottom(), 50.0f) << "hidden lines while edited";
  settings::getSettings(main.registry).features.textEditModeTransformHandlesEnabled = true;
  t.reg().emplace<editor::TransformIsBeingEditedTag>(e);
  EXPECT_EQ(outlineBottom(), firstLine) << "and not while moved with the handles of the text edit mode";
  // Text on a path has no outline from its lines; nor has a block without
  // a frame.
  t.reg().get<Text>(e).baselinePath = "M0 0L100 0";
  EXPECT_EQ(outlineBottom(), -1.0f);
  t.reg().get<Text>(e).baselinePath.reset();
  t.reg().remove<DesignBlockFrame>(e);
  EXPECT_EQ(outlineBottom(), -1.0f);
}

TEST(TextBlockLayout, ASelectedTextOnAPathShowsItsPathOutsideExports) {
  TextBlocks t;
  const ecs::Entity e = t.block("Along", 200, 100);
  t.reg().get<Text>(e).baselinePath = "M10 10 L30 20";
  // The block has no stroke of its own and its glyphs are filled, so a stroked draw can only be
  // the outline of the path.
  auto outlines = [&](bool exporting) {
    DrawSpy spy;
    drawTextBlock(t.services, e, spy, gfx::Matrix::translate(5, 5), {}, false, exporting);
    std::vector<DrawSpy::Draw> found;
    for (const DrawSpy::Draw& draw : spy.draws) {
      if (draw.paint.style() == gfx::Paint::Style::Stroke) found.push_back(draw);
    }
    return found;
  };
  EXPECT_TRUE(outlines(false).empty()) << "not selected";
  t.reg().emplace<selection::SelectedTag>(e);
  const auto shown = outlines(false);
  ASSERT_EQ(shown.size(), 1u);
  // The path is fitted to the frame: (10, 10)-(30, 20) becomes the frame.
  EXPECT_EQ(shown[0].bounds, (gfx::Rect{5, 5, 205, 105}));
  EXPECT_EQ(shown[0].paint.color(), gfx::Color4f::fromARGB(kTextPathOutlineColor));
  EXPECT_EQ(shown[0].paint.stroke().width, 0.0f) << "a hairline";
  EXPECT_TRUE(outlines(true).empty()) << "exports show no path";
  // The curve command has no points, so the data is invalid. The block is still selected and not
  // exporting, which leaves the parse as the reason that nothing is drawn.
  t.reg().get<Text>(e).baselinePath = "M10 10 Q";
  EXPECT_TRUE(outlines(false).empty()) << "path data that does not parse";
}

// Runs coloured by range, the last one ending at the end of the text after
// a one-character run of the block's colour: every run's glyphs are filled
// with its own colour, in text order.
TEST(TextBlockLayout, GlyphsOfEachRunAreFilledWithTheRunColour) {
  TextBlocks t;
  // Wide enough to keep both words on one line, which the left-to-right check below depends on.
  const ecs::Entity e = t.block("Hello World", 380, 100);
  const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
  const types::Color blue = types::makeSRGBColor(0, 0, 1, 1);
  TextRunProps first;
  first.runEnd = 5;
  first.color = red;
  TextRunProps gap;
  gap.runStart = 5;
  gap.runEnd = 6;
  TextRunProps last;
  last.runStart = 6;
  last.runEnd = 11;
  last.color = blue;
  t.reg().get<Text>(e).textRuns = {first, gap, last};

  DrawSpy spy;
  drawTextBlock(t.services, e, spy, gfx::Matrix());
  std::vector<gfx::Color4f> fills;
  float previousRight = -1.0f;
  for (const DrawSpy::Draw& draw : spy.draws) {
    if (draw.paint.style() != gfx::Paint::Style::Fill) continue;
    fills.push_back(draw.paint.color());
    // Each fill has to start to the right of where the last one ended, so neither a wrong order
    // nor glyphs drawn twice would pass.
    EXPECT_GT(draw.bounds.left, previousRight);  // one line, left to right
    previousRight = draw.bounds.right;
  }
  // The space between the words has no ink.
  EXPECT_EQ(fills, (std::vector<gfx::Color4f>{{1, 0, 0, 1}, {0, 0, 1, 1}}));
}

TEST(TextBlockLayout, TextOnAPathIsOneLineAlongThePathMeasuredAfterLayout) {
  TextBlocks t;
  const ecs::Entity e = t.block("Along\nthe path", 60, 30);
  // The width is automatic so that updateTextOnPath can be seen to replace it with the frame's 60
  // units.
  t.reg().emplace<layout::Size>(e, layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::designUnits(30)});
  auto& props = t.reg().get<Text>(e);
  props.baselinePath = "M 0,0 L 100,0";
  // Outside the range on purpose; the update below has to bring it back to 1.
  props.pathOffset = 1.5f;

  // Line breaks become spaces of the same bytes; without a path they stay.
  const struct {
    // Each byte of a break becomes one space, so byte positions after it do not shift: "\r\n"
    // gives two spaces and the three-byte line separator gives three. The literal is split before
    // "b" because that letter would otherwise be read as part of the hexadecimal escape.
    std::string text;
    std::string shaped;
  } texts[] = {{"a\nb\r\nc", "a b  c"}, {"a\xE2\x80\xA8" "b", "a   b"}, {"plain", "plain"}};
  for (const auto& c : texts) {
    t.reg().get<Text>(e).text = c.text;
    EXPECT_EQ(buildTextShapingRequest(t.services, e, 1.0f, true).text, c.shaped);
    // The path is taken away for one request and put back afterwards, so that the next text starts
    // with a path again.
    t.reg().get<Text>(e).baselinePath.reset();
    EXPECT_EQ(buildTextShapingRequest(t.services, e, 1.0f, true).text, c.text);
    t.reg().get<Text>(e).baselinePath = "M 0,0 L 100,0";
  }
  t.reg().get<Text>(e).text = "Along\nthe path";
  // One line, though the frame is narrower than the text.
  EXPECT_EQ(shapeTextBlock(t.services, e, true, 60, 30).shaped->lines.size(), 1u);
  EXPECT_GT(shapeTextBlock(t.services, e, true, 60, 30).shaped->width, 60.0f);

  updateTextOnPath(t.services, e, 1.0f);
  EXPECT_EQ(t.reg().get<Text>(e).pathOffset, 1.0f);
  EXPECT_EQ(t.reg().get<layout::Size>(e).width, layout::LayoutValue::designUnits(60));
  ASSERT_TRUE(t.reg().allOf<TextOnPathContours>(e));
  ASSERT_TRUE(t.reg().allOf<TextBaselineAscenderY>(e));
  const TextOnPathContours& onPath = t.reg().get<TextOnPathContours>(e);
  EXPECT_FLOAT_EQ(onPath.measured.totalLength, 60.0f);  // the flat line stretched to the frame's width
  // The glyphs whose centres fall on the path's 60 units, one quadrilateral
  // each; the space and the line break have no ink.
  const auto closes = std::count(onPath.path.verbs().begin(), onPath.path.verbs().end(), gfx::PathVerb::Close);
  // The text has 14 characters, 12 of them with ink, so 12 is the most there can be. The text is
  // longer than the path, and glyphs whose centres fall beyond it are left out, so the lower limit
  // is loose.
  EXPECT_GE(closes, 4);
  EXPECT_LT(closes, 13);
  // A glyph needs just its centre on the path, so its edge may pass the end at 60. The margin of
  // 20 is the font size.
  EXPECT_LE(onPath.path.bounds().right, 60.0f + 20.0f);

  t.reg().get<Text>(e).pathOffset = std::nanf("");
  updateTextOnPath(t.services, e, 1.0f);
  EXPECT_EQ(t.reg().get<Text>(e).pathOffset, 0.0f);

  // A path that cannot be measured, or none, takes the components away.
  for (const std::optional<std::string>& path : {std::optional<std::string>("M 5 5"), std::optional<std::string>()}) {
    // Puts the components back first. The pass before removed them, and without this their absence
    // at the end would prove nothing.
    updateTextOnPath(t.services, e, 1.0f);
    ASSERT_TRUE(t.reg().allOf<TextOnPathContours>(e));
    t.reg().get<Text>(e).baselinePath = path;
    updateTextOnPath(t.services, e, 1.0f);
    EXPECT_FALSE(t.reg().allOf<TextOnPathContours>(e));
    EXPECT_FALSE(t.reg().allOf<TextBaselineAscenderY>(e));
    t.reg().get<Text>(e).baselinePath = "M 0,0 L 100,0";
  }
}

TEST(TextBlockLayout, AutomaticFontSizeFindsTheLargestScaleThatFits) {
  TextBlocks t;
  const ecs::Entity e = t.block("Shrink this text until it fits the frame", 200, 40);
  // The search needs two fixed sides; the end of this test shows that an automatic one turns it
  // off.
  t.reg().emplace<layout::Size>(e, layout::Size(200.0f, 40.0f));
  t.reg().patch<Text>(e, [](Text& p) { p.automaticFontSizeEnabled = true; });
  const float scale = automaticFontScale(t.services, e, 200, 40);
  EXPECT_LT(scale, 1.0f);
  // Lays the text out again at a given scale and checks it independently of the search: no line
  // wider than the frame and the whole no higher, with a small allowance for rounding.
  auto fitsAt = [&](float s) {
    const auto shaped = shapeTextBlock(t.services, e, false, 200, 40, s).shaped;
    bool narrow = true;
    for (const auto& line : shaped->lines) narrow = narrow && line.bounds.width <= 200.0001f;
    return narrow && shaped->height <= 40.0001f;
  };
  EXPECT_TRUE(fitsAt(scale));
  // A step of 0.1 in font size is 0.1 / 20 = 0.005 in scale. Twice that, 0.01 more, must no longer
  // fit, so the scale found cannot lie far below the largest.
  EXPECT_FALSE(fitsAt(scale + 0.1f / 20.0f * 2.0f));  // within the tolerance of the largest

  struct Case {
    float minimum, maximum, low, high;
  };
  // Font size 20: a minimum of 6 keeps the scale at or above 0.3; a maximum
  // of 6 as well leaves no room to search.
  for (const Case c : {Case{6, -1, 0.3f, 1.0f}, Case{6, 6, 0.3f, 0.3f}, Case{-1, -1, 0.001f, 1.0f}}) {
    t.reg().patch<Text>(e, [&](Text& p) {
      p.minAutomaticFontSize = c.minimum;
      p.maxAutomaticFontSize = c.maximum;
    });
    const float s = automaticFontScale(t.services, e, 200, 40);
    EXPECT_GE(s, c.low - 1e-6f) << c.minimum << " " << c.maximum;
    EXPECT_LE(s, c.high + 1e-6f) << c.minimum << " " << c.maximum;
  }
  // Short text in a big frame grows up to the maximum; an automatic side
  // switches the search off.
  t.reg().patch<Text>(e, [](Text& p) {
    p.text = "Hi";
    p.minAutomaticFontSize = -1;
    p.maxAutomaticFontSize = 30;
  });
  // The maximum of 30 over the font size of 20 gives 1.5, and two letters in a 200 by 400 frame
  // leave room for it.
  EXPECT_NEAR(automaticFontScale(t.services, e, 200, 400), 1.5f, 0.01f);
  t.reg().emplaceOrReplace<layout::Size>(e, layout::Size(layout::LayoutValue::autoValue(), layout::LayoutValue::designUnits(40)));
  // The same text and sides gave 1.5 just before, so the result of 1 comes from the automatic
  // width alone.
  EXPECT_EQ(automaticFontScale(t.services, e, 200, 400), 1.0f);
}

}  // namespace
}  // namespace qor::designblocks
