// Document entries of the scene and page blocks at every version, and the
// failures of untrusted entries.
#include <cmath>
#include <functional>
#include <string>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/blocks/design/scene_block.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {
namespace {

using Json = nlohmann::json;

// Gives a colour in its stored form, the components nested in an object with a version of their
// own. Colour space 0 with full tint is what the page tests read back as an sRGB colour:
// colorJson(1, 0, 0, 1) compares equal to makeSRGBColor(1, 0, 0, 1).
Json colorJson(float r, float g, float b, float a) {
  return Json{{"version", 5},
              {"colorSpace", 0},
              {"tint", 1.0},
              {"externalReference", ""},
              {"components", {{"version", 1}, {"x", r}, {"y", g}, {"z", b}, {"w", a}}}};
}

// The entry is dumped to text first, so a test runs the JSON parser as well as the entry reader.
// The current argument holds the props the entry is read over; tests pass their own to see which
// of its values an entry replaces.
Result<SceneEntry> readScene(const Json& entry, const SceneProps& current = {}) {
  SceneEntry result;
  // The lambda returns nothing, so a failure while reading reaches the test as the error of
  // readJsonObject, which the macro hands on in place of the entry.
  QOR_TRY_VOID(types::readJsonObject(entry.dump(), [&](cereal::JSONInputArchive& archive) {
    result = readSceneEntry(archive, current);
  }));
  return result;
}

// Null constraints mean that the scene has none, and the entry then gets no array for them. The
// result is parsed back into a Json value so that tests can look at single keys or edit them
// before reading.
Json writeScene(const SceneProps& props, const editor::MovementConstraintsByType* constraints) {
  auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { writeSceneEntry(archive, props, constraints); });
  // An ASSERT macro cannot stand here, because those return without a value and this function
  // returns a Json.
  EXPECT_TRUE(text.hasValue());
  return qor::types::parseJson(text.value());
}

// A complete and valid entry that other tests change in one or a few places. With "has_mode" true
// the mode is read, and with the constraints flag false the entry needs no array. Layout 2 is the
// horizontal stack and mode 1 is video.
Json sceneV12() {
  return Json{{"version", 12},
              {"designUnit", 1},
              {"dpi", 150.0},
              {"pixelScaleFactor", 2.0},
              {"pageFormatId", "a4"},
              {"pageDimensions", {{"version", 1}, {"width", 210.0}, {"height", 297.0}}},
              {"aspectRatioLock", false},
              {"layout", 2},
              {"mode", 1},
              {"has_mode", true},
              {"defaultPageDuration", 5.0},
              {"has_movement_constraints_by_type", false},
              {"fontSizeUnit", 0}};
}

// The checked props set here differ from what a version 1 entry falls back to, for example 72 dpi
// against 300 and inches against pixels. A field that was dropped on the way would therefore come
// back as another value and fail the comparison of the whole props.
TEST(BaseSceneEntry, RoundTripKeepsEveryWrittenField) {
  SceneProps props;
  props.designUnit = types::DesignUnit::Inch;
  props.fontSizeUnit = types::FontUnit::Pixel;
  props.dpi = 72.0f;
  props.pixelScaleFactor = 2.0f;
  props.pageFormatId = "letter";
  // These numbers, like the constraint values below, have an exact binary form, so the trip
  // through decimal text can be compared with plain equality.
  props.pageDimensions = {8.5f, 11.0f};
  props.aspectRatioLock = false;
  props.layout = types::SceneLayout::HorizontalStack;
  props.mode = types::SceneMode::Video;
  editor::MovementConstraintsByType constraints{{{"//velmar.qor/page", 0.5f}, {"//velmar.qor/text", 2.0f}}};

  const Json written = writeScene(props, &constraints);
  EXPECT_EQ(written["version"], 12);
  // No duration is set above, so the 5.0 comes from a default and not from this test.
  EXPECT_EQ(written["defaultPageDuration"], 5.0);
  EXPECT_EQ(written["movement_constraints_by_type"].size(), 2u);

  auto read = readScene(written);
  ASSERT_TRUE(read.hasValue()) << read.error().getMessage();
  EXPECT_EQ(read->props, props);
  ASSERT_TRUE(read->movementConstraints.has_value());
  EXPECT_EQ(*read->movementConstraints, constraints);
  // These three flags report what an old entry still needs after reading. A current entry leaves
  // them all unset, while version 1 sets the first two and a version 7 video scene sets the last.
  EXPECT_FALSE(read->automaticLayoutSize);
  EXPECT_FALSE(read->needsDurationMigration);
  EXPECT_FALSE(read->legacyVideoScene);
}

