// The shared bodies of the block-type operations.
#include "engine/designblocks/base/design_block.h"

#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/hit_test_data_builder.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_type.h"
#include "engine/types/appearance.h"
#include "engine/utils/string_utils.h"

// Emits the registry's member code for block types in this translation unit. It stands outside the
// namespace below because the template belongs to qor::core.
template class qor::core::Registry<qor::designblocks::IDesignBlock, std::string>;

namespace qor::designblocks {

namespace {

// Every scope permission, the legacy flags cleared and version 0: what a
// block created or copied by an adopter gets.
void allowEverything(types::Scopes& scopes) {
  // The values in the braces are matched to the permissions by position, so a change to the order
  // or number of fields in one of these structs has to be carried over here.
  scopes.text = {true, true};
  scopes.fill = {true, true};
  scopes.stroke = {true};
  scopes.shape = {true};
  scopes.layer = {true, true, true, true, true, true, true, true, true};
  scopes.appearance = {true, true, true, true, true, true};
  scopes.lifecycle = {true, true};
  scopes.editor = {true, true, true, true, true, true};
  scopes.legacyDesignStyle = false;
  scopes.legacyContentReplace = false;
  scopes.version = 0;
}

template <typename T>
void addBlockDefault(ecs::Registry& registry, Entity entity) {
  // Keeps a component that is already there, so a value set earlier, for instance by
  // addComponents, wins over the default.
  registry.getOrEmplace<T>(entity);
}

}  // namespace

void grantAllScopes(DesignBlockScopes& scopes) { allowEverything(scopes); }

IDesignBlock::~IDesignBlock() = default;

// Makes a bare entity and leaves all the filling in to initializeEntity, with the default render
// blocks switched on.
Entity IDesignBlock::createEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                  const core::EditorRole& role) const {
  auto& entities = services.get<SceneEntitiesService>();
  const Entity entity = entities.registry.create();
  return initializeEntity(typeKey, services, role, entity, true);
}

// Runs the same two steps that end initializeEntity, for an entity that was initialised with
// `withRenderBlocks` false. It does not look for render blocks that exist already.
void IDesignBlock::createRenderBlocks(core::ServiceRegistry& services, Entity entity) const {
  RenderBlockCreationContext context = DesignBlockUtils::createContextForRenderBlockCreation(services, entity);
  createDefaultRenderBlocks(services, entity, context);
}

// Hook that initializeEntity runs once the props and the role are in place and before the shared
// defaults are filled in. An override can therefore read the props, and what it adds is kept.
void IDesignBlock::addComponents(SceneEntitiesService& /*entities*/, Entity /*entity*/) const {}

// Hook for the render blocks a type starts with; the default creates none. It is reached from
// initializeEntity and from createRenderBlocks, with a context made for this entity just before.
void IDesignBlock::createDefaultRenderBlocks(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                             RenderBlockCreationContext& /*context*/) const {}

void IDesignBlock::update(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                          DesignBlockContext& /*context*/) const {}

// A type that does not override this asks for no space of its own, whatever is available and
// whichever modes are given.
glm::vec2 IDesignBlock::measure(core::ServiceRegistry& /*services*/, Entity /*entity*/, glm::vec2 /*available*/,
                                layout::MeasureMode /*widthMode*/, layout::MeasureMode /*heightMode*/) const {
  return {0.0f, 0.0f};
}

// The default accepts the proposed frame unchanged; an override can answer with another one.
layout::DesignBlockFrameProposal IDesignBlock::adjustLayoutFrame(
    SceneEntitiesService& /*entities*/, Entity /*entity*/, const layout::DesignBlockFrameProposal& proposal) const {
  return proposal;
}

void IDesignBlock::postLayout(core::ServiceRegistry& services, Entity entity) const {
  detail::defaultPostLayout(services, entity);
}

void IDesignBlock::draw(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                        const DesignBlockDrawContext& /*context*/) const {}

