// The block-type interface. Every block of a scene (pages, graphics, texts,
// groups, ... and the fill, shape, effect, blur and animation render blocks
// attached to them) gets its behaviour from one stateless type object per
// type key, registered in DesignBlocksRegistry and found through the key in
// the block's DesignBlockType. Engine code never switches over block types:
// it looks the type object up and calls one of its operations.
//
// The class chain: IDesignBlock (the interface, with a default for every
// operation but those over the type's props), DesignBlockBase (the shared
// entity initialisation) and DesignBlock<TBlock, TProps> (the members over
// the block class and its props component). Block classes derive from their
// DesignBlock<> and replace only what they do differently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/core/keyed_registry.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/reflection/meta_type.h"
#include "engine/types/enums.h"
#include "engine/utils/archive_fwd.h"

namespace qor::compute {
// The image and shader handles of the renderer; opaque until rendering is
// built.
class IImage;
class IShader;
}  // namespace qor::compute

namespace qor::snapping {

// A snap point: one guide line a dragged handle may align with. `position`
// lies on the line, `axis` is its direction ((0, 1) vertical, fixing an x;
// (1, 0) horizontal, fixing a y), `fraction` the part of the dragged element
// that is to lie on it (0 its left or top edge, 0.5 its centre, 1 its right
// or bottom edge). The guide segment is what the target covers along the
// line, the element segment what the dragged element covers (filled by
// handle snapping for the guides it keeps).
struct SnapPoint {
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 axis{0.0f, 0.0f};
  float fraction = 0.0f;
  glm::vec2 guideStart{0.0f, 0.0f};
  glm::vec2 guideEnd{0.0f, 0.0f};
  glm::vec2 elementStart{0.0f, 0.0f};
  glm::vec2 elementEnd{0.0f, 0.0f};
  bool hasGuideSegment = true;
  bool hasElementSegment = false;
  // Of a page that holds a dragged block.
  bool isPageSnapPoint = false;
  bool isGridLine = false;
  bool isCenterLine = false;
  // A line through a single point; the guide segment is that point twice.
  bool isPointSnap = false;
  bool operator==(const SnapPoint&) const = default;
};

}  // namespace qor::snapping

namespace qor::designblocks {

using Entity = ecs::Entity;
using SceneEntitiesService = entities::SceneEntitiesService;

class DesignBlocksRegistry;

// Through these two callables a block's per-frame update generates other
// blocks for this frame (the per-frame block system sets them): a design
// block as a generated child of the block being updated, and a render block
// connected to `owner`. Through the third, where set, an update that would
// generate what it generated last frame keeps those blocks instead: it
// answers false (and keeps nothing) when the block generated none last
// frame, when one of them is gone or when this update generated already.
// Block types keep no reference to the context beyond the call.
struct DesignBlockContext {
  std::function<Entity(const std::string& typeKey)> generateDesignBlock;
  std::function<Entity(const std::string& typeKey, Entity owner)> generateRenderBlock;
  std::function<bool()> keepGeneratedBlocks;
};

// The context handed to createDefaultRenderBlocks: the same two members,
// with generateDesignBlock left empty.
using RenderBlockCreationContext = DesignBlockContext;

// The per-block drawing state handed to draw by the scene render system
// (engine/designblocks/base/design_block_draw_context.h).
struct DesignBlockDrawContext;

// What fill drawing hands to the fill operations of a fill's type.
struct FillRenderContext {
  Entity block = ecs::nullEntity;                 // the design block being drawn
  glm::vec2 frame{0.0f, 0.0f};                    // width and height of the fill area
  glm::mat3 localToDevice{1.0f};                  // the canvas's current transform
  std::shared_ptr<const gfx::Path> shapePath;     // the outline being filled
  bool noAntiAliasing = false;                    // set by a fill to draw without anti-aliasing
  bool skipFill = false;                          // set by a fill when nothing must be painted
};

// The argument of updateShapePath: the owner's frame and the owner's
// outline cache to fill.
struct ShapePathRequest {
  DesignBlockFrame frame;
  CachedShapePath& cache;
};

// The state of one animation in the current frame.
struct AnimationEvaluation {
  float time = 0.0f;           // the animated block's local playback time
  float progress = 0.0f;       // linear, 0 to 1 within the animation
  float easedProgress = 0.0f;  // progress through the animation's easing
  animation::AnimationEasing easing = animation::AnimationEasing::Linear;
  animation::AnimationKind kind = animation::AnimationKind::In;
};

// The entity an animation acts on, and a second entity that is null when
// the whole block is animated.
struct AnimationTarget {
  Entity entity = ecs::nullEntity;
  Entity part = ecs::nullEntity;
  // The text line of an animated text unit; -1 for the whole block.
  std::int32_t lineIndex = -1;
};

// The stateless object of one block type. All operations are const; a type
// object holds no per-block state.
// The work a pass does for a block: its update, and its post-layout.
enum class PassWork : std::uint8_t { update = 0, postLayout = 1 };

class IDesignBlock {
 public:
  IDesignBlock() = default;
  IDesignBlock(const IDesignBlock&) = delete;
  IDesignBlock& operator=(const IDesignBlock&) = delete;
  virtual ~IDesignBlock();