// An absent mode is a state of its own, different from any mode value. The writer leaves the key
// out, and the reader goes by "has_mode" alone, not by whether a "mode" key happens to be there.
TEST(BaseSceneEntry, WritesNoModeWhenAbsentAndReadsItBackAbsent) {
  SceneProps props;
  props.mode.reset();
  const Json written = writeScene(props, nullptr);
  EXPECT_FALSE(written.contains("mode"));
  EXPECT_FALSE(written.contains("movement_constraints_by_type"));
  Json entry = written;
  entry["mode"] = 1;  // ignored while "has_mode" is false
  SceneProps current;
  // The props read over have a mode on purpose: an entry without one must clear it, so a reader
  // that merely skipped the key would return Video here and fail.
  current.mode = types::SceneMode::Video;
  auto read = readScene(entry, current);
  ASSERT_TRUE(read.hasValue());
  EXPECT_FALSE(read->props.mode.has_value());
}

// An entry with nothing but its version is valid at version 1, so every value checked below is
// supplied by the reader. Changing one of these defaults would change how such old documents look.
TEST(BaseSceneEntry, VersionOneGetsTheOldDefaults) {
  auto read = readScene(Json{{"version", 1}});
  ASSERT_TRUE(read.hasValue()) << read.error().getMessage();
  const SceneProps& p = read->props;
  EXPECT_EQ(p.designUnit, types::DesignUnit::Pixel);
  EXPECT_EQ(p.dpi, 300.0f);
  EXPECT_EQ(p.pixelScaleFactor, 1.0f);
  EXPECT_EQ(p.pageDimensions, (types::Size2{800.0f, 600.0f}));
  EXPECT_EQ(p.layout, types::SceneLayout::VerticalStack);
  EXPECT_TRUE(p.aspectRatioLock);
  EXPECT_EQ(p.mode, types::SceneMode::Design);
  EXPECT_EQ(p.fontSizeUnit, types::FontUnit::Point);
  EXPECT_TRUE(read->automaticLayoutSize);
  EXPECT_TRUE(read->needsDurationMigration);
  // The entry has no mode to name it a video scene, so it reads as a design scene and the legacy
  // flag stays unset.
  EXPECT_FALSE(read->legacyVideoScene);
}