void IDesignBlock::serialize(core::ServiceRegistry& /*services*/, cereal::JSONOutputArchive& /*archive*/,
                             Entity /*entity*/) const {}

void IDesignBlock::deserialize(core::ServiceRegistry& /*services*/, cereal::JSONInputArchive& /*archive*/,
                               Entity /*entity*/) const {}

void IDesignBlock::postDeserialize(core::ServiceRegistry& /*services*/, Entity /*entity*/) const {}

void IDesignBlock::iterateResources(SceneEntitiesService& /*entities*/, Entity /*entity*/,
                                    const std::function<void(const std::string&)>& /*read*/,
                                    const std::function<void(std::string&)>& /*rewrite*/) const {}

// Scaling by zero, a negative or a non-finite factor leaves every length as
// it is.
bool isUsableScale(float factor) { return std::isfinite(factor) && factor > 0.0f; }

// The default changes no length of the block itself and only passes the factor to the block's
// shape, whose own type decides what to scale. A block without a shape, or whose shape entity is
// gone, is left as it is.
void IDesignBlock::applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                                     float factor) const {
  if (!isUsableScale(factor)) return;
  const auto* shape = std::as_const(entities.registry).tryGet<DesignBlockShape>(entity);
  if (shape == nullptr) return;
  // The handle is copied so that the call below does not depend on the component pointer, which
  // the shape's own scaling could make stale.
  const Entity shapeBlock = shape->value;
  if (!entities.registry.valid(shapeBlock)) return;
  registry.getOf(entities, shapeBlock).applyUniformScale(registry, entities, shapeBlock, factor);
}

// Scales the lengths that blocks share, then lets the shape scale its own. With factor 2, a stroke
// 4 wide with dashes 6 and 3 becomes 8 wide with dashes 12 and 6, so the dash pattern keeps its
// proportion to the width. Calls multiply: 2 followed by 0.5 restores the lengths.
void IDesignBlock::applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                              float factor) const {
  if (!isUsableScale(factor)) return;
  auto& reg = entities.registry;
  if (reg.allOf<types::Stroke>(entity)) {
    // Changed through patch, so that whatever listens for stroke updates hears of it; the check
    // before it is needed because patch expects the component to exist.
    reg.patch<types::Stroke>(entity, [factor](types::Stroke& stroke) {
      stroke.width *= factor;
      for (float& length : stroke.dashArray) length *= factor;
      stroke.dashOffset *= factor;
    });
  }
  if (reg.allOf<types::DropShadow>(entity)) {
    reg.patch<types::DropShadow>(entity, [factor](types::DropShadow& shadow) {
      shadow.xOffset *= factor;
      shadow.yOffset *= factor;
    });
  }
  if (const auto* shape = std::as_const(reg).tryGet<DesignBlockShape>(entity)) {
    const Entity shapeBlock = shape->value;
    // Dispatches through the shape's own type with the same factor, after checking that the shape
    // entity still lives.
    if (reg.valid(shapeBlock)) registry.getOf(entities, shapeBlock).applyScale(registry, entities, shapeBlock, factor);
  }
}

// Takes the snap points from the frame's bounds under `transform`, adding to what `points` already
// holds. The block must carry a DesignBlockFrame, as it is fetched without a check.
void IDesignBlock::collectSnapPoints(SceneEntitiesService& entities, Entity entity, const glm::mat4& transform,
                                     std::vector<snapping::SnapPoint>& points) const {
  const auto& frame = std::as_const(entities.registry).get<DesignBlockFrame>(entity);
  const BoundingBox bounds = DesignBlockUtils::transformFrameBounds(transform, frame, glm::vec4(0.0f));
  DesignBlockUtils::addFrameSnapPoints(bounds, points);
}

// A null image tells the caller that this type supplies none.
std::shared_ptr<compute::IImage> IDesignBlock::getFillImage(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                                            FillRenderContext& /*context*/) const {
  return nullptr;
}

void IDesignBlock::prepareFillImage(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                    FillRenderContext& /*context*/) const {}

