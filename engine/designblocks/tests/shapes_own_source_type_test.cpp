// A shape type kept in one source with its props, as a new shape type is
// written: its class, its props and its setup record (components, document
// form, cut-out outline, reflection of the props), and one line that
// registers it. Everything else the engine asks of it comes from the shape
// template and the defaults of the block-type interface.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/designblocks/blocks/shapes/shape_block_members.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

namespace testing {

// The props: how far in the left and right corners sit, as a fraction of
// the half width.
struct DiamondShape : BaseDesignBlockProps {
  // At 1 the side corners lie on the frame's left and right edges; at 0 both fall on the vertical
  // middle line and the shape has no width.
  float waist = 1.0f;
  bool operator==(const DiamondShape&) const = default;
};

// Only the key and the outline are written here; the template is handed the class itself and its
// props type, and reaches the rest through the setup record below.
class DiamondShapeBlock : public ShapeBlock<DiamondShapeBlock, DiamondShape> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/diamond";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

// Starts at the top middle and goes by the right, bottom and left corners. A 40 wide frame with
// waist 0.25 gives an inset of 20 * 0.75 = 15, so the side corners stand at x = 25 and x = 15.
gfx::Path diamond(const DiamondShape& props, glm::vec2 size) {
  const float inset = size.x / 2 * (1.0f - props.waist);
  gfx::Path path;
  path.moveTo({size.x / 2, 0.0f});
  path.lineTo({size.x - inset, size.y / 2});
  path.lineTo({size.x / 2, size.y});
  path.lineTo({inset, size.y / 2});
  path.close();
  return path;
}

// The cache entry holds the shape key, the size and the parameters next to the path. Any prop that
// alters the outline has to be among the parameters, or two different outlines would be stored
// under equal inputs; here that is waist alone, and the other slots stay 0.
void DiamondShapeBlock::updateShapePath(core::ServiceRegistry& services, Entity entity,
                                        ShapePathRequest request) const {
  const DiamondShape props = services.get<SceneEntitiesService>().registry.get<DiamondShape>(entity);
  const glm::vec2 size(request.frame.dimensions.x, request.frame.dimensions.y);
  storeShapeCache(request.cache, "diamond", size.x, size.y, 0, {props.waist, 0.0f, 0.0f, 0.0f},
                  diamond(props, size));
}

// The field name has to match the one in readDiamond, or a saved shape would not load again.
void writeDiamond(cereal::JSONOutputArchive& archive, const DiamondShape& props) {
  types::jsonfields::writeVersion(archive, 1);
  types::jsonfields::writeFloat(archive, "waist", props.waist);
}

// The version is read but its value is not used, as there is only one form of this document.
void readDiamond(cereal::JSONInputArchive& archive, DiamondShape& props) {
  types::jsonfields::readVersion(archive);
  props.waist = types::jsonfields::readFloat(archive, "waist");
}

// Built by the same function as the drawn outline, so the cut-out and the cached path cannot drift
// apart; the test compares the two.
std::optional<gfx::Path> diamondCutout(const DiamondShape& props, glm::vec2 size) { return diamond(props, size); }

// The published default repeats the initial value of waist in the struct; a change to one needs
// the same change to the other. The name given here is the one the test looks the type up by.
void reflectDiamond() {
  reflection::MetaComponent<DiamondShape>("qor/designblocks/testing/DiamondShape")
      .base<BaseDesignBlockProps>()
      .member<&DiamondShape::waist>("waist", reflection::limits<float>({{"min", 0.0f}, {"max", 1.0f}, {"default", 1.0f}}));
}

}  // namespace testing

// A specialization has to be declared before anything uses the variable for this block, so it
// stands ahead of the instantiation of the template below.
template <> constexpr ShapeSetup<testing::DiamondShape> kShapeSetup<testing::DiamondShapeBlock>{
    .write = testing::writeDiamond, .read = testing::readDiamond, .cutoutOutline = testing::diamondCutout,
    .reflectProps = testing::reflectDiamond};
// Instantiates the template's members for this block in this source, the only one that knows the
// class.
template class ShapeBlock<testing::DiamondShapeBlock, testing::DiamondShape>;

namespace {

using testing::DiamondShape;
using testing::DiamondShapeBlock;
using Shapes = testing::ShapesBlockFixture;

TEST_F(Shapes, AShapeTypeOfOneSourceIsCreatedSavedOutlinedCutOutAndReflected) {
  DesignBlocksRegistry types;
  types.add(DiamondShapeBlock::kTypeKey, std::make_unique<DiamondShapeBlock>());
  // From here on the block is used through its base class, as the engine would hold it, and not
  // through members of its own.
  auto& type = static_cast<DesignBlockBase&>(types.get(DiamondShapeBlock::kTypeKey));

  const Entity shape = make(type, DiamondShapeBlock::kTypeKey);
  EXPECT_TRUE((reg().allOf<RenderBlockTag, ShapeBlockTag, RenderBlockConnections>(shape)));
  EXPECT_EQ(reg().get<DiamondShape>(shape), DiamondShape{});
  EXPECT_FALSE(type.updatesEveryFrame());

  // A value other than the default of 1, so that a load which left the props alone would be
  // noticed. 0.25 has an exact binary form, which lets the loaded float be compared with plain
  // equality.
  reg().patch<DiamondShape>(shape, [](DiamondShape& props) { props.waist = 0.25f; });
  const Entity copy = make(type, DiamondShapeBlock::kTypeKey);
  ASSERT_TRUE(load(type, copy, save(type, shape)).hasValue());
  EXPECT_EQ(reg().get<DiamondShape>(copy).waist, 0.25f);

  EXPECT_EQ(type.outlineProps(reg()), &reg().storage<DiamondShape>());
  EXPECT_FALSE(type.outlineFromPathData());
  CachedShapePath cache;
  DesignBlockFrame frame;
  frame.dimensions = {40.0f, 20.0f, 0.0f};
  type.updateShapePath(services, shape, ShapePathRequest{frame, cache});
  ASSERT_TRUE(cache.path);
  EXPECT_EQ(type.cutoutOutline(services, shape, {40.0f, 20.0f}), std::optional<gfx::Path>(*cache.path));
  // With waist 0.25 the inset is 15, so the shape reaches from 15 to 40 - 15 = 25 across, and over
  // the full height of 20.
  EXPECT_EQ(cache.path->bounds(), (gfx::Rect{15.0f, 0.0f, 25.0f, 20.0f}));

  // Registration has to run first: the lookup by name below finds only what has been published.
  type.registerPropsReflection();
  const reflection::MetaType meta = reflection::MetaType::fromName("qor/designblocks/testing/DiamondShape");
  ASSERT_TRUE(meta);
  EXPECT_EQ(type.getPropsMetaType(), meta);
  EXPECT_TRUE(meta.getMember(reflection::HashedString("waist").value()));
}

}  // namespace
}  // namespace qor::designblocks