// Shows where the reading rules change between versions. The layout size is automatic at 3 but not
// at 5, the legacy video flag is set at 7 but not at 8, and a depth stack in a video scene turns
// free at 8 but stays at 9. Durations still need migration in all of these rows.
TEST(BaseSceneEntry, VersionTable) {
  struct Case {
    const char* name;
    int version;
    // A mode of -1 stands for an entry without the key. Modes 0 and 1 are design and video.
    int mode;
    int layout;
    types::SceneLayout expectedLayout;
    bool legacyVideo;
    bool durationMigration;
    bool automaticSize;
  };
  // For example, the row for version 8 with mode 1 and layout 3 expects Free, while the same mode
  // and layout at version 9 expect DepthStack. The design row at version 8 shows that the change
  // depends on the mode as well as the version.
  const Case cases[] = {
      {"v3 reads layout, not the lock", 3, -1, 2, types::SceneLayout::HorizontalStack, false, true, true},
      {"v5 has no mode key", 5, -1, 0, types::SceneLayout::Free, false, true, false},
      {"v7 video scene", 7, 1, 1, types::SceneLayout::VerticalStack, true, true, false},
      {"v7 design scene", 7, 0, 1, types::SceneLayout::VerticalStack, false, true, false},
      {"v8 video depth stack becomes free", 8, 1, 3, types::SceneLayout::Free, false, true, false},
      {"v8 design depth stack stays", 8, 0, 3, types::SceneLayout::DepthStack, false, true, false},
      {"v9 still migrates durations", 9, 1, 3, types::SceneLayout::DepthStack, false, true, false},
  };
  for (const auto& c : cases) {
    // Starting from the full entry leaves keys such as "defaultPageDuration" in older versions
    // too, and the reads must still succeed.
    Json entry = sceneV12();
    entry["version"] = c.version;
    entry["layout"] = c.layout;
    // The rows with a mode have no "has_mode" to announce it, so the reader must take "mode"
    // directly at versions 7 to 9. The other two keys go as well, which shows that these versions
    // do not ask for them.
    entry.erase("has_mode");
    entry.erase("fontSizeUnit");
    entry.erase("has_movement_constraints_by_type");
    if (c.version == 3) entry.erase("aspectRatioLock");
    if (c.mode < 0) {
      entry.erase("mode");
    } else {
      entry["mode"] = c.mode;
    }
    auto read = readScene(entry);
    ASSERT_TRUE(read.hasValue()) << c.name << ": " << read.error().getMessage();
    EXPECT_EQ(read->props.layout, c.expectedLayout) << c.name;
    EXPECT_EQ(read->legacyVideoScene, c.legacyVideo) << c.name;
    EXPECT_EQ(read->needsDurationMigration, c.durationMigration) << c.name;
    EXPECT_EQ(read->automaticLayoutSize, c.automaticSize) << c.name;
    // The font unit key was erased above, so Point is the fallback, as for version 1.
    EXPECT_EQ(read->props.fontSizeUnit, types::FontUnit::Point) << c.name;
    // The full entry has the lock off. With the key erased, a true value here can only be the
    // default of the old version.
    if (c.version == 3) {
      EXPECT_TRUE(read->props.aspectRatioLock);
    }
  }
}

// The constraints are stored as an array of key and value pairs, so one key can occur twice, which
// a map cannot hold. With "a" given as 1.0 and then 9.0, the read succeeds and gives 1.0; storing
// each pair by assignment would leave 9.0.
TEST(BaseSceneEntry, RepeatedConstraintKeyKeepsTheFirstValue) {
  Json entry = sceneV12();
  entry["has_movement_constraints_by_type"] = true;
  entry["movement_constraints_by_type"] = Json::array({{{"key", "a"}, {"value", 1.0}}, {{"key", "a"}, {"value", 9.0}}});
  auto read = readScene(entry);
  ASSERT_TRUE(read.hasValue()) << read.error().getMessage();
  ASSERT_TRUE(read->movementConstraints.has_value());
  EXPECT_EQ(read->movementConstraints->value.at("a"), 1.0f);
}

// Each row makes its edit to a fresh valid entry, so the failure comes from that edit alone. A bad
// entry must come back as an error that names the key or carries the archive's own message, not as
// a crash or a silent default.
TEST(BaseSceneEntry, UntrustedEntriesFailWithAnError) {
  struct Case {
    const char* name;
    void (*edit)(Json&);
    const char* message;
  };
  // The limits are tested close by where the range is small: layout 3 is the depth stack, so 4 is
  // the first value past it. The number 1e300 fits a double but not a float, whose largest value
  // is about 3.4e38, and 70000 is more than the 65535 that 16 bits can hold.
  const Case cases[] = {
      {"missing dpi", [](Json& e) { e.erase("dpi"); }, "provided NVP (dpi) not found"},
      {"zero dpi", [](Json& e) { e["dpi"] = 0.0; }, "dpi"},
      {"negative dpi", [](Json& e) { e["dpi"] = -72.0; }, "dpi"},
      {"dpi beyond float range", [](Json& e) { e["dpi"] = 1e300; }, "dpi"},
      {"dpi as text", [](Json& e) { e["dpi"] = "300"; }, "Serialization JSON error"},
      {"design unit out of range", [](Json& e) { e["designUnit"] = 3; }, "designUnit"},
      {"layout out of range", [](Json& e) { e["layout"] = 4; }, "layout"},
      {"mode out of range", [](Json& e) { e["mode"] = 7; }, "mode"},
      {"negative font unit", [](Json& e) { e["fontSizeUnit"] = -1; }, "fontSizeUnit"},
      {"version beyond 16 bits", [](Json& e) { e["version"] = 70000; }, "version"},
      {"constraints not an array of objects",
       [](Json& e) {
         // The flag has to be on for the array to be asked for: the unedited entry has the flag
         // off and no array, and it reads without an error.
         e["has_movement_constraints_by_type"] = true;
         e["movement_constraints_by_type"] = Json::array({1, 2});
       },
       "movement_constraints_by_type"},
      {"constraints missing", [](Json& e) { e["has_movement_constraints_by_type"] = true; },
       "provided NVP (movement_constraints_by_type) not found"},
  };
  for (const auto& c : cases) {
    Json entry = sceneV12();
    c.edit(entry);
    auto read = readScene(entry);
    // This must be an ASSERT, because the next statement takes the error, which exists only after
    // a failed read.
    ASSERT_FALSE(read.hasValue()) << c.name;
    EXPECT_NE(read.error().getMessage().find(c.message), std::string::npos)
        << c.name << ": " << read.error().getMessage();
  }
}