glm::mat3 IDesignBlock::getFillImageTransform(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                              FillRenderContext& /*context*/) const {
  return glm::mat3(1.0f);
}

std::shared_ptr<compute::IShader> IDesignBlock::makeFillShader(Entity /*entity*/, core::ServiceRegistry& /*services*/,
                                                               FillRenderContext& /*context*/) const {
  return nullptr;
}

bool IDesignBlock::isNoOp(Entity /*entity*/, SceneEntitiesService& /*entities*/) const { return false; }

bool IDesignBlock::requiresNonMipmappedSampling(Entity /*entity*/, SceneEntitiesService& /*entities*/) const {
  return false;
}

// Answers from the type of the props alone, not from their values: true when
// BaseAlphaAffectingProps is among their ancestors. The walk follows only the first base at each
// level, so a props type has to inherit it through its first base to be found. For props deriving
// from A, which derives from BaseAlphaAffectingProps, step 0 compares A and step 1 finds the
// match.
bool IDesignBlock::affectsAlpha(Entity /*entity*/, SceneEntitiesService& /*entities*/) const {
  const reflection::MetaType props = getPropsMetaType();
  const reflection::MetaType alphaBase = reflection::MetaType::fromType<BaseAlphaAffectingProps>();
  // Without reflection data for either type there is nothing to compare, and the answer is false.
  if (!props || !alphaBase) return false;
  std::vector<ecs::MetaTypeHandle> bases = props.handle().bases();
  if (bases.empty()) return false;
  ecs::MetaTypeHandle current = bases.front();
  // The bound ends the walk after 32 ancestors even if the base chain never runs out.
  for (int step = 0; step < 32; ++step) {
    if (current && current.id() == alphaBase.handle().id()) return true;
    bases = current.bases();
    if (bases.empty()) return false;
    current = bases.front();
  }
  return false;
}

// Hands the input on untouched, so an effect type without its own version has no influence on the
// image.
std::shared_ptr<compute::IShader> IDesignBlock::applyEffect(core::ServiceRegistry& /*services*/, Entity /*effect*/,
                                                            std::shared_ptr<compute::IShader> input,
                                                            glm::vec2 /*imageSize*/) const {
  return input;
}

// Leaves an empty cache entry, so no outline from an earlier update lingers.
void IDesignBlock::updateShapePath(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                   ShapePathRequest request) const {
  request.cache = CachedShapePath{};
}

ecs::StorageBase* IDesignBlock::outlineProps(ecs::Registry& /*registry*/) const { return nullptr; }

bool IDesignBlock::outlineFromPathData() const { return false; }

void IDesignBlock::registerPropsReflection() const {}

std::optional<gfx::Path> IDesignBlock::cutoutOutline(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                                     glm::vec2 /*size*/) const {
  return std::nullopt;
}

std::optional<float> IDesignBlock::uniformCornerRadius(const ecs::Registry& /*registry*/, Entity /*entity*/) const {
  return std::nullopt;
}

void IDesignBlock::setUniformCornerRadius(ecs::Registry& /*registry*/, Entity /*entity*/, float /*radius*/,
                                          bool /*announce*/) const {}

// Fills `description` and returns true only for an animation that treats text in parts. For
// missing props or the Block writing style it returns false and leaves `description` as it was.
bool IDesignBlock::getTextAnimationProps(Entity entity, SceneEntitiesService& entities,
                                         animation::TextAnimationOverride& description) const {
  const auto* props = std::as_const(entities.registry).tryGet<animation::TextAnimationProps>(entity);
  if (props == nullptr) return false;
  if (props->writingStyle == animation::TextAnimationWritingStyle::Block) return false;
  description.props = *props;
  return true;
}