  // Gives `entity` the components of a block of this type, applies the
  // creating role to its scopes and, when asked, creates its default render
  // blocks. Returns the entity.
  virtual Entity initializeEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                  const core::EditorRole& role, Entity entity, bool withRenderBlocks) const = 0;
  // Creates an entity in the scene registry and initialises it with render
  // blocks.
  virtual Entity createEntity(const std::string& typeKey, core::ServiceRegistry& services,
                              const core::EditorRole& role) const;
  // Adds the type's extra components with their default values; render
  // block types add RenderBlockTag here.
  virtual void addComponents(SceneEntitiesService& entities, Entity entity) const;
  // Creates the default render blocks of a block that was initialised
  // without them.
  virtual void createRenderBlocks(core::ServiceRegistry& services, Entity entity) const;
  // The default render blocks; none unless the type creates some.
  virtual void createDefaultRenderBlocks(core::ServiceRegistry& services, Entity entity,
                                         RenderBlockCreationContext& context) const;
  // Copies the props component from `source` onto `target`.
  virtual void copyProps(Entity source, Entity target, SceneEntitiesService& entities) const = 0;
  // Scales the block's lengths by one factor (design-unit conversion); a
  // factor that is not finite and positive changes nothing.
  virtual void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                                 float factor) const;
  // Scales stroke, drop shadow and shape by one factor.
  virtual void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                          float factor) const;
  virtual void collectSnapPoints(SceneEntitiesService& entities, Entity entity, const glm::mat4& transform,
                                 std::vector<snapping::SnapPoint>& points) const;
  // The block's per-frame work; none unless the type has some.
  virtual void update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& context) const;
  // Whether update has work in every frame. The update of a type answering
  // false runs only in the passes that follow a change of the block tree (a
  // block created, attached, moved within the tree or removed) and in those
  // for which its block's update was requested
  // (DesignBlocksWalkTracker::requestUpdate).
  virtual bool updatesEveryFrame() const { return true; }
  // Whether the block's work of a pass would find what it found when it
  // last ran, so that a pass over an unchanged tree may leave it out (its
  // generated blocks stay as they are): false unless the type keeps track
  // of what that work reads.
  virtual bool passWorkUpToDate(core::ServiceRegistry& /*services*/, Entity /*entity*/, PassWork /*work*/) const {
    return false;
  }
  // Whether the type asks the passes for the block's update and post-layout
  // after the changes that work reads (requests of the block walk, notes of
  // the post-layout pass), so that neither is in the work of every pass.
  virtual bool tracksPassWork(core::ServiceRegistry& /*services*/) const { return false; }
  // The block's own size for the layout; (0, 0) unless the type measures.
  virtual glm::vec2 measure(core::ServiceRegistry& services, Entity entity, glm::vec2 available,
                            layout::MeasureMode widthMode, layout::MeasureMode heightMode) const;
  // The frame to store for the layout's proposal; the proposal itself
  // unless the type adjusts it.
  virtual layout::DesignBlockFrameProposal adjustLayoutFrame(
      SceneEntitiesService& entities, Entity entity, const layout::DesignBlockFrameProposal& proposal) const;
  // After the layout: by default the block's content fill mode is applied
  // again.
  virtual void postLayout(core::ServiceRegistry& services, Entity entity) const;
  // Draws the block; nothing unless the type draws.
  virtual void draw(core::ServiceRegistry& services, Entity entity, const DesignBlockDrawContext& context) const;
  virtual std::shared_ptr<compute::IImage> getFillImage(core::ServiceRegistry& services, Entity entity,
                                                        FillRenderContext& context) const;
  virtual void prepareFillImage(core::ServiceRegistry& services, Entity entity, FillRenderContext& context) const;
  virtual glm::mat3 getFillImageTransform(core::ServiceRegistry& services, Entity entity,
                                          FillRenderContext& context) const;
  virtual std::shared_ptr<compute::IShader> makeFillShader(Entity entity, core::ServiceRegistry& services,
                                                           FillRenderContext& context) const;
  virtual bool isNoOp(Entity entity, SceneEntitiesService& entities) const;
  // True when the fill image of a block carrying this effect must be
  // sampled linearly without mipmaps.
  virtual bool requiresNonMipmappedSampling(Entity entity, SceneEntitiesService& entities) const;
  // Whether the props type derives from BaseAlphaAffectingProps along its
  // chain of first bases.
  virtual bool affectsAlpha(Entity entity, SceneEntitiesService& entities) const;
  virtual std::shared_ptr<compute::IShader> applyEffect(core::ServiceRegistry& services, Entity effect,
                                                        std::shared_ptr<compute::IShader> input,
                                                        glm::vec2 imageSize) const;
  virtual void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const;
  // What the engine asks of a type where it would otherwise name types. The
  // storage of the props that shape the outline the type writes
  // (updateShapePath): a change of them changes its owner's outline. Null
  // for a type that writes none.
  virtual ecs::StorageBase* outlineProps(ecs::Registry& registry) const;
  // Whether that outline is stored path data, edited as such, rather than
  // drawn from a few values of the props (corner radii, sides, points).
  virtual bool outlineFromPathData() const;
  // The outline a cut-out takes from the block's own data for a frame of
  // `size` (origin at its top-left corner); nothing for a type that keeps no
  // such data, whose blocks a cut-out traces from what they draw.
  virtual std::optional<gfx::Path> cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                                 glm::vec2 size) const;
  // The radius that rounds every corner of the outline, for a type with
  // corner radii whose corners all agree; nothing otherwise.
  virtual std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity entity) const;
  // Gives every corner of a type with corner radii the radius (`announce`:
  // as an update of its props); other types are left alone.
  virtual void setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const;
  // Fills the props of `description` from the entity's TextAnimationProps
  // and tells whether the animation splits text.
  virtual bool getTextAnimationProps(Entity entity, SceneEntitiesService& entities,
                                     animation::TextAnimationOverride& description) const;
  virtual void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                              const AnimationEvaluation& evaluation) const;
  virtual void evaluateAnimation(Entity animation, SceneEntitiesService& entities,
                                 const AnimationEvaluation& evaluation, animation::AnimationOverrides& overrides,
                                 glm::vec2 position, glm::vec2 size, AnimationTarget target) const;
  virtual void updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& registry,
                                 Entity entity) const;
  // Writes the type's props into the block's JSON object (after the common
  // block properties); deserialize reads them back. Nothing for a type
  // without a document form.
  virtual void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const;
  virtual void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const;
  // Called after all blocks of a document are read; nothing by default.
  virtual void postDeserialize(core::ServiceRegistry& services, Entity entity) const;
  virtual reflection::MetaType getPropsMetaType() const = 0;
  // Registers the reflection of the props (their property keys, limits and
  // defaults) of a type that keeps it with its class; the design-blocks
  // module calls it once per process, after the reflection groups that hold
  // the props of the other types. Nothing by default.
  virtual void registerPropsReflection() const;
  // Each resource URI of the block goes first to `read`, then to `rewrite`
  // (which may replace it in place); an empty callback is skipped. After a
  // rewrite the component holding the URI raises its update event. A type
  // without resources has none to give.
  virtual void iterateResources(SceneEntitiesService& entities, Entity entity,
                                const std::function<void(const std::string&)>& read,
                                const std::function<void(std::string&)>& rewrite) const;

  std::string typeName = "Unknown DesignBlock";
};

