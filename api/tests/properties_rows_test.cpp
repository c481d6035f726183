// The table rows of the identity flags, opacity, blend mode and stroke, read
// and written by key: each key reads what its facade getter reads, writes
// what its setter writes, and answers its facade's own errors when the
// block lacks the component behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"

namespace qor::testing::appearance {
namespace {

// Adds a way to take components off a block, which puts it in the state where a key is known but
// the data behind it is gone.
class PropertyRowsTest : public AppearanceTest {
 public:
  // Removes the component directly from the registry, so no facade check or follow-up runs. The
  // component type cannot be deduced from the argument and must be named in the call, as in
  // strip<types::Opacity>(block).
  template <typename C>
  void strip(Block block) {
    scene().registry.remove<C>(toEntity(block));
  }
};

// The rows run in order on one block and build on each other, so they cannot be reordered freely:
// the "alwaysOnBottom" row expects the flag set just before it to be cleared, and the
// "stroke/style" row relies on the width set above it.
TEST_F(PropertyRowsTest, KeysReadAndWriteThroughTheirFacadeMethods) {
  const Block block = graphic();
  // Write and read are stored as functions so that they run inside the loop, one row at a time.
  // Plain results, as in the error tables, would all be computed while the array was being built,
  // and each read would then be tied to that moment instead.
  struct Case {
    const char* key;
    std::function<bool()> writeByKey;
    std::function<bool()> readDirect;
  };
  // Declared ahead of the table because the lambdas capture it by reference; it has to outlive the
  // loop that calls them.
  const types::Color blue = types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f);
  const Case cases[] = {
      {"alwaysOnTop", [&] { return qor().setBool(block, "alwaysOnTop", true).hasValue(); },
       [&] { return qor().isAlwaysOnTop(block).value(); }},
      {"alwaysOnBottom", [&] { return qor().setBool(block, "alwaysOnBottom", true).hasValue(); },
       [&] { return qor().isAlwaysOnBottom(block).value() && !qor().isAlwaysOnTop(block).value(); }},
      {"includedInExport", [&] { return qor().setBool(block, "includedInExport", false).hasValue(); },
       [&] { return !qor().isIncludedInExport(block).value(); }},
      {"name", [&] { return qor().setString(block, "name", " a b ").hasValue(); },
       [&] { return qor().getName(block).value() == " a b "; }},
      {"opacity", [&] { return qor().setFloat(block, "opacity", 0.0f).hasValue(); },
       [&] { return qor().getOpacity(block).value() == 0.0f; }},
      {"blend/mode", [&] { return qor().setEnum(block, "blend/mode", "Screen").hasValue(); },
       [&] { return qor().getBlendMode(block).value() == types::BlendMode::Screen; }},
      {"stroke/enabled", [&] { return qor().setBool(block, "stroke/enabled", true).hasValue(); },
       [&] { return qor().getStrokeEnabled(block).value(); }},
      {"stroke/color", [&] { return qor().setColor(block, "stroke/color", blue).hasValue(); },
       [&] { return qor().getStrokeColor(block).value() == blue; }},
      {"stroke/width", [&] { return qor().setFloat(block, "stroke/width", 2.0f).hasValue(); },
       [&] { return qor().getStrokeWidth(block).value() == 2.0f; }},
      // The style brings its pattern and caps, computed at the width of the moment.
      {"stroke/style", [&] { return qor().setEnum(block, "stroke/style", "Dotted").hasValue(); },
       [&] {
         // The pattern {0, 4} belongs to the width of 2.0 written by the previous row; another
         // width there would call for other numbers here. The caps are checked too, since the
         // single style write has to set them as well.
         return qor().getStrokeStyle(block).value() == types::StrokeStyle::Dotted &&
                qor().getStrokeDashArray(block).value() == std::vector<float>{0.0f, 4.0f} &&
                qor().getStrokeDashStartCap(block).value() == types::StrokeCap::Round;
       }},
      {"stroke/position", [&] { return qor().setEnum(block, "stroke/position", "Outer").hasValue(); },
       [&] { return qor().getStrokePosition(block).value() == types::StrokePosition::Outer; }},
      {"stroke/cornerGeometry", [&] { return qor().setEnum(block, "stroke/cornerGeometry", "Bevel").hasValue(); },
       [&] { return qor().getStrokeCornerGeometry(block).value() == types::StrokeCornerGeometry::Bevel; }},
      {"stroke/cap", [&] { return qor().setEnum(block, "stroke/cap", "Square").hasValue(); },
       [&] { return qor().getStrokeEndCap(block).value() == types::StrokeCap::Square; }},
      {"stroke/startCap", [&] { return qor().setEnum(block, "stroke/startCap", "Butt").hasValue(); },
       [&] { return qor().getStrokeCap(block).value() == types::StrokeCap::Butt; }},
      {"stroke/endCap", [&] { return qor().setEnum(block, "stroke/endCap", "Round").hasValue(); },
       [&] { return qor().getStrokeEndCap(block).value() == types::StrokeCap::Round; }},
      {"stroke/dashStartCap", [&] { return qor().setEnum(block, "stroke/dashStartCap", "Square").hasValue(); },
       [&] { return qor().getStrokeDashStartCap(block).value() == types::StrokeCap::Square; }},
      {"stroke/dashEndCap", [&] { return qor().setEnum(block, "stroke/dashEndCap", "Square").hasValue(); },
       [&] { return qor().getStrokeDashEndCap(block).value() == types::StrokeCap::Square; }},
      {"stroke/dashOffset", [&] { return qor().setFloat(block, "stroke/dashOffset", -3.0f).hasValue(); },
       [&] { return qor().getStrokeDashOffset(block).value() == -3.0f; }},
      {"stroke/overprint", [&] { return qor().setBool(block, "stroke/overprint", true).hasValue(); },
       [&] { return qor().getStrokeOverprint(block).value() && !qor().getFillOverprint(block).value(); }},
  };
  for (const Case& c : cases) {
    // Adds the key to any failure message, as the assertions below are the same for all rows.
    SCOPED_TRACE(c.key);
    // A failed write ends the test, because later rows and the final reads depend on the state it
    // should have left.
    ASSERT_TRUE(c.writeByKey());
    EXPECT_TRUE(c.readDirect());
  }
  // Reads by key give what the facade reads.
  EXPECT_EQ(qor().getString(block, "uuid").value(), qor().getUUID(block).value());
  // "stroke/cap" writes the end cap too, as its row shows, but reads back the start cap: after
  // "stroke/startCap" set Butt and "stroke/endCap" set Round, it gives Butt.
  EXPECT_EQ(qor().getEnum(block, "stroke/cap").value(), "Butt");
  EXPECT_EQ(qor().getFloat(block, "stroke/width").value(), 2.0f);
  // Turned on by the first row and off again by the second, since a block cannot be always on top
  // and always on bottom at once.
  EXPECT_FALSE(qor().getBool(block, "alwaysOnTop").value());
}

// Removing a component must lead to an error of the matching facade method, not to a default
// value. The rows also show which check comes first when several would fail.
TEST_F(PropertyRowsTest, KeysAnswerTheirFacadeErrorsWithoutTheComponent) {
  const Block block = graphic();
  // This one component stands behind several keys: both always-on flags, "includedInExport" and
  // "name" all fail once it is gone, each with its own id.
  strip<designblocks::CommonDesignBlockProps>(block);
  strip<designblocks::UUID>(block);
  strip<types::Opacity>(block);
  strip<types::BlendMode>(block);
  strip<types::Stroke>(block);
  // Reading and writing the same key can differ: without the component, reading opacity gives
  // MISSING_REQUESTED_COMPONENT and writing 0.5 gives OPACITY_UNSUPPORTED. Values are checked
  // before the component, so writing 2.0, or a stroke width of -1, reports the bad value although
  // there is nothing to write to. "uuid" is refused as not writeable whether or not its component
  // exists.
  const struct {
    const char* what;
    std::string id;
    const char* expected;
  } cases[] = {
      {"read alwaysOnTop", errorIdOf(qor().getBool(block, "alwaysOnTop")), "BLOCK.ALWAYS_ON_TOP_UNSUPPORTED"},
      {"write alwaysOnBottom", errorIdOf(qor().setBool(block, "alwaysOnBottom", true)),
       "BLOCK.ALWAYS_ON_BOTTOM_UNSUPPORTED"},
      {"write includedInExport", errorIdOf(qor().setBool(block, "includedInExport", true)),
       "BLOCK.EXPORTABLE_UNSUPPORTED"},
      {"read name", errorIdOf(qor().getString(block, "name")), "BLOCK.NAME_UNSUPPORTED"},
      {"read uuid", errorIdOf(qor().getString(block, "uuid")), "BLOCK.UUID_UNSUPPORTED"},
      {"write uuid", errorIdOf(qor().setString(block, "uuid", "x")), "BLOCK.PROPERTY_NOT_WRITEABLE"},
      {"read opacity", errorIdOf(qor().getFloat(block, "opacity")), "BLOCK.MISSING_REQUESTED_COMPONENT"},
      {"write opacity", errorIdOf(qor().setFloat(block, "opacity", 0.5f)), "BLOCK.OPACITY_UNSUPPORTED"},
      {"write opacity out of range", errorIdOf(qor().setFloat(block, "opacity", 2.0f)),
       "BLOCK.VALUE_NOT_FINITE_IN_UNIT_RANGE"},
      {"write opacity NaN", errorIdOf(qor().setFloat(block, "opacity", std::numeric_limits<float>::quiet_NaN())),
       "BLOCK.VALUE_NOT_FINITE"},
      {"read blend/mode", errorIdOf(qor().getEnum(block, "blend/mode")), "BLOCK.BLEND_MODE_UNSUPPORTED"},
      {"write blend/mode", errorIdOf(qor().setEnum(block, "blend/mode", "Normal")), "BLOCK.BLEND_MODE_UNSUPPORTED"},
      {"read stroke/width", errorIdOf(qor().getFloat(block, "stroke/width")), "BLOCK.MISSING_REQUESTED_COMPONENT"},
      {"write stroke/width", errorIdOf(qor().setFloat(block, "stroke/width", 1.0f)), "BLOCK.STROKES_UNSUPPORTED"},
      {"write negative stroke/width", errorIdOf(qor().setFloat(block, "stroke/width", -1.0f)),
       "BLOCK.STROKE_WIDTH_INVALID"},
      {"write stroke/dashArray", errorIdOf(qor().setStrokeDashArray(block, {1.0f})), "BLOCK.STROKES_UNSUPPORTED"},
      {"read stroke/overprint", errorIdOf(qor().getBool(block, "stroke/overprint")), "BLOCK.STROKE_MISSING"},
      {"write stroke/style", errorIdOf(qor().setEnum(block, "stroke/style", "Solid")), "BLOCK.STROKES_UNSUPPORTED"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.id, c.expected) << c.what;

  // Without the components the keys are not listed; "uuid" stays (it only
  // needs a valid block), "name" goes with the common properties.
  const auto keys = qor().findAllProperties(block).value();
  // "stroke/overprint" and "stroke/width" share one component, as do "name" and
  // "includedInExport", so each pair must vanish from the list together.
  for (const char* key : {"opacity", "blend/mode", "stroke/width", "stroke/overprint", "name", "includedInExport"}) {
    EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key;
  }
  // Counting, and not just searching, also catches a key that is listed twice.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "uuid"), 1);
}

// getEnumValues takes only a key and no block, so the names come from the enumeration and not from
// any stored value. Both cap keys must give the same list.
TEST_F(PropertyRowsTest, EnumerationsListTheirNamesInValueOrder) {
  const struct {
    const char* key;
    std::vector<std::string> names;
  } cases[] = {
      {"stroke/style", {"Dashed", "DashedRound", "Dotted", "LongDashed", "LongDashedRound", "Solid"}},
      {"stroke/position", {"Center", "Inner", "Outer"}},
      {"stroke/cornerGeometry", {"Bevel", "Miter", "Round"}},
      {"stroke/cap", {"Butt", "Round", "Square"}},
      {"stroke/dashEndCap", {"Butt", "Round", "Square"}},
  };
  // Whole vectors are compared, so an extra, missing or moved name fails the row.
  for (const auto& c : cases) EXPECT_EQ(qor().getEnumValues(c.key).value(), c.names) << c.key;
}

}  // namespace
}  // namespace qor::testing::appearance
