// The property table against the key catalogue, the key queries and the
// per-block key listing over every registered block type.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/properties/qor_property_keys.h"
#include "api/properties/qor_property_table.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/types/color.h"
#include "engine/types/gradient.h"

namespace qor::testing::appearance {
namespace {

// Compares a hand-written list of property keys with the live property table, then drives the
// public key queries against real blocks. The first tests read the table and the key normalisers
// directly and need no engine; those on the fixture go through the facade, so they also cover keys
// resolved by reflection rather than by the table. The listing test joins both halves: it creates
// one block per registered type, lists its keys, asks for the type of each and reads it with the
// matching getter. A key added, removed or retyped therefore needs its row here and the totals
// further down changed together.
enum Access { kReadWrite, kRead, kWrite };

// One expected table entry. The access value is the whole expectation for both directions:
// kReadWrite means readable and writable, kRead only readable, kWrite only writable.
struct CatalogueRow {
  const char* key;
  PropertyType type;
  Access access;
};

// The 111 keys of the catalogue with their types and access.
const CatalogueRow kCatalogue[] = {
    {"alwaysOnTop", PropertyType::Bool, kReadWrite},
    {"alwaysOnBottom", PropertyType::Bool, kReadWrite},
    {"animationEasing", PropertyType::Enum, kReadWrite},
    {"audio/totalDuration", PropertyType::Double, kRead},
    {"backgroundColor/color", PropertyType::Color, kReadWrite},
    {"backgroundColor/paddingTop", PropertyType::Float, kReadWrite},
    {"backgroundColor/paddingLeft", PropertyType::Float, kReadWrite},
    {"backgroundColor/paddingRight", PropertyType::Float, kReadWrite},
    {"backgroundColor/paddingBottom", PropertyType::Float, kReadWrite},
    {"backgroundColor/cornerRadius", PropertyType::Float, kReadWrite},
    {"backgroundColor/enabled", PropertyType::Bool, kReadWrite},
    {"blend/mode", PropertyType::Enum, kReadWrite},
    {"blur/enabled", PropertyType::Bool, kReadWrite},
    {"camera/zoomLevel", PropertyType::Float, kReadWrite},
    {"camera/clearColor", PropertyType::Color, kReadWrite},
    {"clipped", PropertyType::Bool, kReadWrite},
    {"contentFill/mode", PropertyType::Enum, kReadWrite},
    {"contentFill/horizontalAlignment", PropertyType::Enum, kReadWrite},
    {"contentFill/verticalAlignment", PropertyType::Enum, kReadWrite},
    {"crop/rotation", PropertyType::Float, kReadWrite},
    {"crop/scaleRatio", PropertyType::Float, kReadWrite},
    {"crop/scaleX", PropertyType::Float, kReadWrite},
    {"crop/scaleY", PropertyType::Float, kReadWrite},
    {"crop/translationX", PropertyType::Float, kReadWrite},
    {"crop/translationY", PropertyType::Float, kReadWrite},
    {"dropShadow/clip", PropertyType::Bool, kReadWrite},
    {"dropShadow/color", PropertyType::Color, kReadWrite},
    {"dropShadow/enabled", PropertyType::Bool, kReadWrite},
    {"dropShadow/offset/x", PropertyType::Float, kReadWrite},
    {"dropShadow/offset/y", PropertyType::Float, kReadWrite},
    {"dropShadow/blurRadius/x", PropertyType::Float, kReadWrite},
    {"dropShadow/blurRadius/y", PropertyType::Float, kReadWrite},
    {"effect/enabled", PropertyType::Bool, kReadWrite},
    {"fill/enabled", PropertyType::Bool, kReadWrite},
    {"fill/overprint", PropertyType::Bool, kReadWrite},
    {"fill/gradient/colors", PropertyType::Struct, kReadWrite},
    {"fill/image/imageFileURI", PropertyType::String, kReadWrite},
    {"fill/solid/color", PropertyType::Color, kReadWrite},
    {"fill/video/totalDuration", PropertyType::Double, kRead},
    {"fill/video/fileURI", PropertyType::String, kReadWrite},
    {"fill/video/sourceSet", PropertyType::Struct, kReadWrite},
    {"flip/horizontal", PropertyType::Bool, kWrite},
    {"flip/vertical", PropertyType::Bool, kWrite},
    {"globalBoundingBox/height", PropertyType::Float, kRead},
    {"globalBoundingBox/width", PropertyType::Float, kRead},
    {"globalBoundingBox/x", PropertyType::Float, kRead},
    {"globalBoundingBox/y", PropertyType::Float, kRead},
    {"height", PropertyType::Float, kReadWrite},
    {"height/mode", PropertyType::Enum, kReadWrite},
    {"includedInExport", PropertyType::Bool, kReadWrite},
    {"lastFrame/height", PropertyType::Float, kRead},
    {"lastFrame/width", PropertyType::Float, kRead},
    {"lastFrame/x", PropertyType::Float, kRead},
    {"lastFrame/y", PropertyType::Float, kRead},
    {"name", PropertyType::String, kReadWrite},
    {"opacity", PropertyType::Float, kReadWrite},
    {"movement/constraint", PropertyType::Float, kReadWrite},
    {"placeholder/enabled", PropertyType::Bool, kReadWrite},
    {"placeholderBehavior/enabled", PropertyType::Bool, kReadWrite},
    {"placeholderControls/showButton", PropertyType::Bool, kReadWrite},
    {"placeholderControls/showOverlay", PropertyType::Bool, kReadWrite},
    {"playback/duration", PropertyType::Double, kReadWrite},
    {"playback/looping", PropertyType::Bool, kReadWrite},
    {"playback/speed", PropertyType::Float, kReadWrite},
    {"playback/muted", PropertyType::Bool, kReadWrite},
    {"playback/playing", PropertyType::Bool, kReadWrite},
    {"playback/soloPlaybackEnabled", PropertyType::Bool, kReadWrite},
    {"playback/time", PropertyType::Double, kReadWrite},
    {"playback/timeOffset", PropertyType::Double, kReadWrite},
    {"playback/trimLength", PropertyType::Double, kReadWrite},
    {"playback/trimOffset", PropertyType::Double, kReadWrite},
    {"playback/volume", PropertyType::Float, kReadWrite},
    {"position/x", PropertyType::Float, kReadWrite},
    {"position/x/mode", PropertyType::Enum, kReadWrite},
    {"position/y", PropertyType::Float, kReadWrite},
    {"position/y/mode", PropertyType::Enum, kReadWrite},
    {"rotation", PropertyType::Float, kReadWrite},
    {"scene/designUnit", PropertyType::Enum, kReadWrite},
    {"scene/fontSizeUnit", PropertyType::Enum, kReadWrite},
    {"scene/mode", PropertyType::Enum, kReadWrite},
    {"selected", PropertyType::Bool, kReadWrite},
    {"stroke/color", PropertyType::Color, kReadWrite},
    {"stroke/cap", PropertyType::Enum, kReadWrite},
    {"stroke/startCap", PropertyType::Enum, kReadWrite},
    {"stroke/endCap", PropertyType::Enum, kReadWrite},
    {"stroke/cornerGeometry", PropertyType::Enum, kReadWrite},
    {"stroke/dashArray", PropertyType::Struct, kReadWrite},
    {"stroke/dashOffset", PropertyType::Float, kReadWrite},
    {"stroke/dashStartCap", PropertyType::Enum, kReadWrite},
    {"stroke/dashEndCap", PropertyType::Enum, kReadWrite},
    {"stroke/enabled", PropertyType::Bool, kReadWrite},
    {"stroke/overprint", PropertyType::Bool, kReadWrite},
    {"stroke/position", PropertyType::Enum, kReadWrite},
    {"stroke/style", PropertyType::Enum, kReadWrite},
    {"stroke/width", PropertyType::Float, kReadWrite},
    {"text/hasClippedLines", PropertyType::Bool, kRead},
    {"caption/hasClippedLines", PropertyType::Bool, kRead},
    {"text/text", PropertyType::String, kReadWrite},
    {"caption/text", PropertyType::String, kReadWrite},
    {"text/fontFileUri", PropertyType::String, kReadWrite},
    {"caption/fontFileUri", PropertyType::String, kReadWrite},
    {"textAnimationOverlap", PropertyType::Float, kReadWrite},
    {"textAnimationWritingStyle", PropertyType::Enum, kReadWrite},
    {"transformLocked", PropertyType::Bool, kReadWrite},
    {"highlightEnabled", PropertyType::Bool, kReadWrite},
    {"selectionEnabled", PropertyType::Bool, kReadWrite},
    {"type", PropertyType::String, kRead},
    {"uuid", PropertyType::String, kRead},
    {"visible", PropertyType::Bool, kReadWrite},
    {"width", PropertyType::Float, kReadWrite},
    {"width/mode", PropertyType::Enum, kReadWrite},
};

// Equal sizes plus a successful lookup for each row leave no room for an extra key in the table,
// provided the rows are distinct. A row listed twice would still count towards 111 and could hide
// one unlisted key, so keep the list free of duplicates.
TEST(PropertyTableTest, HoldsExactlyTheCatalogueKeysWithTheirTypesAndAccess) {
  ASSERT_EQ(std::size(kCatalogue), 111u);
  EXPECT_EQ(gProperties.mProperties.size(), 111u);
  // Availability is a second container with the same keys. Its size is pinned here and its
  // membership checked per row below, so a key registered in one container but not the other
  // fails.
  EXPECT_EQ(gProperties.mAvailability.size(), 111u);
  for (const auto& row : kCatalogue) {
    SCOPED_TRACE(row.key);
    const auto* entry = gProperties.find(row.key);
    // The entry is dereferenced below, so a missing key must end the test here. The rows after it
    // then go unchecked; the trace names the key that stopped the run.
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(gProperties.mAvailability.contains(row.key));
    EXPECT_EQ(entry->mType, row.type);
    // Phrased as "not the opposite single access", so a kReadWrite row satisfies both lines. For
    // flip/horizontal, which is kWrite, this expects false and the next line true.
    EXPECT_EQ(entry->isReadable(), row.access != kWrite);
    EXPECT_EQ(entry->isWritable(), row.access != kRead);
    // Entries that are not enumerations must carry this callable too, since the next line calls it
    // for each row. For those it has to return an error instead of being unset.
    ASSERT_TRUE(entry->mEnumValues);
    // Ties the two facts together in both directions: an Enum entry without names fails, and so
    // does a Float entry that offers some.
    EXPECT_EQ(entry->mEnumValues().hasValue(), row.type == PropertyType::Enum);
  }
}

// Counts from the table itself instead of the list above, so an edit that changes a row and its
// table entry alike still shows up as a shifted total. Each group sums to the table size:
// 36+30+21+9+7+5+3 = 111 by type and 95+14+2 = 111 by access.
TEST(PropertyTableTest, TotalsByKindAndAccess) {
  std::map<PropertyType, int> byType;
  std::map<Access, int> byAccess;
  for (const auto& [key, entry] : gProperties.mProperties) {
    ++byType[entry.mType];
    // The conditionals run from the widest case down: both directions, then readable, then what
    // remains. The last branch does not ask whether the entry is writable; the per-row access
    // checks of the previous test settle that.
    ++byAccess[entry.isReadable() && entry.isWritable() ? kReadWrite : entry.isReadable() ? kRead : kWrite];
  }
  EXPECT_EQ(byType[PropertyType::Float], 36);
  EXPECT_EQ(byType[PropertyType::Bool], 30);
  EXPECT_EQ(byType[PropertyType::Enum], 21);
  EXPECT_EQ(byType[PropertyType::String], 9);
  EXPECT_EQ(byType[PropertyType::Double], 7);
  EXPECT_EQ(byType[PropertyType::Color], 5);
  EXPECT_EQ(byType[PropertyType::Struct], 3);
  // Indexing the map creates a zero for a type that was never counted, so an absent type compares
  // as 0. No key is declared as Int or SourceSet; the video source set is registered as Struct,
  // which is why the generic reader further down has to tell the Struct keys apart by name.
  EXPECT_EQ(byType[PropertyType::Int], 0);
  EXPECT_EQ(byType[PropertyType::SourceSet], 0);
  EXPECT_EQ(byAccess[kReadWrite], 95);
  EXPECT_EQ(byAccess[kRead], 14);
  EXPECT_EQ(byAccess[kWrite], 2);
}

// Each near miss differs from the real key in one way: letter case, a trailing slash, a leading
// space, a leading slash and a missing last letter. A lookup that trimmed, folded case or matched
// prefixes would find at least one of them.
TEST(PropertyTableTest, LookupIsExact) {
  EXPECT_NE(gProperties.find("opacity"), nullptr);
  for (const char* near : {"Opacity", "opacity/", " opacity", "/opacity", "opacit"}) {
    EXPECT_EQ(gProperties.find(near), nullptr) << near;
  }
}

// Pins the count and both ends of each name list. Reordering that moves the first or last name
// fails here, as does adding or dropping one; a swap in the middle does not, so this is not a full
// comparison of the names.
TEST(PropertyTableTest, EnumeratorNamesInRegistrationOrder) {
  const struct {
    const char* key;
    std::size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {"blend/mode", 27, "PassThrough", "Luminosity"},
      {"animationEasing", 16, "Linear", "EaseInOutSpring"},
      {"contentFill/mode", 3, "Crop", "Contain"},
      {"stroke/style", 6, "Dashed", "Solid"},
      {"textAnimationWritingStyle", 4, "Block", "Word"},
      {"width/mode", 3, "Absolute", "Auto"},
      {"scene/fontSizeUnit", 2, "Pixel", "Point"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto names = gProperties.find(c.key)->mEnumValues();
    ASSERT_TRUE(names.hasValue());
    // Must stop the test on a mismatch, because front and back on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(names.value().size(), c.count);
    EXPECT_EQ(names.value().front(), c.first);
    EXPECT_EQ(names.value().back(), c.last);
  }
  // The counterpart for a key that exists but is no enumeration: the callable answers with its own
  // error id, distinct from that of an unknown key.
  EXPECT_EQ(errorIdOf(gProperties.find("opacity")->mEnumValues()), "BLOCK.PROPERTY_NOT_AN_ENUMERATION");
}

// Every normaliser is called through the same function pointer type. A short key gains the prefix,
// so "color" becomes "//velmar.qor/fill/color", while a key already carrying it comes back
// unchanged. Applying a normaliser twice therefore cannot double the prefix. The empty key is not
// rejected and yields the bare prefix.
TEST(PropertyKeyNormalisersTest, PrefixOnlyWhenMissing) {
  const struct {
    TypeKeyNormaliser normalise;
    const char* in;
    const char* out;
  } cases[] = {
      {toBlockTypeURI, "text", "//velmar.qor/text"},
      {toBlockTypeURI, "//velmar.qor/text", "//velmar.qor/text"},
      {toFillTypeURI, "color", "//velmar.qor/fill/color"},
      {toFillTypeURI, "//velmar.qor/fill/color", "//velmar.qor/fill/color"},
      {toEffectTypeURI, "adjustments/brightness", "//velmar.qor/effect/adjustments/brightness"},
      {toBlurTypeURI, "uniform", "//velmar.qor/blur/uniform"},
      {toBlockTypeURI, "", "//velmar.qor/"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.normalise(c.in), c.out) << c.in;
  const auto& order = typeKeyNormalisers();
  // Compares function addresses, so the sequence itself is fixed: block, fill, effect, blur.
  // Moving an entry would change which reading of an ambiguous short key is tried first.
  EXPECT_EQ(order[0], &toBlockTypeURI);
  EXPECT_EQ(order[1], &toFillTypeURI);
  EXPECT_EQ(order[2], &toEffectTypeURI);
  EXPECT_EQ(order[3], &toBlurTypeURI);
}

class PropertyQueriesTest : public AppearanceTest {};

// A slash-separated key is split into a component name and a member path, and the split point
// depends on which leading part is a registered type. The cases cover a nested member, two
// spellings of one component and a key with no match.
TEST_F(PropertyQueriesTest, KeyResolutionThroughTheNormalisers) {
  // The shortest registered prefix wins: "fill/color/..." names the colour
  // fill, whose props component is reflected under its qualified name.
  auto fill = getComponentNameAndProperty(services(), "fill/color/color/r");
  ASSERT_TRUE(fill.hasValue());
  // Of "fill/color/color/r" the leading "fill/color" is used up by the type, and the rest stays
  // joined as a member path with its slash.
  EXPECT_EQ(fill.value().property, "color/r");
  // A result of 0 from find means the name starts with the text; a name lacking it gives npos and
  // fails.
  EXPECT_EQ(fill.value().componentName.find("qor/"), 0u);
  auto shortForm = getComponentNameAndProperty(services(), "adjustments/brightness");
  auto longForm = getComponentNameAndProperty(services(), "effect/adjustments/brightness");
  ASSERT_TRUE(shortForm.hasValue());
  ASSERT_TRUE(longForm.hasValue());
  // "adjustments" reaches the effect through the effect normaliser and "effect/adjustments"
  // through the block one, and both must end at the same component, so callers may use either
  // spelling.
  EXPECT_EQ(shortForm.value().componentName, longForm.value().componentName);
  EXPECT_EQ(shortForm.value().property, "brightness");
  EXPECT_EQ(longForm.value().property, "brightness");
  auto missing = getComponentNameAndProperty(services(), "nothing/here");
  ASSERT_FALSE(missing.hasValue());
  EXPECT_EQ(missing.error().id(), "BLOCK.PROPERTY_NOT_FOUND");
  // When nothing matches, the error carries the complete key as it was passed in, not a remainder.
  EXPECT_EQ(stringParam(missing.error(), "property"), "nothing/here");
}

// The same facts as in the table tests, asked through the public interface, plus the error ids a
// caller sees. The order of precedence matters: an unknown key is reported as not found, while a
// known key of the wrong type is reported as not an enumeration.
TEST_F(PropertyQueriesTest, TypeAccessAndEnumerationQueries) {
  EXPECT_EQ(qor().getPropertyType("opacity").value(), PropertyType::Float);
  EXPECT_EQ(qor().getPropertyType("audio/totalDuration").value(), PropertyType::Double);
  EXPECT_TRUE(qor().isPropertyWritable("flip/horizontal").value());
  EXPECT_FALSE(qor().isPropertyReadable("flip/horizontal").value());
  EXPECT_TRUE(qor().isPropertyReadable("uuid").value());
  EXPECT_FALSE(qor().isPropertyWritable("uuid").value());
  EXPECT_EQ(errorIdOf(qor().getEnumValues("opacity")), "BLOCK.PROPERTY_NOT_AN_ENUMERATION");
  for (const char* key : {"nothing/here", "Opacity"}) {
    SCOPED_TRACE(key);
    // errorIdOf turns results of four different types into one common type, which lets them share
    // a braced list and a single expectation.
    for (auto id : {errorIdOf(qor().getPropertyType(key)), errorIdOf(qor().isPropertyReadable(key)),
                    errorIdOf(qor().isPropertyWritable(key)), errorIdOf(qor().getEnumValues(key))}) {
      EXPECT_EQ(id, "BLOCK.PROPERTY_NOT_FOUND");
    }
  }
  auto noMember = qor().getPropertyType("animation/baseline/noSuchMember");
  ASSERT_FALSE(noMember.hasValue());
  // A third outcome between found and not found: "animation/baseline" resolves to a component, but
  // the component has no such member. The error then names the resolved component and only the
  // remaining member path, unlike the not-found error with its full key.
  EXPECT_EQ(noMember.error().id(), "BLOCK.COMPONENT_NO_PROPERTY");
  EXPECT_EQ(stringParam(noMember.error(), "component"), "qor/designblocks/BaselineAnimation");
  EXPECT_EQ(stringParam(noMember.error(), "property"), "noSuchMember");
}

// Reads `key` with the reader of its own kind; the error id, or "".
std::string readWithOwnKind(QOR& qor, Block block, const std::string& key, PropertyType type) {
  // There is no default case, so a type without a case of its own falls out to the text after the
  // switch, which is not an engine error id.
  switch (type) {
    case PropertyType::Bool: return errorIdOf(qor.getBool(block, key));
    case PropertyType::Int: return errorIdOf(qor.getInt(block, key));
    case PropertyType::Float: return errorIdOf(qor.getFloat(block, key));
    case PropertyType::Double: return errorIdOf(qor.getDouble(block, key));
    case PropertyType::String: return errorIdOf(qor.getString(block, key));
    case PropertyType::Color: return errorIdOf(qor.getColor(block, key));
    case PropertyType::Enum: return errorIdOf(qor.getEnum(block, key));
    case PropertyType::SourceSet: return errorIdOf(qor.getSourceSet(block, key));
    // The Struct type alone does not say which getter fits, so the key decides. A new readable
    // Struct key needs a line here; otherwise it returns the empty text and is never actually
    // read.
    case PropertyType::Struct:
      if (key == "fill/gradient/colors") return errorIdOf(qor.getGradientColorStops(block, key));
      if (key == "fill/video/sourceSet") return errorIdOf(qor.getSourceSet(block, key));
      return "";  // the dash array has only its dedicated reader
  }
  return "unhandled kind";
}

// Checks that whatever findAllProperties lists for a freshly created block can also be typed and
// read. It covers each registered type, so a newly registered block type is included without any
// change here.
TEST_F(PropertyQueriesTest, EveryRegisteredBlockTypeListsSortedUniqueKeysThatReadWithTheirKind) {
  std::vector<std::string> typeKeys;
  // The type keys are copied out first, so no block is created while the registry is still being
  // iterated.
  services().get<designblocks::DesignBlocksRegistry>().forEach(
      [&](const std::string& key, designblocks::IDesignBlock&) { typeKeys.push_back(key); });
  // Without this an empty registry would let the loop below pass with nothing checked.
  ASSERT_FALSE(typeKeys.empty());
  // These ids mean that a listed key is unknown, has no member behind it or was read with the
  // wrong getter. Other errors are accepted, because a new block may refuse a read for reasons of
  // its own state.
  const std::set<std::string> forbidden = {"BLOCK.PROPERTY_NOT_FOUND", "BLOCK.PROPERTY_NOT_FOUND_WITH_HINT",
                                           "BLOCK.PROPERTY_GETTER_MISMATCH", "BLOCK.COMPONENT_NO_PROPERTY",
                                           "UTILS.REFLECTION_UNSUPPORTED_TYPE"};
  for (const auto& typeKey : typeKeys) {
    SCOPED_TRACE(typeKey);
    const Block block = toBlock(designblocks::DesignBlockActions::createBlock(services(), typeKey));
    auto keys = qor().findAllProperties(block);
    ASSERT_TRUE(keys.hasValue()) << keys.error().getMessage();
    const auto& list = keys.value();
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // Finds equal neighbours only, which amounts to a check for duplicates just because the list
    // is sorted; it relies on the line above.
    EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), "type"), list.end());
    for (const auto& key : list) {
      SCOPED_TRACE(key);
      auto type = qor().getPropertyType(key);
      ASSERT_TRUE(type.hasValue());
      auto readable = qor().isPropertyReadable(key);
      ASSERT_TRUE(readable.hasValue());
      // Write-only keys such as flip/horizontal may be listed but have no getter to try.
      if (!readable.value()) continue;
      const std::string id = readWithOwnKind(qor(), block, key, type.value());
      EXPECT_FALSE(forbidden.contains(id)) << id;
    }
  }
}

// Shows that the listing depends on the block: an effect lists its own reflected members in the
// long "effect/..." spelling beside the shared effect/enabled, but not alwaysOnTop, and a graphic
// has none of the effect members.
TEST_F(PropertyQueriesTest, ListingOfEffectAndGraphicBlocks) {
  const Block effect = detached("//velmar.qor/effect/adjustments");
  const Block shape = graphic();
  auto effectKeys = qor().findAllProperties(effect).value();
  auto graphicKeys = qor().findAllProperties(shape).value();
  auto has = [](const std::vector<std::string>& keys, const char* key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  EXPECT_TRUE(has(effectKeys, "effect/adjustments/brightness"));
  EXPECT_TRUE(has(effectKeys, "effect/enabled"));
  EXPECT_FALSE(has(graphicKeys, "effect/adjustments/brightness"));
  EXPECT_FALSE(has(effectKeys, "alwaysOnTop"));
  EXPECT_TRUE(has(graphicKeys, "opacity"));
  EXPECT_TRUE(has(graphicKeys, "uuid"));
  // A handle whose block was destroyed and one that was never given out produce the same error, so
  // callers cannot tell the two apart by id.
  EXPECT_EQ(errorIdOf(qor().findAllProperties(destroyedBlock())), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().findAllProperties(kNeverIssued)), "BLOCK.UNKNOWN");
}

TEST_F(PropertyQueriesTest, UnregisteredTypeKeyIsAnErrorNotAnAbort) {
  const Block block = graphic();
  // Overwrites the stored type key directly in the registry, leaving a live block whose type is
  // not registered. The block itself still passes as existing, so the error must be about its type
  // and not the BLOCK.UNKNOWN of a dead handle.
  reg().get<designblocks::DesignBlockType>(toEntity(block)).key = "//elsewhere/unknown";
  auto keys = qor().findAllProperties(block);
  ASSERT_FALSE(keys.hasValue());
  EXPECT_EQ(keys.error().id(), "BLOCK.UNKNOWN_BLOCK_TYPE");
}

}  // namespace
}  // namespace qor::testing::appearance