// JSON has no number for NaN, so the write must fail as a whole and give no text. The writer is
// called directly here because writeScene expects success.
TEST(BaseSceneEntry, NonFiniteValuesAreNotWritten) {
  SceneProps props;
  props.pixelScaleFactor = std::numeric_limits<float>::quiet_NaN();
  auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { writeSceneEntry(archive, props, nullptr); });
  EXPECT_FALSE(text.hasValue());
}

// --- page ------------------------------------------------------------------

Result<PageEntry> readPage(const Json& entry, const Page& current = {}) {
  PageEntry result;
  QOR_TRY_VOID(types::readJsonObject(entry.dump(), [&](cereal::JSONInputArchive& archive) {
    // Works as readScene does, with a page in place of the scene props: the current page is what
    // the entry is read over.
    result = readPageEntry(archive, current);
  }));
  return result;
}

// The stroke goes through its own writer, so this form follows the type when its fields change.
// The width of 3 is checked again by the last test.
Json strokeJson() {
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.width = 3.0f;
  stroke.style = types::StrokeStyle::Dashed;
  stroke.dashArray = {2.0f, 1.0f};
  auto text = types::toJson(stroke);
  return qor::types::parseJson(text.value());
}

// Four different margin values make a swapped side show up. The page entry holds background keys
// although neither the page nor the stroke given to the writer sets a background.
TEST(BasePageEntry, RoundTripAndFixedBackgroundKeys) {
  Page page;
  page.margin = {1.0f, 2.0f, 3.0f, 4.0f};
  page.marginEnabled = true;
  page.marginScale = 1.25f;
  page.titleTemplate = "Sheet {{qor.page_index}}";
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.width = 2.5f;
  stroke.style = types::StrokeStyle::Dotted;
  stroke.dashArray = {1.0f, 3.0f};

  auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { writePageEntry(archive, page, stroke); });
  ASSERT_TRUE(text.hasValue());
  const Json written = qor::types::parseJson(*text);
  EXPECT_EQ(written["version"], 10);
  EXPECT_EQ(written["margin"], (Json{{"version", 1}, {"x", 1.0}, {"y", 2.0}, {"z", 3.0}, {"w", 4.0}}));
  // Nothing above sets these, so the writer supplies them: the background is on, and its red and
  // alpha components are full.
  EXPECT_EQ(written["backgroundEnabled"], true);
  EXPECT_EQ(written["backgroundColor"]["components"]["x"], 1.0);
  EXPECT_EQ(written["backgroundColor"]["components"]["w"], 1.0);

  auto read = readPage(written);
  ASSERT_TRUE(read.hasValue()) << read.error().getMessage();
  EXPECT_EQ(read->page, page);
  ASSERT_TRUE(read->stroke.has_value());
  EXPECT_EQ(*read->stroke, stroke);
  // The background keys are in the entry, yet a version 10 read makes no legacy fill of them. It
  // gives no name and no exportable flag either.
  EXPECT_FALSE(read->legacyFill.has_value());
  EXPECT_FALSE(read->name.has_value());
  EXPECT_FALSE(read->exportable.has_value());
}

