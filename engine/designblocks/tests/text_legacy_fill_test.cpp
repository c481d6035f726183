// Text documents before version 16 also hold their text colour as the
// block's fill: loading leaves that legacy fill on the block and
// post-deserialize turns it into the block's colour fill block.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/designblocks/blocks/fills/solid_color_block.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/json_document_parse.h"

namespace qor::designblocks {
namespace {

// A text block as a version 13 document wrote it: an orange text colour
// (colour form 3, without tint), a grey background, no stroke yet.
constexpr const char* kVersion13Text = R"({
  "version": 13,
  "colorEnabled": true,
  "color": {"version": 3, "colorSpace": 0, "components": {"version": 1, "x": 1.0, "y": 0.5, "z": 0.0, "w": 1.0}},
  "backgroundColorEnabled": false,
  "backgroundColor": {"version": 3, "colorSpace": 0, "components": {"version": 1, "x": 0.5, "y": 0.5, "z": 0.5, "w": 1.0}},
  "text": "Old text",
  "fontFileUri": "",
  "externalReference": "",
  "opacity": 1.0,
  "fontSize": 24.0,
  "alignment": 0,
  "verticalAlignment": 0,
  "lineHeight": 1.0,
  "letterSpacing": 0.0,
  "textRuns": [],
  "hasLayoutReferenceFrame": false,
  "layoutReferenceOrigin": {"version": 1, "x": 0.0, "y": 0.0, "z": 0.0},
  "layoutReferenceDimensions": {"version": 1, "x": 0.0, "y": 0.0, "z": 0.0}
})";

// The stroke that documents from version 14 on carry.
constexpr const char* kStroke = R"({
  "version": 4,
  "color": {"version": 5, "colorSpace": 0, "tint": 1.0, "externalReference": "",
            "components": {"version": 1, "x": 0.0, "y": 0.0, "z": 0.0, "w": 1.0}},
  "width": 2.0, "style": 5, "position": 0, "cornerGeometry": 1, "enabled": false, "cap": 0, "dashArray": [],
  "dashOffset": 0.0, "startCap": 0, "endCap": 0, "dashStartCap": 0, "dashEndCap": 0
})";

struct LegacyTextFill : testing::ShapesBlockFixture {
  DesignBlocksRegistry* types = nullptr;

  LegacyTextFill() {
    types = &services.add(std::make_unique<DesignBlocksRegistry>());
    types->add(kTextBlockKey, std::make_unique<TextBlock>());
    types->add("//velmar.qor/fill/color", std::make_unique<SolidColorBlock>());
  }

  // The version 13 document at `version` (with the stroke from 14 on) and
  // its colour switch.
  static std::string document(int version, bool colorEnabled) {
    nlohmann::json json = qor::types::parseJson(kVersion13Text);
    json["version"] = version;
    json["colorEnabled"] = colorEnabled;
    if (version >= 14) json["stroke"] = qor::types::parseJson(kStroke);
    return json.dump();
  }

  // Loads the way the scene loader does: the block is created without its
  // render blocks, then read.
  Entity load(const std::string& json) {
    auto& type = static_cast<DesignBlockBase&>(types->get(kTextBlockKey));
    const Entity block = make(type, kTextBlockKey);
    EXPECT_TRUE(ShapesBlockFixture::load(type, block, json).hasValue());
    return block;
  }
};

TEST_F(LegacyTextFill, DocumentsBeforeVersion16AlsoGiveTheColourAsALegacyFill) {
  const types::Color orange = types::makeSRGBColor(1.0f, 0.5f, 0.0f, 1.0f);
  struct Case {
    int version;
    bool colorEnabled;
    bool legacyFill;
  };
  const Case cases[] = {{13, true, true}, {13, false, true}, {15, true, true}, {15, false, true},
                        {16, true, false}, {16, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.colorEnabled);
    const Entity block = load(document(c.version, c.colorEnabled));
    EXPECT_EQ(reg().get<types::FillColor>(block).value, orange);
    EXPECT_EQ(reg().get<types::FillColor>(block).enabled, c.colorEnabled);
    const auto* legacy = reg().tryGet<types::Fill>(block);
    ASSERT_EQ(legacy != nullptr, c.legacyFill);
    if (legacy == nullptr) continue;
    EXPECT_EQ(legacy->enabled, c.colorEnabled);
    EXPECT_EQ(legacy->value.type, types::FillValue::FillType::Color);
    EXPECT_EQ(std::get<types::Color>(legacy->value.data), orange);
  }
}

TEST_F(LegacyTextFill, PostDeserializeTurnsTheLegacyFillIntoTheColourFillBlock) {
  for (const bool colorEnabled : {true, false}) {
    SCOPED_TRACE(colorEnabled);
    const Entity block = load(document(15, colorEnabled));
    types->get(kTextBlockKey).postDeserialize(services, block);
    EXPECT_FALSE(reg().allOf<types::Fill>(block));
    const Fill& fill = reg().get<Fill>(block);
    EXPECT_EQ(fill.enabled, colorEnabled);
    ASSERT_TRUE(reg().valid(fill.value));
    EXPECT_EQ(reg().get<DesignBlockType>(fill.value).key, "//velmar.qor/fill/color");
    EXPECT_EQ(reg().get<SolidColor>(fill.value).value, types::makeSRGBColor(1.0f, 0.5f, 0.0f, 1.0f));
  }
  // A newer document has no legacy fill: post-deserialize adds no fill
  // block.
  const Entity newer = load(document(16, true));
  types->get(kTextBlockKey).postDeserialize(services, newer);
  EXPECT_FALSE(reg().valid(reg().get<Fill>(newer).value));
}

}  // namespace
}  // namespace qor::designblocks
