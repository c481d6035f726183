/*
 * Checks the actions that change how a block looks: sharing fills, moving shapes, turning a block
 * into a line and back, and scaling it uniformly. The fixture registers one recording block type
 * and builds blocks, fills and shapes by hand, with the connections the setters expect to find. A
 * line is a block with LineOriginMarker whose stroke carries the colour and thickness, so most
 * line tests watch fill, stroke and height move together. The scaling tests also read the factors
 * that the recording type received.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"

namespace qor::designblocks {
namespace {

namespace actions = DesignBlockActions;
using layout::LayoutValue;

// Empty properties type, there to satisfy the DesignBlock template.
struct ScaledProps {
  bool operator==(const ScaledProps&) const = default;
};

// A block type that records the factors its type-specific scaling gets.
class RecordingBlock final : public DesignBlock<RecordingBlock, ScaledProps> {
 public:
  // The method is const, so it records through the pointer: the vector it points to can still be
  // changed.
  void applyUniformScale(DesignBlocksRegistry&, SceneEntitiesService&, Entity, float factor) const override {
    factors->push_back(factor);
  }
  // Shared so that the test can go on reading the vector after the block type has been handed to
  // the types registry.
  std::shared_ptr<std::vector<float>> factors = std::make_shared<std::vector<float>>();
};

class AppearanceTest : public ::testing::Test {
 protected:
  testing::OpsServices s;
  std::shared_ptr<std::vector<float>> factors;

  AppearanceTest() {
    auto& types = s.services.add(std::make_unique<DesignBlocksRegistry>());
    auto type = std::make_unique<RecordingBlock>();
    // Has to be copied before the next line moves the type away, since the local pointer is empty
    // afterwards.
    factors = type->factors;
    types.add("//test/block", std::move(type));
  }

  ecs::Registry& r() { return s.registry(); }

  ecs::Entity renderBlock() {
    const ecs::Entity e = r().create();
    r().emplace<RenderBlockTag>(e);
    r().emplace<RenderBlockConnections>(e);
    return e;
  }
  ecs::Entity solidFill(types::Color color) {
    const ecs::Entity e = renderBlock();
    r().emplace<SolidColor>(e, SolidColor{{}, color});
    return e;
  }
  // The entity gets a GradientBase and no SolidColor, which makes it the non-solid kind of fill in
  // the line tests. An empty list of stops is allowed and is used as an edge case.
  ecs::Entity gradientFill(std::vector<types::GradientColorStop> stops) {
    const ecs::Entity e = renderBlock();
    types::GradientBase gradient;
    gradient.colorStops = std::move(stops);
    r().emplace<types::GradientBase>(e, gradient);
    return e;
  }
  // Makes a shape of the given kind, with default properties and no connections yet.
  template <typename ShapeProps>
  ecs::Entity shapeBlock() {
    const ecs::Entity e = renderBlock();
    r().emplace<ShapeProps>(e);
    return e;
  }
  // A graphic with an absolute size, a fill and a shape slot.
  ecs::Entity graphic(float w, float h, ecs::Entity fill, bool fillEnabled = true) {
    const ecs::Entity e = s.block("//test/block");
    r().emplace<layout::Size>(e, layout::Size(w, h));
    r().emplace<Fill>(e, Fill{fillEnabled, fill});
    r().emplace<DesignBlockShape>(e);
    // Fill is emplaced directly and not through setFill, so the connection back to the block is
    // added here. The sharing test relies on it: replacing a fill must find this entry to remove
    // it.
    r().patch<RenderBlockConnections>(fill, [e](RenderBlockConnections& c) { c.connections.insert(e); });
    return e;
  }
};

const types::Color kRed = types::makeSRGBColor(1, 0, 0, 1);
const types::Color kGreen = types::makeSRGBColor(0, 1, 0, 1);
const types::Color kBlue = types::makeSRGBColor(0, 0, 1, 1);

TEST_F(AppearanceTest, SharedFillsAndExclusiveShapes) {
  const ecs::Entity fill = solidFill(kRed);
  const ecs::Entity a = graphic(10, 10, fill);
  const ecs::Entity b = graphic(10, 10, solidFill(kBlue));
  // Read before setFill overwrites the slot, to check afterwards that the old fill survives
  // without connections.
  const ecs::Entity oldFill = r().get<Fill>(b).value;
  actions::setFill(*s.scene, b, fill);
  EXPECT_EQ(r().get<Fill>(a).value, fill);
  EXPECT_EQ(r().get<Fill>(b).value, fill);
  // One fill may serve several blocks, so its connections hold both.
  EXPECT_EQ(r().get<RenderBlockConnections>(fill).connections, (std::unordered_set<ecs::Entity>{a, b}));
  EXPECT_TRUE(r().valid(oldFill));
  EXPECT_TRUE(r().get<RenderBlockConnections>(oldFill).connections.empty());

  const ecs::Entity shape = shapeBlock<RectShape>();
  actions::setShape(*s.scene, a, shape, false);
  actions::setShape(*s.scene, b, shape, false);
  // A shape belongs to one block at a time. Giving it to the second block clears the first block's
  // slot to null, besides moving the connection.
  EXPECT_EQ(r().get<DesignBlockShape>(a).value, ecs::nullEntity);
  EXPECT_EQ(r().get<DesignBlockShape>(b).value, shape);
  EXPECT_EQ(r().get<RenderBlockConnections>(shape).connections, (std::unordered_set<ecs::Entity>{b}));
  // Setting the same shape again keeps it.
  actions::setShape(*s.scene, b, shape, false);
  EXPECT_EQ(r().get<DesignBlockShape>(b).value, shape);
  EXPECT_EQ(r().get<RenderBlockConnections>(shape).connections, (std::unordered_set<ecs::Entity>{b}));
}

TEST_F(AppearanceTest, ALineFromARectangle) {
  struct Case {
    float height;
    bool keepSize;
    bool withStroke;
    float expectedHeight;
    float expectedWidth;
  };
  // With keepSize false, a height of 100 collapses to a thickness of 1.55 while a height of 10 is
  // kept as it is. With keepSize true even 100 stays. In each case stroke width and block height
  // end up equal. The second case starts without a Stroke, so the conversion has to add one.
  const Case cases[] = {
      {100, false, true, 1.55f, 1.55f},
      {100, false, false, 1.55f, 1.55f},
      {10, false, true, 10, 10},
      {100, true, true, 100, 100},
  };
  for (const auto& c : cases) {
    // Packs the case into one number for the failure message: height 100 with keepSize and a
    // stroke gives 1000 + 2 + 1 = 1003.
    SCOPED_TRACE(c.height * 10 + c.keepSize * 2 + c.withStroke);
    const ecs::Entity block = graphic(200, c.height, solidFill(kRed));
    if (c.withStroke) r().emplace<types::Stroke>(block);
    actions::setShape(*s.scene, block, shapeBlock<LineShape>(), c.keepSize);
    EXPECT_TRUE(r().allOf<LineOriginMarker>(block));
    // The line is drawn by its stroke, so the fill is switched off and its red is copied to the
    // stroke.
    EXPECT_FALSE(r().get<Fill>(block).enabled);
    EXPECT_FLOAT_EQ(r().get<layout::Size>(block).height.value, c.expectedHeight);
    const auto& stroke = r().get<types::Stroke>(block);
    EXPECT_TRUE(stroke.enabled);
    EXPECT_EQ(stroke.color, kRed);
    EXPECT_FLOAT_EQ(stroke.width, c.expectedWidth);
    EXPECT_EQ(stroke.position, types::StrokePosition::Center);
    EXPECT_EQ(stroke.style, types::StrokeStyle::Solid);
    EXPECT_EQ(stroke.cornerGeometry, types::StrokeCornerGeometry::Miter);
  }
}

TEST_F(AppearanceTest, ABlockWithAnEnabledStrokeOnlyCentresIt) {
  const ecs::Entity block = graphic(200, 100, solidFill(kRed));
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.position = types::StrokePosition::Inner;
  stroke.width = 7;
  r().emplace<types::Stroke>(block, stroke);
  // Because the stroke is already enabled, just its position changes. Width 7, the enabled fill
  // and height 100 all stay, even though keepSize is false.
  actions::convertToLine(*s.scene, block, false);
  EXPECT_TRUE(r().allOf<LineOriginMarker>(block));
  EXPECT_EQ(r().get<types::Stroke>(block).position, types::StrokePosition::Center);
  EXPECT_FLOAT_EQ(r().get<types::Stroke>(block).width, 7);
  EXPECT_TRUE(r().get<Fill>(block).enabled);
  EXPECT_FLOAT_EQ(r().get<layout::Size>(block).height.value, 100);

  // Without an absolute height and without a frame, the thickness is 1.55.
  const ecs::Entity loose = s.block("//test/block");
  actions::convertToLine(*s.scene, loose, true);
  EXPECT_FLOAT_EQ(r().get<types::Stroke>(loose).width, 1.55f);
  // This block was given no fill to copy a colour from, and the stroke comes out opaque black.
  EXPECT_EQ(r().get<types::Stroke>(loose).color, types::makeSRGBColor(0, 0, 0, 1));
}

TEST_F(AppearanceTest, LeavingTheLineLook) {
  const ecs::Entity fill = solidFill(kRed);
  // Starts as a finished line: thin, with its fill disabled. The stroke and the marker are added
  // by hand below, so the test does not depend on the conversion to a line.
  const ecs::Entity block = graphic(200, 2, fill, false);
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.color = kGreen;
  stroke.width = 2;
  r().emplace<types::Stroke>(block, stroke);
  r().emplace<LineOriginMarker>(block);
  actions::setShape(*s.scene, block, shapeBlock<VectorPath>(), false);
  EXPECT_TRUE(r().allOf<LineOriginMarker>(block));  // a vector path keeps the look

  actions::setShape(*s.scene, block, shapeBlock<RectShape>(), false);
  EXPECT_FALSE(r().allOf<LineOriginMarker>(block));
  EXPECT_FALSE(r().get<types::Stroke>(block).enabled);
  // The stroke's green goes back into the fill. The colour is stored on the fill entity, so other
  // blocks sharing that fill would see it too.
  EXPECT_EQ(r().get<SolidColor>(fill).value, kGreen);
  EXPECT_TRUE(r().get<Fill>(block).enabled);
  // The height grows from 2 to 200, the same as the block's width, so the former line becomes a
  // square.
  EXPECT_FLOAT_EQ(r().get<layout::Size>(block).height.value, 200);
}

TEST_F(AppearanceTest, FillsOfALine) {
  const ecs::Entity block = graphic(200, 2, solidFill(kRed), false);
  r().emplace<types::Stroke>(block);
  r().emplace<LineOriginMarker>(block);
  actions::setFill(*s.scene, block, gradientFill({{0.0f, kBlue}, {1.0f, kRed}}));
  EXPECT_TRUE(r().get<Fill>(block).enabled);
  // The stroke takes the colour of the first stop, here blue, while the gradient itself stays
  // enabled as the fill.
  EXPECT_EQ(r().get<types::Stroke>(block).color, kBlue);
  actions::setFill(*s.scene, block, gradientFill({}));
  EXPECT_TRUE(r().get<Fill>(block).enabled);
  // A gradient without stops has no colour to offer, so the stroke keeps the blue from before.
  EXPECT_EQ(r().get<types::Stroke>(block).color, kBlue);

  const ecs::Entity solid = solidFill(kGreen);
  actions::setFill(*s.scene, block, solid);
  // A solid fill can be shown by the stroke alone, so it is disabled again and its green is copied
  // over.
  EXPECT_FALSE(r().get<Fill>(block).enabled);
  EXPECT_EQ(r().get<types::Stroke>(block).color, kGreen);

  actions::setFill(*s.scene, block, gradientFill({{0.0f, kRed}}));
  EXPECT_TRUE(actions::hasEnabledNonSolidFill(*s.scene, block));
  actions::disableNonSolidLineFill(*s.scene, block);
  EXPECT_FALSE(r().get<Fill>(block).enabled);
}

TEST_F(AppearanceTest, LineHeightAndStrokeWidthStayEqual) {
  const ecs::Entity block = graphic(200, 100, solidFill(kRed));
  actions::setShape(*s.scene, block, shapeBlock<LineShape>(), false);
  actions::setStrokeWidth(*s.scene, block, 6.0f);
  // On a line the height follows the stroke width, here from 1.55 to 6. The rectangle below has no
  // such link and keeps its height of 100.
  EXPECT_FLOAT_EQ(r().get<layout::Size>(block).height.value, 6.0f);
  EXPECT_FLOAT_EQ(r().get<types::Stroke>(block).width, 6.0f);
  actions::syncLineStrokeWidth(*s.scene, block, 3.0f);
  EXPECT_FLOAT_EQ(r().get<types::Stroke>(block).width, 3.0f);

  const ecs::Entity rect = graphic(200, 100, solidFill(kRed));
  actions::setShape(*s.scene, rect, shapeBlock<RectShape>(), false);
  actions::setStrokeWidth(*s.scene, rect, 6.0f);
  EXPECT_FLOAT_EQ(r().get<layout::Size>(rect).height.value, 100.0f);
}

TEST_F(AppearanceTest, UniformScaling) {
  const ecs::Entity block = s.block("//test/block");
  layout::Position position;
  position.left = LayoutValue::designUnits(10);
  position.right = LayoutValue::percent(0.5f);
  r().emplace<layout::Position>(block, position);
  r().emplace<layout::Size>(block, layout::Size(LayoutValue::autoValue(), LayoutValue::designUnits(40)));
  r().emplace<layout::Margin>(block, layout::Margin{1, 2, 3, 4});
  types::Stroke stroke;
  stroke.width = 4;
  stroke.dashArray = {2, 3};
  r().emplace<types::Stroke>(block, stroke);
  types::DropShadow shadow;
  shadow.xOffset = 3;
  shadow.yOffset = -2;
  shadow.xBlurRadius = 4;
  shadow.yBlurRadius = 4;
  r().emplace<types::DropShadow>(block, shadow);

  actions::applyUniformScaleToBlock(s.services, block, 0.5f);
  EXPECT_FLOAT_EQ(r().get<layout::Position>(block).left.value, 5);
  // Percentages are relative already, so 0.5 stays 0.5 and does not become 0.25. Just the values
  // in design units are multiplied, such as left from 10 to 5.
  EXPECT_FLOAT_EQ(r().get<layout::Position>(block).right.value, 0.5f);
  EXPECT_EQ(r().get<layout::Size>(block).width.unit, layout::LayoutUnit::Auto);
  EXPECT_FLOAT_EQ(r().get<layout::Size>(block).height.value, 20);
  EXPECT_EQ(r().get<layout::Margin>(block), (layout::Margin{0.5f, 1, 1.5f, 2}));
  EXPECT_FLOAT_EQ(r().get<types::Stroke>(block).width, 2);
  // The dash pattern keeps its numbers although the stroke width is halved from 4 to 2.
  EXPECT_EQ(r().get<types::Stroke>(block).dashArray, (std::vector<float>{2, 3}));
  const auto& scaledShadow = r().get<types::DropShadow>(block);
  EXPECT_FLOAT_EQ(scaledShadow.xOffset, 1.5f);
  EXPECT_FLOAT_EQ(scaledShadow.yOffset, -1);
  EXPECT_FLOAT_EQ(scaledShadow.xBlurRadius, 2);
  EXPECT_FLOAT_EQ(scaledShadow.yBlurRadius, 2);
  // The type's own scaling runs exactly once, with the factor unchanged.
  EXPECT_EQ(*factors, std::vector<float>{0.5f});
}

TEST_F(AppearanceTest, UniformScalingNotifiesEveryComponentEvenForOne) {
  const ecs::Entity block = s.block("//test/block");
  r().emplace<layout::Position>(block);
  r().emplace<types::Stroke>(block);
  // The numbers are labels for the two listeners. The test expects one notification for each
  // component, position before stroke, so listeners may rely on that order.
  std::vector<int> order;
  [[maybe_unused]] auto c1 = r().onUpdate<layout::Position>().connectCallable([&](ecs::Registry&, ecs::Entity) { order.push_back(1); });
  [[maybe_unused]] auto c2 = r().onUpdate<types::Stroke>().connectCallable([&](ecs::Registry&, ecs::Entity) { order.push_back(4); });
  // A factor of 1 leaves the values equal but must still notify, so it cannot be skipped as a
  // no-op.
  actions::applyUniformScaleToBlock(s.services, block, 1.0f);
  EXPECT_EQ(order, (std::vector<int>{1, 4}));
}

TEST_F(AppearanceTest, UnusableScaleFactorsChangeNothing) {
  const ecs::Entity block = s.block("//test/block");
  r().emplace<layout::Size>(block, layout::Size(10.0f, 20.0f));
  r().emplace<types::Stroke>(block);
  for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    actions::applyUniformScaleToBlock(s.services, block, bad);
  }
  EXPECT_FLOAT_EQ(r().get<layout::Size>(block).width.value, 10);
  // The stroke was emplaced with defaults, so 4 is the default width left untouched.
  EXPECT_FLOAT_EQ(r().get<types::Stroke>(block).width, 4);
  // The factor is rejected before the type's own scaling is called, so nothing is recorded.
  EXPECT_TRUE(factors->empty());
  // A product beyond the float range keeps the old value.
  r().replace<layout::Size>(block, layout::Size(3e38f, 20.0f));
  actions::applyUniformScaleToBlock(s.services, block, 10.0f);
  // 3e38 times 10 exceeds the largest float, about 3.4e38, so the width stays. The check is made
  // for each value on its own: the height still scales from 20 to 200.
  EXPECT_FLOAT_EQ(r().get<layout::Size>(block).width.value, 3e38f);
  EXPECT_FLOAT_EQ(r().get<layout::Size>(block).height.value, 200);
}

}  // namespace
}  // namespace qor::designblocks