// A page's own grid is in its entry where it is not the default one, after
// the keys every entry has; an entry without it (an older document, or a
// page of the default grid) reads the default grid, also over a page that
// had another.
TEST(BasePageEntry, OwnGridOnlyWhereItIsNotTheDefault) {
  // One stroke serves all writes in this test, so two entries can differ only by their pages.
  const types::Stroke stroke;
  // The raw text is needed beside the parsed value because a Json object sorts its keys, which
  // loses the order in which they were written.
  const auto text = [&](const Page& page) {
    auto written = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { writePageEntry(archive, page, stroke); });
    EXPECT_TRUE(written.hasValue());
    // A failed write is already recorded above; the empty object lets the caller go on parsing.
    return written.valueOr("{}");
  };
  const auto write = [&](const Page& page) { return qor::types::parseJson(text(page)); };
  const Json plain = write(Page{});
  EXPECT_FALSE(plain.contains("guides"));

  Page page;
  page.guides.source = PageGuidesSource::Custom;
  page.guides.gridEnabled = true;
  page.guides.gridColor = types::makeSRGBColor(0.25f, 0.5f, 0.75f, 1.0f);
  page.guides.gridSpacingX = -0.5f;
  // A large value that a float can still hold, its limit being about 3.4e38. The bad entries
  // further down use 1e39, which is past it.
  page.guides.gridSpacingY = 3.0e38f;
  page.guides.gridSnapEnabled = true;
  const std::string raw = text(page);
  // A search that finds nothing gives the largest position and would also count as later, so the
  // check that the key is there follows below.
  EXPECT_GT(raw.find("\"guides\""), raw.find("\"backgroundEnabled\""));
  const Json written = qor::types::parseJson(raw);
  ASSERT_TRUE(written.contains("guides"));
  EXPECT_EQ(written["guides"]["source"], 1);
  // With the grid taken out, the entry must equal that of a default page, so an own grid adds one
  // key and alters no other.
  Json without = written;
  without.erase("guides");
  EXPECT_EQ(without, plain);

  auto read = readPage(written);
  ASSERT_TRUE(read.hasValue()) << read.error().getMessage();
  EXPECT_EQ(read->page.guides, page.guides);
  EXPECT_TRUE(std::signbit(read->page.guides.gridSpacingX));
  // One field at a time off its default.
  for (int field = 0; field < 6; ++field) {
    // A new page each time keeps the other five fields at their defaults. If the writer's test for
    // a default grid overlooked one field, the grid would be left out for that step and read back
    // as the default, which the comparison below catches.
    Page one;
    PageGuides& g = one.guides;
    if (field == 0) g.source = PageGuidesSource::Custom;
    if (field == 1) g.gridEnabled = true;
    if (field == 2) g.gridColor.tint = 0.5f;
    if (field == 3) g.gridSpacingX = 11.0f;
    if (field == 4) g.gridSpacingY = 0.0f;
    if (field == 5) g.gridSnapEnabled = true;
    auto again = readPage(write(one));
    ASSERT_TRUE(again.hasValue()) << field << ": " << again.error().getMessage();
    EXPECT_EQ(again->page.guides, g) << field;
  }

  // A member the reader does not know, as "guides" is to an older one, is
  // passed over.
  Json later = written;
  later["later"] = Json{{"version", 1}, {"x", 1.0}};
  auto passed = readPage(later);
  ASSERT_TRUE(passed.hasValue()) << passed.error().getMessage();
  EXPECT_EQ(passed->page, read->page);

  auto over = readPage(plain, page);
  ASSERT_TRUE(over.hasValue()) << over.error().getMessage();
  EXPECT_EQ(over->page.guides, PageGuides{});

  struct Bad {
    const char* name;
    std::function<void(Json&)> edit;
    const char* message;
  };
  // Custom is stored as 1, so 2 is the first source past it. Once "guides" is present its members
  // are required and checked: an erased colour is an error and does not fall back to the default
  // one.
  const Bad bad[] = {
      {"source beyond Custom", [](Json& e) { e["guides"]["source"] = 2; }, "Invalid enum value 2 for property source"},
      {"spacing beyond float range", [](Json& e) { e["guides"]["gridSpacingX"] = 1e39; }, "gridSpacingX"},
      {"switch as text", [](Json& e) { e["guides"]["gridSnapEnabled"] = "yes"; }, "gridSnapEnabled"},
      {"no colour", [](Json& e) { e["guides"].erase("gridColor"); }, "provided NVP (gridColor) not found"},
      {"guides as number", [](Json& e) { e["guides"] = 3; }, "guides"},
  };
  for (const auto& c : bad) {
    Json entry = written;
    c.edit(entry);
    auto failed = readPage(entry);
    ASSERT_FALSE(failed.hasValue()) << c.name;
    EXPECT_NE(failed.error().getMessage().find(c.message), std::string::npos)
        << c.name << ": " << failed.error().getMessage();
  }
}

