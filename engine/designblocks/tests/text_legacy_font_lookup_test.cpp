// The legacy font lookup of text blocks: the table of legacy references,
// the lookup of a reference in a typeface asset, and the per-update pass
// that gives a block and its runs the typefaces found.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_legacy_font_table.h"
#include "engine/designblocks/blocks/text/text_legacy_fonts.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {
namespace {

TEST(LegacyFontTable, ReferencesNameTheirTypefaceAndSubFamily) {
  // Pins the size of the table: adding or dropping a row means changing this number too.
  EXPECT_EQ(legacyFontRowCount(), 283u);
  struct Case {
    const char* reference;
    const char* typefaceUri;  // null: not in the table
    const char* subFamily;
  };
  // The expected values can't be derived by splitting the reference. "sourcesanspro" becomes
  // "source_sans_pro", "rasa_500" means "Medium", and "semibolditalic" and "extra_bold_italic"
  // both gain a space before "Italic". A bare stem has its own row, which may be "Bold" or
  // "Regular". The prefix is part of the match, so a known stem under the wrong prefix finds
  // nothing.
  const Case cases[] = {
      {"//velmar.dravik.fonts/archivo_semibold", "//velmar.typeface/archivo", "SemiBold"},
      {"//velmar.dravik.fonts/poppins", "//velmar.typeface/poppins", "Bold"},      // the bare stem
      {"//velmar.dravik.fonts/amaticsc", "//velmar.typeface/amaticsc", "Bold"},
      {"//velmar.dravik.fonts/bangers", "//velmar.typeface/bangers", "Regular"},
      {"//velmar.dravik.legacy-fonts/codystar_light", "//velmar.dravik.legacy-fonts/codystar", "Light"},
      {"//velmar.dravik.fonts/rasa_500", "//velmar.typeface/rasa", "Medium"},
      {"//velmar.dravik.fonts/sourcesanspro_semibolditalic", "//velmar.typeface/source_sans_pro",
       "SemiBold Italic"},
      {"//velmar.dravik.fonts/barlowcondensed_extra_bold_italic", "//velmar.typeface/barlow_condensed",
       "ExtraBold Italic"},
      {"//velmar.dravik.fonts/ostrich_sans_heavy", "//velmar.typeface/ostrich_sans", "Heavy"},
      {"//velmar.dravik.fonts/poppins_bold", nullptr, nullptr},            // poppins has no such key
      {"//velmar.dravik.fonts/codystar", nullptr, nullptr},                // its prefix is the legacy one
      {"//velmar.dravik.legacy-fonts/archivo_bold", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const LegacyFontRow* row = findLegacyFontRow(c.reference);
    // A row must be found exactly when the case expects one. After this check a null row is an
    // expected miss, and the loop moves on before reading it.
    ASSERT_EQ(row != nullptr, c.typefaceUri != nullptr);
    if (row == nullptr) continue;
    EXPECT_EQ(row->typefaceUri, c.typefaceUri);
    EXPECT_EQ(row->subFamily, c.subFamily);
  }
}

// A font with just the two values the lookup works with: the sub-family it is matched by and the
// uri it yields. The other fields keep their defaults.
assets::Font font(const std::string& uri, const std::string& subFamily) {
  assets::Font f;
  f.uri = uri;
  f.subFamily = subFamily;
  return f;
}

// The id and the name are separate because they play different parts: a reference is matched
// against the asset's id, while the name is what ends up in the text's typeface.
assets::AssetDefinition typefaceAsset(const std::string& id, const std::string& name,
                                      std::vector<assets::Font> fonts) {
  assets::AssetDefinition asset;
  asset.id = id;
  asset.payload.edit().typeface = assets::Typeface{name, std::move(fonts)};
  return asset;
}

const std::string kSemiBold = "https://fonts.test/archivo/Archivo-SemiBold.ttf";
const std::string kBold = "https://fonts.test/archivo/Archivo-Bold.ttf";

TEST(LegacyFontLookup, AReferenceFindsTheFontOfItsRowInTheAssetsTypeface) {
  // Bold comes first, so a lookup that simply took the first font would fail the SemiBold case.
  const auto archivo = typefaceAsset("velmar.typeface.archivo", "Archivo",
                                     {font(kBold, "Bold"), font(kSemiBold, "SemiBold")});
  // This id already has the form of a typeface uri, while the one of `archivo` is dotted; the
  // lookup has to accept both.
  const auto codystar = typefaceAsset("//velmar.dravik.legacy-fonts/codystar", "Codystar",
                                      {font("c-regular.ttf", "Regular"), font("c-light.ttf", "Light")});
  // Editing the copy's payload must leave `archivo` as it is: the cases below still find fonts in
  // it after this reset.
  auto noTypeface = archivo;
  noTypeface.payload.edit().typeface.reset();
  struct Case {
    const char* reference;
    const assets::AssetDefinition* asset;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"//velmar.dravik.fonts/archivo_semibold", &archivo, kSemiBold},
      {"//velmar.dravik.fonts/archivo_bold", &archivo, kBold},
      {"//velmar.dravik.fonts/archivo_light", &archivo, std::nullopt},    // the typeface lacks it
      {"//velmar.dravik.fonts/poppins", &archivo, std::nullopt},          // another typeface
      {"//velmar.dravik.fonts/archivo_semibold", &noTypeface, std::nullopt},
      {"archivo_semibold", &archivo, std::nullopt},                       // not a legacy reference
      {"//velmar.dravik.legacy-fonts/codystar", &codystar, std::string("c-regular.ttf")},
      {"//velmar.dravik.legacy-fonts/codystar_light", &codystar, std::string("c-light.ttf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(lookupLegacyFont(c.reference, *c.asset), c.found);
  }
  // The dotted id is turned into the form the table rows use, "velmar.typeface.archivo" into
  // "//velmar.typeface/archivo", which is how an asset and a row meet.
  EXPECT_EQ(legacyTypefaceUriOf(archivo), "//velmar.typeface/archivo");
  EXPECT_EQ(findFontBySubFamily("semibold", archivo.payload->typeface->fonts), std::nullopt);  // byte for byte
}

// An engine-like setup: the document-typefaces source registered first,
// then a local source of the host with typeface assets; the engine clock
// at 12 s.
struct LegacyFontLookups : testing::ShapesBlockFixture {
  assets::AssetRegistry* assets = nullptr;
  transitions::UpdateTimeService* clock = nullptr;
  // Receives the typefaces that lookups find. It is borrowed from the registry, like the sources
  // localSource() returns.
  assets::LocalAssetSource* documentTypefaces = nullptr;
  // The ids of the sources whose contents were announced as changed, in order.
  std::vector<std::string> contentChanges;

  LegacyFontLookups() {
    assets = &services.add(std::make_unique<assets::AssetRegistry>());
    clock = &services.add(std::make_unique<transitions::UpdateTimeService>());
    // The time is set by hand and moves only when a test changes it. At 12 s, a deadline of 42 s
    // is still 30 s away.
    clock->elapsedTime = 12.0;
    documentTypefaces = &localSource(std::string(assets::documentTypefacesSourceId));
    ecs::Sink{assets->contentsChangedSignal}.connectCallable(
        [this](const std::string& id) { contentChanges.push_back(id); });
  }
  // Adds an empty source and returns it for filling. Sources are visited in the order they were
  // added, so the order of the calls in a test matters.
  assets::LocalAssetSource& localSource(const std::string& id) {
    auto source = std::make_unique<assets::LocalAssetSource>(
        id, std::vector<std::string>{}, [](const auto&, const auto&) {}, [](const auto&, auto, const auto&) {});
    return static_cast<assets::LocalAssetSource&>(assets->add(id, std::move(source)));
  }
  // A text block as a legacy document leaves it: the reference, the font
  // file, the lookup tag and a deadline at 42 s.
  Entity legacyBlock(const std::string& reference, const std::string& fontFileUri = "",
                     std::vector<TextRunProps> runs = {}) {
    const Entity e = reg().create();
    Text text;
    text.text = "Legacy";
    text.externalReference = reference;
    text.fontFileUri = fontFileUri;
    text.textRuns = std::move(runs);
    reg().emplace<Text>(e, text);
    reg().emplace<NeedsLegacyFontAssetLookupTag>(e);
    // A point on the engine clock, not a duration: it is compared with elapsedTime.
    reg().emplace<assets::LegacyAssetLookupTimeout>(e, assets::LegacyAssetLookupTimeout{42.0});
    return e;
  }
  // Runs a single pass directly, without the rest of the block's update.
  void lookUp(Entity block) { TextBlock::performLegacyAssetLookups(services, *assets, *scene, block); }
  // waiting() and done() are not opposites: with only one of the two components present both are
  // false. A block left half cleaned up therefore fails whichever of them a test expects.
  bool waiting(Entity block) {
    return reg().allOf<PendingState>(block) && reg().allOf<NeedsLegacyFontAssetLookupTag>(block);
  }
  bool done(Entity block) {
    return !reg().allOf<PendingState>(block) && !reg().allOf<NeedsLegacyFontAssetLookupTag>(block);
  }
};

TEST_F(LegacyFontLookups, AFoundReferenceGivesTheBlockItsTypefaceAndFontAndRecordsTheTypeface) {
  auto& host = localSource("host");
  ASSERT_TRUE(host.addAsset(typefaceAsset("velmar.typeface.archivo", "Archivo", {font(kBold, "Bold"),
                                                                                  font(kSemiBold, "SemiBold")}))
                  .hasValue());
  const Entity block = legacyBlock("//velmar.dravik.fonts/archivo_semibold");
  lookUp(block);
  EXPECT_EQ(reg().get<Text>(block).typeface, "Archivo");
  EXPECT_EQ(reg().get<Text>(block).fontFileUri, kSemiBold);
  EXPECT_TRUE(done(block));
  // The typeface is recorded under its name as the id, not under the host asset's id, and with
  // both its fonts rather than just the one found.
  ASSERT_EQ(documentTypefaces->getAssets().size(), 1u);
  EXPECT_EQ(documentTypefaces->getAssets()[0].id, "Archivo");
  EXPECT_EQ(documentTypefaces->getAssets()[0].payload->typeface->fonts.size(), 2u);
  // Filling the host source sent no notice; the single one comes from recording the typeface.
  EXPECT_EQ(contentChanges, std::vector<std::string>{"velmar.document-typefaces"});

  // A second block of the same typeface adds nothing more.
  const Entity again = legacyBlock("//velmar.dravik.fonts/archivo_bold");
  // This reference leads to the other font of the typeface, so the block gets Bold, while the
  // typeface is already recorded and no second notice is sent.
  lookUp(again);
  EXPECT_EQ(reg().get<Text>(again).fontFileUri, kBold);
  EXPECT_EQ(documentTypefaces->getAssets().size(), 1u);
  EXPECT_EQ(contentChanges.size(), 1u);
  // False means that the typeface was there already and nothing was added.
  EXPECT_FALSE(addDocumentTypeface(*documentTypefaces, *host.getAssets()[0].payload->typeface));
}

TEST_F(LegacyFontLookups, AReferenceFoundNowhereWaitsUntilTheDeadline) {
  auto& host = localSource("host");
  // The right typeface with the wrong font: the row asks for "SemiBold" and only "Bold" is
  // offered. That counts as not found, and Bold is not taken instead.
  ASSERT_TRUE(host.addAsset(typefaceAsset("velmar.typeface.archivo", "Archivo", {font(kBold, "Bold")})).hasValue());
  const Entity block = legacyBlock("//velmar.dravik.fonts/archivo_semibold", "old/archivo_semibold.ttf");
  lookUp(block);
  EXPECT_TRUE(waiting(block));
  // Exactly the deadline: the wait ends when the clock reaches 42 s, not just after it.
  clock->elapsedTime = 42.0;
  lookUp(block);
  EXPECT_TRUE(done(block));
  // Giving up only clears the waiting state. The text keeps its font file and its reference, and
  // no typeface is recorded.
  EXPECT_EQ(reg().get<Text>(block).typeface, "");
  EXPECT_EQ(reg().get<Text>(block).fontFileUri, "old/archivo_semibold.ttf");
  EXPECT_EQ(reg().get<Text>(block).externalReference, "//velmar.dravik.fonts/archivo_semibold");
  EXPECT_TRUE(documentTypefaces->getAssets().empty());
  EXPECT_TRUE(contentChanges.empty());
}

// A font file the block already names gives way to the one found when it
// is the same file elsewhere or the old marker font; any other stays.
TEST_F(LegacyFontLookups, TheFoundFontReplacesOnlyAnEmptyOrEquivalentFontFile) {
  auto& host = localSource("host");
  ASSERT_TRUE(host.addAsset(typefaceAsset("velmar.typeface.archivo", "Archivo", {font(kSemiBold, "SemiBold")}))
                  .hasValue());
  struct Case {
    std::string fontFileUri;
    std::string expected;
  };
  // The second case has the file name of the found font under another path, the third is the
  // marker font, and the last is a different font that the block keeps.
  const Case cases[] = {
      {"", kSemiBold},
      {"bundle://fonts/Archivo-SemiBold.ttf", kSemiBold},
      {"bundle://fonts/velmar_font_permanent_marker.ttf", kSemiBold},
      {"bundle://fonts/Other.ttf", "bundle://fonts/Other.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fontFileUri);
    const Entity block = legacyBlock("//velmar.dravik.fonts/archivo_semibold", c.fontFileUri);
    lookUp(block);
    // The typeface is set in all the cases, also in the one where the block keeps "Other.ttf".
    EXPECT_EQ(reg().get<Text>(block).typeface, "Archivo");
    EXPECT_EQ(reg().get<Text>(block).fontFileUri, c.expected);
    EXPECT_TRUE(done(block));
  }
}

TEST_F(LegacyFontLookups, FontFilesOfATypefaceAndRunReferencesAreFoundToo) {
  auto& host = localSource("host");
  ASSERT_TRUE(host.addAsset(typefaceAsset("velmar.typeface.archivo", "Archivo", {font(kBold, "Bold"),
                                                                                  font(kSemiBold, "SemiBold")}))
                  .hasValue());
  TextRunProps byReference;
  // The text "Legacy" has six bytes: this run covers [0, 3) and the next one [3, 6).
  byReference.runEnd = 3;
  byReference.externalReference = "//velmar.dravik.fonts/archivo_bold";
  TextRunProps byFile;
  byFile.runStart = 3;
  byFile.runEnd = 6;
  // This run has no reference, so it can be resolved only by comparing its font file with the uris
  // of the typeface's fonts.
  byFile.font = kSemiBold;
  // The block's reference matches no row; its font file is a font of the
  // typeface.
  const Entity block = legacyBlock("//velmar.dravik.fonts/unknown", kSemiBold, {byReference, byFile});
  lookUp(block);
  const Text& text = reg().get<Text>(block);
  EXPECT_EQ(text.typeface, "Archivo");
  // Each run is resolved by itself: the first gets Bold although its block uses SemiBold, and the
  // second gains a typeface while its font stays the same.
  EXPECT_EQ(text.textRuns[0].typeface, "Archivo");
  EXPECT_EQ(text.textRuns[0].font, kBold);
  EXPECT_EQ(text.textRuns[1].typeface, "Archivo");
  EXPECT_EQ(text.textRuns[1].font, kSemiBold);
  EXPECT_TRUE(done(block));

  // A block that has its typeface is not looked up; its runs are.
  TextRunProps waitingRun;
  waitingRun.runEnd = 6;
  waitingRun.externalReference = "//velmar.dravik.fonts/poppins";
  // The host could resolve the block's own reference, since it offers Bold. That the font file
  // stays empty below therefore shows that the block was skipped, not that the search failed.
  const Entity named = legacyBlock("//velmar.dravik.fonts/archivo_bold", "", {waitingRun});
  // legacyBlock() leaves the typeface blank, so it is filled in before the pass runs.
  reg().patch<Text>(named, [](Text& t) { t.typeface = "Mine"; });
  lookUp(named);
  EXPECT_EQ(reg().get<Text>(named).typeface, "Mine");
  EXPECT_EQ(reg().get<Text>(named).fontFileUri, "");
  // One unresolved run is enough to keep the whole block waiting.
  EXPECT_TRUE(waiting(named));  // its run's typeface is offered nowhere
}

// Visiting stops at the source that leaves nothing pending. A typeface
// with a blank name resolves the block and still leaves its typeface
// blank, so a later source would name it if it were visited.
TEST_F(LegacyFontLookups, SourcesAfterTheOneThatResolvesEverythingAreNotVisited) {
  // `first` has to be added before `second`, as the test relies on that order of visits.
  auto& first = localSource("first");
  auto& second = localSource("second");
  ASSERT_TRUE(first.addAsset(typefaceAsset("velmar.typeface.archivo", " ", {font(kBold, "Bold")})).hasValue());
  ASSERT_TRUE(
      second.addAsset(typefaceAsset("velmar.typeface.archivo", "Archivo B", {font(kBold, "Bold")})).hasValue());
  const Entity block = legacyBlock("//velmar.dravik.fonts/archivo_bold");
  lookUp(block);
  // Had the second source been visited, it would have replaced the blank name with "Archivo B".
  EXPECT_EQ(reg().get<Text>(block).typeface, " ");
  EXPECT_TRUE(done(block));
  // Once the first source leaves something pending, the next is visited.
  first.removeAllAssets();
  // The first source now offers only SemiBold, so a reference to Bold stays pending after it and
  // the second source has to answer.
  ASSERT_TRUE(first.addAsset(typefaceAsset("velmar.typeface.archivo", "Archivo A", {font(kSemiBold, "SemiBold")}))
                  .hasValue());
  const Entity other = legacyBlock("//velmar.dravik.fonts/archivo_bold");
  lookUp(other);
  // The name comes from the source that had the font; "Archivo A" leaves no trace on the block.
  EXPECT_EQ(reg().get<Text>(other).typeface, "Archivo B");
}

// A version 12 document names its font by a legacy reference: loading
// marks the block, and its first update finds the typeface.
TEST_F(LegacyFontLookups, ALoadedLegacyDocumentFindsItsTypefaceOnItsFirstUpdate) {
  auto& host = localSource("host");
  ASSERT_TRUE(host.addAsset(typefaceAsset("velmar.typeface.archivo", "Archivo", {font(kSemiBold, "SemiBold")}))
                  .hasValue());
  constexpr const char* kVersion12Text = R"({
    "version": 12,
    "colorEnabled": true,
    "color": {"version": 3, "colorSpace": 0, "components": {"version": 1, "x": 0.0, "y": 0.0, "z": 0.0, "w": 1.0}},
    "backgroundColorEnabled": false,
    "backgroundColor": {"version": 3, "colorSpace": 0, "components": {"version": 1, "x": 1.0, "y": 1.0, "z": 1.0, "w": 1.0}},
    "text": "From 2019",
    "fontFileUri": "",
    "externalReference": "//velmar.dravik.fonts/archivo_semibold",
    "fontSize": 24.0,
    "alignment": 0,
    "verticalAlignment": 0,
    "lineHeight": 1.0,
    "letterSpacing": 0.0,
    "textRuns": [],
    "hideLinesOutsideOfFrame": false,
    "hasLayoutReferenceFrame": false,
    "layoutReferenceOrigin": {"version": 1, "x": 0.0, "y": 0.0, "z": 0.0},
    "layoutReferenceDimensions": {"version": 1, "x": 0.0, "y": 0.0, "z": 0.0}
  })";
  TextBlock type;
  const Entity block = make(type, kTextBlockKey);
  ASSERT_TRUE(load(type, block, kVersion12Text).hasValue());
  // Here loading itself adds the tag and the deadline, which legacyBlock() puts on by hand in the
  // other tests.
  EXPECT_TRUE(reg().allOf<NeedsLegacyFontAssetLookupTag>(block));
  // The deadline is counted from the engine clock at the load: 12 s + 30 s = 42 s.
  EXPECT_EQ(reg().get<assets::LegacyAssetLookupTimeout>(block).value, 42.0);  // 30 s after the load
  DesignBlockContext context;
  // The lookup has to run as part of the ordinary update, so lookUp() is not called. The clock
  // still stands at 12 s, so the block is done because its font was found, not because time ran
  // out.
  type.update(services, block, context);
  EXPECT_EQ(reg().get<Text>(block).typeface, "Archivo");
  EXPECT_EQ(reg().get<Text>(block).fontFileUri, kSemiBold);
  EXPECT_TRUE(done(block));
}

}  // namespace
}  // namespace qor::designblocks
