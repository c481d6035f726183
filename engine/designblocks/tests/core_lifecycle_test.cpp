// Block types, creation, destruction and render-block connections.
#include <gtest/gtest.h>

#include "engine/designblocks/base/render_block_connections.h"
#include "engine/designblocks/tests/core_test_support.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/reflection/meta_registration.h"
#include "engine/types/appearance.h"

namespace qor::designblocks::testing {
namespace {

using DesignBlockActions::createBlock;
using DesignBlockActions::destroyBlock;

// Adds helpers for looking at render blocks, such as fills, shapes and effects, which can be
// shared: each keeps the set of blocks that use it.
class LifecycleTest : public BlockModelTest {
 protected:
  bool alive(Entity e) { return reg().valid(e); }
  std::unordered_set<Entity> connectionsOf(Entity renderBlock) {
    return reg().get<RenderBlockConnections>(renderBlock).connections;
  }
  // Shares `from`'s fill with `to` (dropping `to`'s own).
  void shareFill(Entity from, Entity to) {
    // The own fill is read first, since it cannot be found through `to` once the reference is
    // replaced. Disconnecting it with `true` destroys it when no other block uses it.
    const Entity own = fillOf(to);
    DesignBlockUtils::updateRenderBlockConnection(to, own, scene(), true);
    const Entity fill = fillOf(from);
    reg().patch<Fill>(to, [fill](Fill& f) { f.value = fill; });
    // The reference and the connection set are two halves of one link and have to be changed
    // together. Without this entry the fill would be destroyed along with `from`.
    reg().patch<RenderBlockConnections>(fill, [to](RenderBlockConnections& c) { c.connections.insert(to); });
  }
  // Counts how often the destruction of one given entity is announced while `body` runs; other
  // entities destroyed on the way are ignored.
  int destroyedEvents(const std::function<void()>& body, Entity watched) {
    int count = 0;
    struct Watcher {
      Entity watched;
      int* count;
      void on(const entities::EntityDestroyedEvent& event) {
        if (event.entity == watched) ++*count;
      }
    } watcher{watched, &count};
    ecs::Connection connection = ecs::Sink{scene().getEntityDestroyedSignal()}.connect<&Watcher::on>(watcher);
    body();
    // Disconnected before returning, as the signal outlives the local watcher.
    connection.release();
    return count;
  }
};

// The name is the C++ class with its namespace, not the key the type is registered under.
TEST_F(LifecycleTest, TypeObjectsAreNamedAfterTheirClass) {
  EXPECT_EQ(types_->get(kGraphic).typeName, "qor::designblocks::testing::TestGraphicBlock");
  EXPECT_EQ(types_->get(kFill).typeName, "qor::designblocks::testing::TestFillBlock");
}

// Covers the defaults that a block type inherits when it overrides nothing: zero size, unchanged
// frame proposal, no image or shader, identity transform.
TEST_F(LifecycleTest, AnInertBlockTypeDoesNothing) {
  const IDesignBlock& type = types_->get(kGroup);
  const Entity block = create(kGroup);
  FillRenderContext fill;
  // Even an exact width of 100 is not returned; the default measure ignores its constraints.
  EXPECT_EQ(type.measure(services, block, {100.0f, 50.0f}, layout::MeasureMode::Exactly, layout::MeasureMode::AtMost),
            glm::vec2(0.0f, 0.0f));
  const layout::DesignBlockFrameProposal proposal{{1.0f, 2.0f, 0.0f}, {3.0f, 4.0f, 0.0f}};
  EXPECT_EQ(type.adjustLayoutFrame(scene(), block, proposal), proposal);
  EXPECT_EQ(type.getFillImage(services, block, fill), nullptr);
  EXPECT_EQ(type.makeFillShader(block, services, fill), nullptr);
  EXPECT_EQ(type.getFillImageTransform(services, block, fill), glm::mat3(1.0f));
  EXPECT_EQ(type.applyEffect(services, block, nullptr, {1.0f, 1.0f}), nullptr);
  EXPECT_FALSE(type.isNoOp(block, scene()));
  EXPECT_FALSE(type.requiresNonMipmappedSampling(block, scene()));
  // The context is passed to several of the calls above, and none of them may have set a flag in
  // it.
  EXPECT_FALSE(fill.skipFill);
  EXPECT_FALSE(fill.noAntiAliasing);
}

TEST_F(LifecycleTest, CreatedDesignBlockCarriesTheBlockComponents) {
  const Entity block = createBlock(services, kGraphic);
  EXPECT_FALSE(reg().anyOf<scene::Parent>(block));
  EXPECT_TRUE((reg().allOf<DesignBlockTag, CommonDesignBlockProps, UUID, TestGraphicProps, core::EditorRole, DesignBlockKind,
                           scene::Scale, types::BlendMode, scene::Children, types::ContentFillMode,
                           types::HorizontalContentFillAlignment, types::VerticalContentFillAlignment, DesignBlockScopes>(block)));
  EXPECT_EQ(reg().get<DesignBlockType>(block).key, kGraphic);
  // The usual text form of a UUID: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(reg().get<UUID>(block).value.size(), 36u);
  EXPECT_TRUE(reg().get<CommonDesignBlockProps>(block).exportable);
  EXPECT_EQ(reg().get<types::BlendMode>(block), types::BlendMode::Normal);
  EXPECT_EQ(reg().get<types::ContentFillMode>(block), types::ContentFillMode::Cover);
  EXPECT_EQ(reg().get<DesignBlockScopes>(block), DesignBlockScopes{});

  // Its render blocks: connected to it, naming it as their generator, not
  // generated, and without design-block components.
  for (const Entity renderBlock : {fillOf(block), shapeOf(block)}) {
    ASSERT_TRUE(alive(renderBlock));
    EXPECT_EQ(connectionsOf(renderBlock), std::unordered_set<Entity>{block});
    EXPECT_EQ(reg().get<GeneratorRelationship>(renderBlock).generator, block);
    EXPECT_FALSE(reg().anyOf<GeneratedDesignBlockTag>(renderBlock));
    EXPECT_FALSE((reg().anyOf<DesignBlockKind, scene::Scale, types::BlendMode, scene::Children, types::ContentFillMode,
                              DesignBlockScopes>(renderBlock)));
    EXPECT_TRUE(reg().allOf<DesignBlockTag>(renderBlock));
  }
}

TEST_F(LifecycleTest, AnAdopterCreatesFullyEditableBlocks) {
  // The role is read when a block is created, so it has to be set before createBlock.
  setRole(core::EditorRole::Adopter);
  const Entity block = createBlock(services, kGraphic);
  const auto& scopes = reg().get<DesignBlockScopes>(block);
  EXPECT_TRUE(scopes.text.edit && scopes.text.character && scopes.fill.change && scopes.fill.changeType);
  EXPECT_TRUE(scopes.stroke.change && scopes.shape.change && scopes.layer.move && scopes.layer.clipping);
  EXPECT_TRUE(scopes.appearance.animation && scopes.lifecycle.destroy && scopes.editor.add && scopes.editor.zoom);
  // Full editing rights do not switch on the two legacy scopes.
  EXPECT_FALSE(scopes.legacyDesignStyle || scopes.legacyContentReplace);
  EXPECT_EQ(scopes.version, 0);
  // The role is handed on to the render blocks, which are created in the same call.
  EXPECT_EQ(reg().get<core::EditorRole>(fillOf(block)), core::EditorRole::Adopter);
}

TEST_F(LifecycleTest, InitialisingWithoutRenderBlocksThenCreatingThem) {
  const Entity block = reg().create();
  // The identity is in place before initialisation, which has to keep it and not generate a new
  // one.
  reg().emplace<UUID>(block, UUID{"kept"});
  // The last argument leaves out the render blocks. Until they are created, the fill and shape
  // references hold the null entity, so code in between must expect that.
  types_->get(kGraphic).initializeEntity(kGraphic, services, core::EditorRole::Creator, block, false);
  EXPECT_EQ(reg().get<UUID>(block).value, "kept");
  EXPECT_EQ(fillOf(block), ecs::nullEntity);
  EXPECT_EQ(shapeOf(block), ecs::nullEntity);
  // The second half of the creation, run on its own, fills in the same references as the one-step
  // way.
  types_->get(kGraphic).createRenderBlocks(services, block);
  ASSERT_TRUE(alive(fillOf(block)));
  ASSERT_TRUE(alive(shapeOf(block)));
  EXPECT_EQ(reg().get<DesignBlockType>(fillOf(block)).key, kFill);
}

TEST_F(LifecycleTest, PropsAreCopiedAndReset) {
  const IDesignBlock& type = types_->get(kGraphic);
  const Entity source = create(kGraphic);
  const Entity bare = reg().create();
  const Entity target = create(kGraphic);
  // 7 differs from both the default of 1 and the source's 3, so each result below can have just
  // one cause.
  reg().replace<TestGraphicProps>(target, TestGraphicProps{{}, 7.0f});
  // The source has no props at all, which leaves the target as it was and does not reset it.
  type.copyProps(bare, target, scene());
  EXPECT_EQ(reg().get<TestGraphicProps>(target).value, 7.0f);
  reg().replace<TestGraphicProps>(source, TestGraphicProps{{}, 3.0f});
  type.copyProps(source, target, scene());
  EXPECT_EQ(reg().get<TestGraphicProps>(target).value, 3.0f);

  int updates = 0;
  struct Counter {
    int* count;
    void on(const entities::ComponentUpdatedEvent<TestGraphicProps>&) { ++*count; }
  } counter{&updates};
  ecs::Connection connection =
      ecs::Sink{scene().getComponentUpdatedSignal<TestGraphicProps>()}.connect<&Counter::on>(counter);
  // The target already has props, so this call must replace them: the value goes from 3 back to
  // the default of 1, with a single update for listeners.
  static_cast<const DesignBlockBase&>(type).emplaceProps(scene(), target);
  connection.release();
  EXPECT_EQ(reg().get<TestGraphicProps>(target).value, 1.0f);
  EXPECT_EQ(updates, 1);
}

// With factor 2 the stroke doubles in full: width 3 to 6, dashes {1, 2.5} to {2, 5}, offset 0.5 to
// 1. A scaled outline therefore keeps its dash pattern.
TEST_F(LifecycleTest, ScalingReachesStrokeShadowAndShape) {
  const Entity block = create(kGraphic);
  types::Stroke stroke;
  stroke.width = 3.0f;
  stroke.dashArray = {1.0f, 2.5f};
  stroke.dashOffset = 0.5f;
  reg().emplace<types::Stroke>(block, stroke);
  types::DropShadow shadow;
  shadow.xOffset = 1.0f;
  shadow.yOffset = -2.0f;
  shadow.xBlurRadius = 4.0f;
  shadow.yBlurRadius = 5.0f;
  reg().emplace<types::DropShadow>(block, shadow);

  types_->get(kGraphic).applyScale(*types_, scene(), block, 2.0f);
  const auto& scaled = reg().get<types::Stroke>(block);
  EXPECT_EQ(scaled.width, 6.0f);
  EXPECT_EQ(scaled.dashArray, (std::vector<float>{2.0f, 5.0f}));
  EXPECT_EQ(scaled.dashOffset, 1.0f);
  const auto& shadowAfter = reg().get<types::DropShadow>(block);
  EXPECT_EQ(shadowAfter.xOffset, 2.0f);
  EXPECT_EQ(shadowAfter.yOffset, -4.0f);
  // The shadow's offsets are scaled, but its blur radii keep their values.
  EXPECT_EQ(shadowAfter.xBlurRadius, 4.0f);
  EXPECT_EQ(shadowAfter.yBlurRadius, 5.0f);
  EXPECT_EQ(callLog().shapeScales, std::vector<float>{2.0f});

  // The uniform variant also reaches the shape, which the log shows as a second entry with its own
  // factor.
  types_->get(kGraphic).applyUniformScale(*types_, scene(), block, 0.5f);
  EXPECT_EQ(callLog().shapeScales, (std::vector<float>{2.0f, 0.5f}));
  // A block without a shape, or with a dead one, has nothing to forward to.
  const Entity group = create(kGroup);
  types_->get(kGroup).applyUniformScale(*types_, scene(), group, 3.0f);
  scene().destroyEntity(shapeOf(block));
  types_->get(kGraphic).applyUniformScale(*types_, scene(), block, 3.0f);
  // Still the two earlier entries: neither the group without a shape nor the block with the
  // destroyed one added a call.
  EXPECT_EQ(callLog().shapeScales.size(), 2u);
}

TEST_F(LifecycleTest, SharedOperationsOfAnimationsAndShapes) {
  const IDesignBlock& type = types_->get(kEffect);
  const Entity animation = create(kEffect);
  animation::TextAnimationOverride description;
  EXPECT_FALSE(type.getTextAnimationProps(animation, scene(), description));
  reg().emplace<animation::TextAnimationProps>(animation, animation::TextAnimationProps{});
  // Having the component is not enough; with default props the answer is still no.
  EXPECT_FALSE(type.getTextAnimationProps(animation, scene(), description));
  reg().replace<animation::TextAnimationProps>(
      animation, animation::TextAnimationProps{animation::TextAnimationWritingStyle::Word, 0.25f});
  EXPECT_TRUE(type.getTextAnimationProps(animation, scene(), description));
  EXPECT_EQ(description.props.overlap, 0.25f);

  const Entity target = create(kGraphic);
  reg().emplace<DesignBlockFrame>(target, DesignBlockFrame{{1.0f, 2.0f, 0.0f}, {3.0f, 4.0f, 0.0f}});
  // Even a default evaluation has to leave the overrides component on the target, not on the
  // animation.
  type.applyAnimation(animation, target, scene(), AnimationEvaluation{});
  EXPECT_TRUE(reg().allOf<animation::AnimationOverrides>(target));

  // Every member is given a value, so a field that the default implementation forgot to clear
  // would fail the comparison.
  CachedShapePath cache{"rect", {5.0f, 6.0f}, 2, {1.0f, 2.0f, 3.0f, 4.0f}, nullptr};
  type.updateShapePath(services, target, ShapePathRequest{DesignBlockFrame{}, cache});
  EXPECT_EQ(cache, CachedShapePath{});
  // The cleared size is -1, not 0, which keeps an empty cache apart from one made for a shape of
  // zero size.
  EXPECT_EQ(cache.size, glm::vec2(-1.0f, -1.0f));
}

TEST_F(LifecycleTest, SnapPointsOfTheFrame) {
  const Entity block = create(kGraphic);
  reg().emplace<DesignBlockFrame>(block, DesignBlockFrame{{0.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 0.0f}});
  std::vector<snapping::SnapPoint> points;
  // With an identity transform the points come out in the frame's own coordinates, so they can be
  // read off the 10 by 20 box.
  types_->get(kGraphic).collectSnapPoints(scene(), block, glm::mat4(1.0f), points);
  ASSERT_EQ(points.size(), 18u);
  // The centre of the box. Its guide is the vertical line x = 5 over the full height, from y 0 to
  // y 20.
  EXPECT_EQ(points[4].position, glm::vec2(5.0f, 10.0f));
  EXPECT_TRUE(points[4].isCenterLine);
  EXPECT_EQ(points[4].guideStart, glm::vec2(5.0f, 0.0f));
  EXPECT_EQ(points[4].guideEnd, glm::vec2(5.0f, 20.0f));
  // The last entry belongs to the other direction: fraction 1 is the far edge, and its guide
  // starts at the box's left side at y = 20.
  EXPECT_EQ(points[17].axis, glm::vec2(1.0f, 0.0f));
  EXPECT_EQ(points[17].fraction, 1.0f);
  EXPECT_EQ(points[17].guideStart, glm::vec2(0.0f, 20.0f));
}

TEST_F(LifecycleTest, ScalingByAnUnusableFactorChangesNothing) {
  const Entity block = create(kGraphic);
  types::Stroke stroke;
  stroke.width = 3.0f;
  stroke.dashArray = {1.0f};
  reg().emplace<types::Stroke>(block, stroke);
  reg().emplace<types::DropShadow>(block);
  const types::DropShadow shadow = reg().get<types::DropShadow>(block);
  // Zero and negative factors would collapse or flip the stroke, infinity would spoil it for good.
  // NaN needs its own case because every ordering comparison with it is false, so a test such as
  // `factor <= 0` lets it through.
  for (const float factor : {0.0f, -2.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    types_->get(kGraphic).applyScale(*types_, scene(), block, factor);
    types_->get(kGraphic).applyUniformScale(*types_, scene(), block, factor);
  }
  // Compared after all eight calls, so a single accepted factor is enough to fail.
  EXPECT_EQ(reg().get<types::Stroke>(block), stroke);
  EXPECT_EQ(reg().get<types::DropShadow>(block), shadow);
  EXPECT_TRUE(callLog().shapeScales.empty());
}

// Props types for the alpha test: one whose chain of first bases reaches
// the alpha-affecting base, one that has it only as a second base.
struct AlphaProps : BaseAlphaAffectingProps {
  float amount = 0.0f;
};
struct OtherBase {
  int unused = 0;
};
// In C++ terms this type has the alpha base too, so an ordinary derived-from check would say yes;
// just the order of its bases sets it apart from AlphaProps.
struct SecondBaseAlphaProps : OtherBase, BaseAlphaAffectingProps {};
class AlphaBlock final : public DesignBlock<AlphaBlock, AlphaProps> {};
class SecondBaseAlphaBlock final : public DesignBlock<SecondBaseAlphaBlock, SecondBaseAlphaProps> {};

TEST_F(LifecycleTest, OnlyTheFirstBaseChainDecidesWhetherPropsAffectAlpha) {
  // A function-local static runs its initialiser once per process, so repeating the test does not
  // register the records again.
  static const bool registered = [] {
    reflection::MetaRecord<BaseDesignBlockProps>("qor/designblocks/BaseDesignBlockProps");
    reflection::MetaRecord<BaseAlphaAffectingProps>("qor/designblocks/BaseAlphaAffectingProps")
        .base<BaseDesignBlockProps>();
    reflection::MetaRecord<AlphaProps>("qor/designblocks/testing/AlphaProps").base<BaseAlphaAffectingProps>();
    reflection::MetaRecord<OtherBase>("qor/designblocks/testing/OtherBase");
    // The order of the base calls matters: OtherBase comes first and becomes the link that the
    // lookup follows, which makes the alpha base unreachable.
    reflection::MetaRecord<SecondBaseAlphaProps>("qor/designblocks/testing/SecondBaseAlphaProps")
        .base<OtherBase>()
        .base<BaseAlphaAffectingProps>();
    // This chain is followed to its end and has no alpha base, the plain negative case.
    reflection::MetaRecord<TestGraphicProps>("qor/designblocks/testing/TestGraphicProps").base<BaseDesignBlockProps>();
    return true;
  }();
  ASSERT_TRUE(registered);
  // The group has none of these props. The answer comes from the props type of the block class,
  // not from the entity.
  const Entity any = create(kGroup);
  EXPECT_TRUE(AlphaBlock{}.affectsAlpha(any, scene()));
  EXPECT_FALSE(SecondBaseAlphaBlock{}.affectsAlpha(any, scene()));
  EXPECT_FALSE(types_->get(kGraphic).affectsAlpha(any, scene()));
}

using LifecycleDeathTest = LifecycleTest;

TEST_F(LifecycleDeathTest, AnUnregisteredTypeEndsTheProcess) {
  // The call runs in a child process, so the test program itself goes on; the text is matched
  // against what that process writes to its error output.
  EXPECT_DEATH(createBlock(services, "//velmar.qor/unknown"), "Key not found!");
}

TEST_F(LifecycleTest, DestroyingABlockTakesItsSubtreeAndUnsharedRenderBlocks) {
  const SceneTree tree = makeScene();
  const Entity group = create(kGroup);
  attach(group, tree.page);
  const Entity inner = create(kGraphic);
  attach(inner, group);
  // Both ids are kept now, because they cannot be looked up through `inner` once it is destroyed.
  const Entity innerFill = fillOf(inner);
  const Entity innerShape = shapeOf(inner);
  const Entity outside = create(kGraphic);
  attach(outside, tree.page);
  // The inner block shares its shape with a block outside the group.
  reg().patch<RenderBlockConnections>(innerShape, [outside](auto& c) { c.connections.insert(outside); });

  destroyBlock(services, group);
  EXPECT_FALSE(alive(group));
  EXPECT_FALSE(alive(inner));
  EXPECT_FALSE(alive(innerFill));
  // The fill had one user and went with it; the shape still has a user outside the group. The
  // destroyed block must be gone from its set, or the shape could not be freed later.
  ASSERT_TRUE(alive(innerShape));
  EXPECT_EQ(connectionsOf(innerShape), std::unordered_set<Entity>{outside});
  EXPECT_EQ(children(tree.page), std::vector<Entity>{outside});
}

TEST_F(LifecycleTest, ASharedFillOutlivesAllButItsLastUser) {
  const Entity first = create(kGraphic);
  const Entity second = create(kGraphic);
  shareFill(first, second);
  // Both blocks now use this fill, so it must survive the first destruction and go with the
  // second.
  const Entity fill = fillOf(first);

  destroyBlock(services, first);
  ASSERT_TRUE(alive(fill));
  EXPECT_EQ(connectionsOf(fill), std::unordered_set<Entity>{second});
  // Exactly one event: a fill destroyed both as a part of its user and as an unused render block
  // would be announced twice.
  EXPECT_EQ(destroyedEvents([&] { destroyBlock(services, second); }, fill), 1);
  EXPECT_FALSE(alive(fill));
}

TEST_F(LifecycleTest, DestroyingARenderBlockClearsTheReferencesToIt) {
  const Entity first = create(kGraphic);
  const Entity second = create(kGraphic);
  shareFill(first, second);
  const Entity fill = fillOf(first);
  const Entity effect = create(kEffect);
  // The same effect is listed twice, so clearing has to remove every occurrence and not stop at
  // the first.
  reg().emplace<DesignBlockEffectsStack>(first, DesignBlockEffectsStack{{effect, effect}});
  // The stack was written directly, so the matching connection is added by hand; it leads from the
  // effect back to the block that uses it.
  reg().patch<RenderBlockConnections>(effect, [first](auto& c) { c.connections.insert(first); });

  destroyBlock(services, fill);
  EXPECT_FALSE(alive(fill));
  for (const Entity user : {first, second}) {
    EXPECT_EQ(reg().get<Fill>(user).value, ecs::nullEntity);
    // The reference is cleared, but the fill component stays with its switch on, so a new fill put
    // there later is enabled.
    EXPECT_TRUE(reg().get<Fill>(user).enabled);
  }
  destroyBlock(services, effect);
  EXPECT_TRUE(reg().get<DesignBlockEffectsStack>(first).effects.empty());
}

TEST_F(LifecycleTest, DisconnectingDestroysOnlyWhenAskedAndNobodyIsLeft) {
  const Entity first = create(kGraphic);
  const Entity second = create(kGraphic);
  shareFill(first, second);
  const Entity fill = fillOf(first);

  // The only other user is already gone.
  scene().destroyEntity(second);
  DesignBlockUtils::updateRenderBlockConnection(first, fill, scene(), true);
  EXPECT_FALSE(alive(fill));

  const Entity third = create(kGraphic);
  const Entity lonely = fillOf(third);
  // With `false` the fill stays alive with an empty set, so whoever disconnects it this way has to
  // reuse or destroy it.
  DesignBlockUtils::updateRenderBlockConnection(third, lonely, scene(), false);
  ASSERT_TRUE(alive(lonely));
  EXPECT_TRUE(connectionsOf(lonely).empty());
}

}  // namespace
}  // namespace qor::designblocks::testing