// Version 1 has no margin keys, and the page gets a zero margin that is switched on. Its
// background colour has no switch beside it, so it becomes an enabled legacy fill.
TEST(BasePageEntry, VersionOneBecomesAnEnabledMarginWithALegacyBackground) {
  const Json entry{{"version", 1},
                   {"titleColor", colorJson(1, 1, 1, 1)},
                   {"backgroundColor", colorJson(1, 0, 0, 1)},
                   {"title", "Cover"}};
  auto read = readPage(entry);
  ASSERT_TRUE(read.hasValue()) << read.error().getMessage();
  EXPECT_EQ(read->page.margin, glm::vec4(0.0f));
  EXPECT_TRUE(read->page.marginEnabled);
  EXPECT_EQ(read->page.titleTemplate, "Page {{qor.page_index}}");
  EXPECT_EQ(read->page.marginScale, 1.0f);
  ASSERT_TRUE(read->legacyFill.has_value());
  EXPECT_TRUE(read->legacyFill->enabled);
  EXPECT_EQ(std::get<types::Color>(read->legacyFill->value.data), types::makeSRGBColor(1, 0, 0, 1));
  // The name is present but empty, which differs from the unset name of later versions; an unset
  // one would not compare equal to the empty string.
  EXPECT_EQ(read->name, std::string());  // the old title does not survive
  EXPECT_FALSE(read->stroke.has_value());
}

// Follows the keys as they come and go. The background becomes a legacy fill up to version 7 and
// is gone at 8, a name is reported below 6, and the title template is read from the entry in the
// rows from 7 on.
TEST(BasePageEntry, VersionTable) {
  const Json margin{{"version", 1}, {"x", 5.0}, {"y", 6.0}, {"z", 7.0}, {"w", 8.0}};
  struct Case {
    int version;
    Json keys;
    bool legacyFill;
    bool fillEnabled;
    // Unset means that the entry says nothing about export, which must stay apart from an explicit
    // false, as in the row for version 4.
    std::optional<bool> exportable;
    bool marginEnabled;
  };
  // At version 5 a background that is switched off still gives a fill, only a disabled one, so its
  // colour is kept. Versions 2 and 4 have no "marginEnabled" key and read as enabled.
  const Case cases[] = {
      {2, {{"titleColor", colorJson(0, 0, 0, 1)}, {"backgroundColor", colorJson(0, 1, 0, 1)}, {"title", "t"}},
       true, true, std::nullopt, true},
      {4, {{"backgroundColor", colorJson(0, 1, 0, 1)}, {"title", "t"}, {"exportable", false}}, true, true, false, true},
      {5,
       {{"backgroundColor", colorJson(0, 1, 0, 1)}, {"backgroundEnabled", false}, {"marginEnabled", false}},
       true, false, std::nullopt, false},
      {7,
       {{"backgroundColor", colorJson(0, 1, 0, 1)}, {"backgroundEnabled", true}, {"marginEnabled", true},
        {"titleTemplate", "P"}},
       true, true, std::nullopt, true},
      {8, {{"marginEnabled", true}, {"titleTemplate", "P"}}, false, false, std::nullopt, true},
  };
  for (const auto& c : cases) {
    Json entry = c.keys;
    entry["version"] = c.version;
    // Every row reads a margin from the entry, unlike version 1, where it is zero.
    entry["margin"] = margin;
    auto read = readPage(entry);
    ASSERT_TRUE(read.hasValue()) << c.version << ": " << read.error().getMessage();
    EXPECT_EQ(read->page.margin, glm::vec4(5, 6, 7, 8)) << c.version;
    EXPECT_EQ(read->page.marginEnabled, c.marginEnabled) << c.version;
    EXPECT_EQ(read->legacyFill.has_value(), c.legacyFill) << c.version;
    if (c.legacyFill) {
      EXPECT_EQ(read->legacyFill->enabled, c.fillEnabled) << c.version;
    }
    EXPECT_EQ(read->exportable, c.exportable) << c.version;
    // This follows the version and not the title key: the row for version 5 has no "title", and
    // still a name is expected.
    EXPECT_EQ(read->name.has_value(), c.version < 6) << c.version;
    if (c.version >= 6) {
      EXPECT_EQ(read->page.titleTemplate, "P");
    }
    EXPECT_FALSE(read->stroke.has_value()) << c.version;
  }
}

