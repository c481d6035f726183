/*
 * Gives the four blur types their document forms and turns the blur attached to a design block
 * into a plan that the image code can run. Saving and loading go through blurPropsFor, and each
 * load ends with patched. For drawing, blurPlanOf follows the block's Blur component to the entity
 * holding the props, scales them to the image and rejects unusable numbers; applyBlurPlan then
 * runs the result. The two halves meet only in the props components.
 */
#include "engine/designblocks/blocks/effects/blur_blocks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/types/float_fields.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

// Gives a mutable reference into the entity's props, used for saving as well as loading. Loads
// write straight through it, which is why they must call patched afterwards.
template <typename Props>
Props& blurPropsFor(core::ServiceRegistry& services, Entity entity) {
  return renderblocks::propsForReading<Props>(services.get<SceneEntitiesService>(), entity);
}

// The patch gets no function and so changes no value itself; it tells the registry that the
// component was updated, which plain writes through a reference do not.
template <typename Props>
void patched(core::ServiceRegistry& services, Entity entity) {
  services.get<SceneEntitiesService>().registry.patch<Props>(entity);
}

bool blurFinite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// --- the four types: "version" 1, then the keys ------------------------------

#define QOR_BLUR_ADD_COMPONENTS(Name)                                                  \
  void Name##Block::addComponents(SceneEntitiesService& entities, Entity entity) const { \
    renderblocks::addRenderBlockComponents<BlurBlockTag>(entities, entity);              \
  }
// Each line defines addComponents for one type. All four add the same BlurBlockTag, so the tag
// says that an entity is a blur, and its props component says which kind.
QOR_BLUR_ADD_COMPONENTS(UniformBlur)
QOR_BLUR_ADD_COMPONENTS(LinearBlur)
QOR_BLUR_ADD_COMPONENTS(MirroredBlur)
QOR_BLUR_ADD_COMPONENTS(RadialBlur)
#undef QOR_BLUR_ADD_COMPONENTS

void UniformBlurBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                 Entity entity) const {
  writeVersion(archive, 1);
  writeFloat(archive, "intensity", blurPropsFor<UniformBlur>(services, entity).intensity);
}
void UniformBlurBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                   Entity entity) const {
  readVersion(archive);
  // The right side of an assignment is evaluated first, so a read that throws does so before the
  // props are even fetched.
  blurPropsFor<UniformBlur>(services, entity).intensity = readFloat(archive, "intensity");
  patched<UniformBlur>(services, entity);
}

namespace {

// The radius and the line from (x1, y1) to (x2, y2) that linear and
// mirrored blurs share, in their document order.
template <typename TBlur>
const FloatField<TBlur> kBlurLineFields[] = {{"blurRadius", &TBlur::blurRadius},
                                             {"x1", &TBlur::x1},
                                             {"y1", &TBlur::y1},
                                             {"x2", &TBlur::x2},
                                             {"y2", &TBlur::y2}};
// The order here is the order of the keys in the document. Both radii are kept apart: the gradient
// is stored as a width and added to the radius only in blurPlanOf.
const FloatField<RadialBlur> kRadialBlurFields[] = {{"blurRadius", &RadialBlur::blurRadius},
                                                    {"gradientRadius", &RadialBlur::gradientRadius},
                                                    {"radius", &RadialBlur::radius},
                                                    {"x", &RadialBlur::x},
                                                    {"y", &RadialBlur::y}};

}  // namespace

void LinearBlurBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                Entity entity) const {
  const LinearBlur& p = blurPropsFor<LinearBlur>(services, entity);
  writeVersion(archive, 1);
  writeFloatFields(archive, p, kBlurLineFields<LinearBlur>);
}
void LinearBlurBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                  Entity entity) const {
  LinearBlur& p = blurPropsFor<LinearBlur>(services, entity);
  // The version has to be read although its value is not used: there is one layout, and older
  // mirrored blurs are told apart by their missing keys instead.
  readVersion(archive);
  readFloatFields(archive, p, kBlurLineFields<LinearBlur>);
  patched<LinearBlur>(services, entity);
}

// The band's "size" and "gradientSize" are saved too, so that a mirrored
// blur reads back as it was written; documents without them keep the
// current values.
void MirroredBlurBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                  Entity entity) const {
  const MirroredBlur& p = blurPropsFor<MirroredBlur>(services, entity);
  writeVersion(archive, 1);
  writeFloatFields(archive, p, kBlurLineFields<MirroredBlur>);
  writeFloat(archive, "size", p.size);
  writeFloat(archive, "gradientSize", p.gradientSize);
}
void MirroredBlurBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                    Entity entity) const {
  MirroredBlur& p = blurPropsFor<MirroredBlur>(services, entity);
  readVersion(archive);
  readFloatFields(archive, p, kBlurLineFields<MirroredBlur>);
  // Older documents have neither key: the current values stay. Members
  // are found by name, so a missing one leaves the archive where it was.
  float bandSize = p.size, gradientSize = p.gradientSize;
  // Both values go through locals and are assigned only once both reads have succeeded, so the
  // band changes as a pair. A document with "size" but no "gradientSize" leaves both as they were.
  try {
    bandSize = readFloat(archive, "size");
    gradientSize = readFloat(archive, "gradientSize");
    p.size = bandSize;
    p.gradientSize = gradientSize;
  } catch (...) {
  }
  patched<MirroredBlur>(services, entity);
}

void RadialBlurBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                Entity entity) const {
  const RadialBlur& p = blurPropsFor<RadialBlur>(services, entity);
  writeVersion(archive, 1);
  writeFloatFields(archive, p, kRadialBlurFields);
}
void RadialBlurBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                  Entity entity) const {
  RadialBlur& p = blurPropsFor<RadialBlur>(services, entity);
  readVersion(archive);
  readFloatFields(archive, p, kRadialBlurFields);
  patched<RadialBlur>(services, entity);
}

// The registry takes ownership of each block. The keys are what documents and callers name the
// types by, so they must stay stable.
void registerBlurBlockTypes(DesignBlocksRegistry& registry) {
  registry.add("//velmar.qor/blur/uniform", std::make_unique<UniformBlurBlock>());
  registry.add("//velmar.qor/blur/linear", std::make_unique<LinearBlurBlock>());
  registry.add("//velmar.qor/blur/mirrored", std::make_unique<MirroredBlurBlock>());
  registry.add("//velmar.qor/blur/radial", std::make_unique<RadialBlurBlock>());
}

// --- the blur of a design block ------------------------------------------------

std::optional<BlurPlan> blurPlanOf(const SceneEntitiesService& entities, Entity block, glm::vec2 size) {
  const auto& registry = entities.registry;
  const auto* blur = std::as_const(registry).tryGet<Blur>(block);
  // The Blur component only points to another entity, which may have been destroyed since; the
  // validity check comes before any lookup on it.
  if (blur == nullptr || !blur->enabled || !registry.valid(blur->value)) return std::nullopt;
  // Written as a negated comparison so that NaN fails too; infinity passes the comparison and is
  // caught by blurFinite.
  if (!(size.x > 0.0f && size.y > 0.0f) || !blurFinite(size)) return std::nullopt;
  const Entity e = blur->value;
  BlurPlan plan;
  // The first props type found decides the kind, in the order uniform, radial, linear, mirrored.
  if (const auto* u = std::as_const(registry).tryGet<UniformBlur>(e)) {
    // An intensity of 0.5 becomes 50 and then a sigma of 14. The kind stays at the plan's default.
    plan.sigma = static_cast<float>(static_cast<double>(u->intensity * 100.0f) * 0.28);
  } else if (const auto* r = std::as_const(registry).tryGet<RadialBlur>(e)) {
    plan.kind = BlurPlan::Kind::Radial;
    plan.sigma = static_cast<float>(static_cast<double>(r->blurRadius) * 0.28);
    // Only the centre is scaled by the image size: (0.5, 0.5) on 800 by 600 gives (400, 300). The
    // radii are used as stored, so radius 75 with gradientRadius 50 gives stops 75 and 125.
    plan.p0 = {r->x * size.x, r->y * size.y};
    plan.stops[0] = r->radius;
    plan.stops[1] = r->radius + r->gradientRadius;
  } else if (const auto* l = std::as_const(registry).tryGet<LinearBlur>(e)) {
    plan.kind = BlurPlan::Kind::Linear;
    plan.sigma = static_cast<float>(static_cast<double>(l->blurRadius) * 0.28);
    plan.p0 = {l->x1 * size.x, l->y1 * size.y};
    plan.p1 = {l->x2 * size.x, l->y2 * size.y};
  } else if (const auto* m = std::as_const(registry).tryGet<MirroredBlur>(e)) {
    plan.kind = BlurPlan::Kind::Mirrored;
    plan.sigma = static_cast<float>(static_cast<double>(m->blurRadius) * 0.28);
    plan.p0 = {m->x1 * size.x, m->y1 * size.y};
    plan.p1 = {m->x2 * size.x, m->y2 * size.y};
    // The stops mean something else than in the radial case: half the band's width, then the
    // gradient's own width rather than a sum. Size 75 and gradientSize 50 give 37.5 and 50.
    plan.stops[0] = m->size / 2.0f;
    plan.stops[1] = m->gradientSize;
  } else {
    return std::nullopt;
  }
  // A blurRadius of 1 gives sigma 0.28 and no plan, while 2 gives 0.56 and passes. The points are
  // checked after scaling, since the product can overflow even when both factors are finite.
  if (!std::isfinite(plan.sigma) || plan.sigma < 0.5f || !blurFinite(plan.p0) || !blurFinite(plan.p1)) return std::nullopt;
  if (!std::isfinite(plan.stops[0]) || !std::isfinite(plan.stops[1])) return std::nullopt;
  // A line without length has no direction for the mask to run along. Uniform and radial plans
  // never set p1, so they are left out of this test.
  if ((plan.kind == BlurPlan::Kind::Linear || plan.kind == BlurPlan::Kind::Mirrored) && plan.p0 == plan.p1) {
    return std::nullopt;
  }
  return plan;
}

gfx::EffectImage applyBlurPlan(const BlurPlan& plan, const gfx::EffectImage& image) {
  return gfx::applyMaskedBlur(plan, image);
}

}  // namespace qor::designblocks