// Evaluates the animation against the target's current frame and writes the result into the
// target's AnimationOverrides. Overrides already present are passed on without a reset, so what
// earlier animations wrote stays unless this one replaces it. The target must carry a
// DesignBlockFrame.
void IDesignBlock::applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                                  const AnimationEvaluation& evaluation) const {
  auto& reg = entities.registry;
  const DesignBlockFrame frame = reg.get<DesignBlockFrame>(target);
  reg.getOrEmplace<animation::AnimationOverrides>(target);
  auto& overrides = reg.get<animation::AnimationOverrides>(target);
  evaluateAnimation(animation, entities, evaluation, overrides, glm::vec2(frame.origin.x, frame.origin.y),
                    glm::vec2(frame.dimensions.x, frame.dimensions.y), AnimationTarget{target, ecs::nullEntity});
  // The evaluation wrote through a plain reference, which notifies nobody; this patch without a
  // change announces the update afterwards.
  reg.patch<animation::AnimationOverrides>(target);
}

void IDesignBlock::evaluateAnimation(Entity /*animation*/, SceneEntitiesService& /*entities*/,
                                     const AnimationEvaluation& /*evaluation*/,
                                     animation::AnimationOverrides& /*overrides*/, glm::vec2 /*position*/,
                                     glm::vec2 /*size*/, AnimationTarget /*target*/) const {}

// The frame without a shape, with the stroke, no shape outline.
void IDesignBlock::updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& /*registry*/,
                                     Entity entity) const {
  hittest::generateHitTestData(entities, entity, nullptr, false, true);
}

// Turns a bare entity into a block of the given type. The entity must not yet carry the components
// added with plain emplace (tag, type, common props, role), while those added with getOrEmplace
// may exist and are kept. The order matters: identity and props come first, then the type's own
// components, then shared defaults, and render blocks last, when the block they belong to is
// complete.
Entity DesignBlockBase::initializeEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                         const core::EditorRole& role, Entity entity, bool withRenderBlocks) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  reg.emplace<DesignBlockTag>(entity);
  reg.emplace<DesignBlockType>(entity, DesignBlockType{typeKey});
  reg.emplace<CommonDesignBlockProps>(entity);
  // An id set beforehand is kept, so a caller can give the block a known identity.
  if (!reg.allOf<UUID>(entity)) reg.emplace<UUID>(entity, UUID{utils::generateUUID()});
  addBlockDefault<hittest::NeedsHitTestDataUpdateTag>(reg, entity);
  // The tag may have been there already, in which case adding it announces nothing; the patch
  // signals the update either way.
  reg.patch<hittest::NeedsHitTestDataUpdateTag>(entity);
  emplaceProps(entities, entity);
  reg.emplace<core::EditorRole>(entity, role);
  addComponents(entities, entity);
  // Tested after addComponents, so a tag added by that hook counts too. Render blocks go without
  // the shared defaults below, the child list and scopes among them.
  if (!reg.allOf<RenderBlockTag>(entity)) {
    addBlockDefault<DesignBlockKind>(reg, entity);
    addBlockDefault<scene::Scale>(reg, entity);
    reg.getOrEmplace<types::BlendMode>(entity, types::BlendMode::Normal);
    addBlockDefault<scene::Children>(reg, entity);
    reg.getOrEmplace<types::ContentFillMode>(entity, types::ContentFillMode::Cover);
    reg.getOrEmplace<types::HorizontalContentFillAlignment>(entity, types::HorizontalContentFillAlignment::Center);
    reg.getOrEmplace<types::VerticalContentFillAlignment>(entity, types::VerticalContentFillAlignment::Center);
    addBlockDefault<DesignBlockScopes>(reg, entity);
    // Overwrites the scopes in full, including any that addComponents set. For other roles they
    // stay as they were or at their defaults.
    if (role == core::EditorRole::Adopter) allowEverything(reg.get<DesignBlockScopes>(entity));
  }
  if (withRenderBlocks) {
    RenderBlockCreationContext context = DesignBlockUtils::createContextForRenderBlockCreation(services, entity);
    createDefaultRenderBlocks(services, entity, context);
  }
  return entity;
}

}  // namespace qor::designblocks