// The entries are written out in full because the required keys depend on the version. Version 7
// fails without a background colour, which version 8 does not need; version 9 asks for the stroke
// and version 10 for the margin scale too.
TEST(BasePageEntry, MissingKeysAndBadValuesFail) {
  const Json margin{{"version", 1}, {"x", 5.0}, {"y", 6.0}, {"z", 7.0}, {"w", 8.0}};
  struct Case {
    const char* name;
    Json entry;
    const char* message;
  };
  const Case cases[] = {
      {"v7 without background", {{"version", 7}, {"margin", margin}, {"backgroundEnabled", true},
                                 {"marginEnabled", true}, {"titleTemplate", ""}},
       "provided NVP (backgroundColor) not found"},
      {"v9 without stroke", {{"version", 9}, {"margin", margin}, {"marginEnabled", true}, {"titleTemplate", ""}},
       "provided NVP (stroke) not found"},
      {"v10 without marginScale",
       {{"version", 10}, {"margin", margin}, {"marginEnabled", true}, {"titleTemplate", ""}, {"stroke", strokeJson()}},
       "provided NVP (marginScale) not found"},
      {"margin as text",
       {{"version", 8}, {"margin", "wide"}, {"marginEnabled", true}, {"titleTemplate", ""}},
       "margin"},
      {"margin value beyond float range",
       {{"version", 8}, {"margin", {{"version", 1}, {"x", 1e100}, {"y", 0}, {"z", 0}, {"w", 0}}},
        {"marginEnabled", true}, {"titleTemplate", ""}},
       "x"},
      {"template as number",
       {{"version", 8}, {"margin", margin}, {"marginEnabled", true}, {"titleTemplate", 3}},
       "Serialization JSON error"},
  };
  for (const auto& c : cases) {
    auto read = readPage(c.entry);
    ASSERT_FALSE(read.hasValue()) << c.name;
    EXPECT_NE(read.error().getMessage().find(c.message), std::string::npos)
        << c.name << ": " << read.error().getMessage();
  }
}

// Versions 8 and 9 differ by the stroke. The same entry is read twice, first without the key at 8,
// where the stroke stays unset and is no error, then with the version raised and the key added.
TEST(BasePageEntry, VersionEightLeavesTheStrokeAndNineReadsIt) {
  const Json margin{{"version", 1}, {"x", 0.0}, {"y", 0.0}, {"z", 0.0}, {"w", 0.0}};
  Json entry{{"version", 8}, {"margin", margin}, {"marginEnabled", false}, {"titleTemplate", "x"}};
  auto v8 = readPage(entry);
  ASSERT_TRUE(v8.hasValue());
  EXPECT_FALSE(v8->stroke.has_value());
  entry["version"] = 9;
  entry["stroke"] = strokeJson();
  auto v9 = readPage(entry);
  ASSERT_TRUE(v9.hasValue()) << v9.error().getMessage();
  ASSERT_TRUE(v9->stroke.has_value());
  EXPECT_EQ(v9->stroke->width, 3.0f);
  // The margin scale is not in the entry, as it becomes a required key at version 10, so version 9
  // falls back to 1, which leaves the margin unscaled.
  EXPECT_EQ(v9->page.marginScale, 1.0f);
}

}  // namespace
}  // namespace qor::designblocks