// The abstract base of all block classes: supplies the shared entity
// initialisation.
class DesignBlockBase : public IDesignBlock {
 public:
  Entity initializeEntity(const std::string& typeKey, core::ServiceRegistry& services, const core::EditorRole& role,
                          Entity entity, bool withRenderBlocks) const override;
  // Sets the type's props component to its default value.
  virtual void emplaceProps(SceneEntitiesService& entities, Entity entity) const = 0;
};

namespace detail {
// The default post-layout: re-applies the block's content fill mode. It is
// defined with the content fill (actions/content_fill.cpp), whose crop rules
// this folder does not include.
void defaultPostLayout(core::ServiceRegistry& services, Entity entity);
}  // namespace detail

// Gives the scopes every permission, clears the legacy flags and sets the
// version to 0 (what a block made by an adopter gets).
void grantAllScopes(DesignBlockScopes& scopes);

// Whether a scale factor is usable: finite and positive. The scaling
// operations leave a block unchanged for any other factor.
bool isUsableScale(float factor);

// The generic members of a block class over the block class itself and its
// main props component.
template <typename TBlock, typename TProps>
class DesignBlock : public DesignBlockBase {
 public:
  using Props = TProps;

  DesignBlock() {
    // Demangled once per class: every engine makes each block class.
    static const std::string kName = core::demangledTypeName(typeid(TBlock));
    typeName = kName;
  }

  void copyProps(Entity source, Entity target, SceneEntitiesService& entities) const override {
    auto& registry = entities.registry;
    if constexpr (std::is_empty_v<TProps>) {
      if (registry.allOf<TProps>(source)) registry.emplaceOrReplace<TProps>(target);
    } else {
      const TProps* props = registry.tryGet<TProps>(source);
      if (props == nullptr) return;
      TProps copy = *props;
      registry.emplaceOrReplace<TProps>(target, std::move(copy));
    }
  }
  // Only a block class that replaces the empty update of IDesignBlock has
  // per-frame work.
  bool updatesEveryFrame() const override {
    using EmptyUpdate = void (IDesignBlock::*)(core::ServiceRegistry&, Entity, DesignBlockContext&) const;
    return !std::is_same_v<decltype(&TBlock::update), EmptyUpdate>;
  }
  reflection::MetaType getPropsMetaType() const override { return reflection::MetaType::fromType<TProps>(); }
  // A class that writes an outline shapes it from its props.
  ecs::StorageBase* outlineProps(ecs::Registry& registry) const override {
    using NoOutline = void (IDesignBlock::*)(core::ServiceRegistry&, Entity, ShapePathRequest) const;
    if constexpr (std::is_same_v<decltype(&TBlock::updateShapePath), NoOutline>) {
      return nullptr;
    } else {
      return &registry.storage<TProps>();
    }
  }
  void emplaceProps(SceneEntitiesService& entities, Entity entity) const override {
    entities.registry.emplaceOrReplace<TProps>(entity);
  }
};

}  // namespace qor::designblocks

// The registry is compiled once, in design_block.cpp.
extern template class qor::core::Registry<qor::designblocks::IDesignBlock, std::string>;

namespace qor::designblocks {

// The type objects by type key ("//velmar.qor/graphic", "SolidColorFill",
// ...), in insertion order. It owns them until the engine ends. A key
// registered twice ends the process with "An item has already been
// registered with the given key: '<key>'!"; a look-up of a key that is not
// registered ends it with "Key not found!".
class DesignBlocksRegistry : public core::Service<DesignBlocksRegistry>,
                             public core::Registry<IDesignBlock, std::string> {
 public:
  // The type object of the block's DesignBlockType key.
  IDesignBlock& getOf(const SceneEntitiesService& entities, Entity block) {
    return get(entities.registry.get<DesignBlockType>(block).key);
  }
  // The type object under `key`, or null.
  IDesignBlock* tryGet(const std::string& key) { return find(key); }
};

}  // namespace qor::designblocks
