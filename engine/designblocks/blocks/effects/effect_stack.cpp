/*
 * Prepares a block's effects and blur once, then runs them over pixels as often as needed. The
 * BlockEffectRun constructor does the registry work: it picks the effects that run, asks for
 * shaders and tables, records states and sets uniforms, which leaves a list of steps and an
 * optional blur plan. Its const methods work from those and the extent alone. Drawing goes forward
 * through the steps and ends with the blur, while the questions about input go backward from the
 * wanted pixels. The free functions wrap such a run or use its parts, such as the test for a
 * running effect.
 */
#include "engine/designblocks/blocks/effects/effect_stack.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/blur_blocks.h"
#include "engine/designblocks/blocks/effects/effect_blocks.h"
#include "engine/designblocks/blocks/effects/legacy_effect_lookups.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/gfx/effects/blur_rows.h"
#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/effects/runtime_effect.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::designblocks {

namespace {

// The kernel binding of an effect that the stack runs, or null for one it
// skips: dead, disabled, of an unregistered type, a no-op, or without a
// kernel.
const EffectShaderBinding* runningEffect(SceneEntitiesService& entities, DesignBlocksRegistry& types, Entity effect) {
  // Validity is tested first, so that the component lookups below see only live entities.
  const auto& registry = entities.registry;
  if (!registry.valid(effect) || registry.allOf<DisabledTag>(effect)) return nullptr;
  const auto* typeKey = std::as_const(registry).tryGet<DesignBlockType>(effect);
  if (typeKey == nullptr) return nullptr;
  IDesignBlock* type = types.tryGet(typeKey->key);
  // The type is asked about the effect's present props, so the answer can change from one draw to
  // the next.
  if (type == nullptr || type->isNoOp(effect, entities)) return nullptr;
  return effectShaderBinding(typeKey->key);
}

// The effect's shader as `lookupShader` answers (the built-in effects
// without one), with its state recorded on the effect.
std::optional<std::shared_ptr<const gfx::RuntimeEffect>> requestShader(SceneEntitiesService& entities, Entity effect,
                                                                       const EffectShaderBinding& binding,
                                                                       const EffectShaderLookup& lookupShader) {
  // The prefixed key goes to the lookup and into the recorded state, while the built-in effects
  // are found by the bare shader name.
  const std::string shaderKey = std::string("//velmar.dravik/shader/") + binding.shaderName;
  std::optional<std::shared_ptr<const gfx::RuntimeEffect>> answer =
      lookupShader ? lookupShader(shaderKey)
                   : std::optional<std::shared_ptr<const gfx::RuntimeEffect>>(gfx::builtInEffect(binding.shaderName));
  // All three answers are recorded: an empty optional while the source loads, a null pointer after
  // a failed compile, and a ready effect. Callers must test both the optional and the pointer
  // before they use the shader.
  BlockStateOps::applyShaderState(entities, effect, shaderKey, answer);
  return answer;
}

}  // namespace

// The blur is asked about first because its plan needs no DesignBlocksRegistry; a block with a
// blur and no effect stack still answers true. The search ends at the first effect that runs.
bool blockEffectsApply(core::ServiceRegistry& services, Entity block, glm::vec2 imageSize) {
  auto& entities = services.get<SceneEntitiesService>();
  if (blurPlanOf(entities, block, imageSize)) return true;
  auto* types = services.getService<DesignBlocksRegistry>();
  const auto* stack = std::as_const(entities.registry).tryGet<DesignBlockEffectsStack>(block);
  if (types == nullptr || stack == nullptr) return false;
  const std::vector<Entity> effects = stack->effects;
  for (const Entity effect : effects) {
    if (runningEffect(entities, *types, effect) != nullptr) return true;
  }
  return false;
}

// Uses the same test as drawing, so shaders of skipped effects are not requested. Only shader
// states are recorded; LUT tables are not asked for here.
void requestEffectShaders(core::ServiceRegistry& services, Entity block, const EffectShaderLookup& lookupShader) {
  auto& entities = services.get<SceneEntitiesService>();
  auto* types = services.getService<DesignBlocksRegistry>();
  const auto* stack = std::as_const(entities.registry).tryGet<DesignBlockEffectsStack>(block);
  if (types == nullptr || stack == nullptr) return;
  const std::vector<Entity> effects = stack->effects;
  for (const Entity effect : effects) {
    if (const EffectShaderBinding* binding = runningEffect(entities, *types, effect)) {
      (void)requestShader(entities, effect, *binding, lookupShader);
    }
  }
}

BlockEffectRun::BlockEffectRun(core::ServiceRegistry& services, Entity block, glm::ivec2 extent,
                               const EffectImageLookup& lookupImage, const EffectShaderLookup& lookupShader,
                               const EffectSpotColorLookup& spotColors, bool withBlur)
    : extent_(extent) {
  auto& entities = services.get<SceneEntitiesService>();
  const glm::vec2 size(float(extent.x), float(extent.y));
  // The blur plan is made before the early return below, so a block without an effect stack still
  // gets its blur.
  if (withBlur) blur_ = blurPlanOf(entities, block, size);
  auto* types = services.getService<DesignBlocksRegistry>();
  const auto& registry = entities.registry;
  const auto* stack = std::as_const(registry).tryGet<DesignBlockEffectsStack>(block);
  if (types == nullptr || stack == nullptr || extent.x < 1 || extent.y < 1) return;
  const std::vector<Entity> effects = stack->effects;  // copied: effects may be edited meanwhile
  for (const Entity effect : effects) {
    // Dead and disabled effects are dropped before the legacy lookups, which would otherwise write
    // to them. runningEffect repeats the test for its other callers.
    if (!registry.valid(effect) || registry.allOf<DisabledTag>(effect)) continue;
    // Migrated LUT and duotone effects first resolve the asset they name.
    performLegacyLutLookup(services, effect);
    performLegacyDuoToneLookup(services, effect);
    // This must follow the lookups: they can replace the props from which the effect is judged to
    // be a no-op.
    const EffectShaderBinding* binding = runningEffect(entities, *types, effect);
    if (binding == nullptr) continue;
    const std::optional<std::shared_ptr<const gfx::RuntimeEffect>> answer =
        requestShader(entities, effect, *binding, lookupShader);
    // A failed shader ends the work on this effect before its table is requested, whereas one that
    // is still loading goes on, so that shader and table can load side by side.
    if (answer && !*answer) continue;  // not compiled: the input passes through
    // A LUT's table is asked for and its state recorded on every draw.
    const bool lut = registry.allOf<LUTFilter>(effect);
    // Stays null without a lookup or without decoded pixels; the LUT step is then dropped further
    // down.
    const gfx::EffectImage* table = nullptr;
    if (lut && lookupImage) {
      const std::string uri = registry.get<LUTFilter>(effect).lutFileURI;
      const EffectImageLoad load = lookupImage(uri);
      BlockStateOps::applyResourceState(entities, effect, load.status, uri, BlockErrorType::UNKNOWN);
      table = load.image;
    }
    if (!answer) continue;  // the shader source still loads: the input passes through
    // The step is built locally and joins the run only at the end of the loop body, so a LUT
    // without a table leaves no half-filled step behind.
    Step step{gfx::RuntimeShaderBuilder(*answer), {}};
    binding->uniforms(entities, effect, size, step.builder, spotColors);
    if (lut) {
      if (table == nullptr || table->empty()) continue;  // no table (yet): the input passes through
      const float tableSize[2] = {float(table->width), float(table->height)};
      step.builder.setUniform("lookupTableSize", tableSize);
      // Only the pointer is kept. The table belongs to whoever answered the lookup and must stay
      // alive for as long as the run is used.
      step.children.emplace_back("lookupTable", table);
    }
    steps_.push_back(std::move(step));
  }
}

// Works backward, since the blur is drawn last: the pixels the blur reads are what the last step
// must write, and what that step reads is what the one before it must write. An area outside the
// picture gives an empty rectangle.
gfx::FilterRect BlockEffectRun::inputFor(const gfx::FilterRect& needed) const {
  const gfx::FilterRect picture{0, 0, extent_.x, extent_.y};
  gfx::FilterRect reads = gfx::intersect(needed, picture);
  if (reads.empty()) return {};
  if (blur_) reads = gfx::intersect(gfx::maskedBlurInputFor(*blur_, extent_, reads), picture);
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) reads = step->builder.inputFor(extent_, reads);
  return reads;
}

// Gives nothing when there are no steps, when the first step's cell is 1, or when the wanted area
// misses the picture.
std::optional<BlockEffectRun::InputWithCells> BlockEffectRun::inputWithCellsFor(const gfx::FilterRect& needed) const {
  if (steps_.empty()) return std::nullopt;
  const gfx::RuntimeShaderBuilder& first = steps_.front().builder;
  const int cell = first.reducedCell(extent_);
  if (cell == 1) return std::nullopt;
  const gfx::FilterRect picture{0, 0, extent_.x, extent_.y};
  gfx::FilterRect reads = gfx::intersect(needed, picture);
  if (reads.empty()) return std::nullopt;
  if (blur_) reads = gfx::intersect(gfx::maskedBlurInputFor(*blur_, extent_, reads), picture);
  // Stops short of the first step. With three steps it traces the third and then the second; the
  // first is then asked separately for its cells and for the pixels beside them.
  for (auto step = steps_.rbegin(); step + 1 != steps_.rend(); ++step) reads = step->builder.inputFor(extent_, reads);
  return InputWithCells{cell, first.inputBesideCellsFor(extent_, reads), first.cellsFor(extent_, reads)};
}

// Each step's output is the next step's input, and the blur takes the last one. An empty image
// comes back unchanged.
gfx::EffectImage BlockEffectRun::apply(const gfx::EffectImage& image) const {
  if (image.empty()) return image;
  gfx::EffectImage current = image;
  for (const Step& step : steps_) current = step.builder.applyToImage(current, step.children);
  return blur_ ? applyBlurPlan(*blur_, current) : current;
}

std::optional<gfx::Bitmap> BlockEffectRun::applyToPixels(gfx::Bitmap pixels, glm::ivec2 origin,
                                                         const gfx::ReducedPicture* reduced) const {
  if (pixels.empty() || (steps_.empty() && !blur_)) return pixels;
  const glm::ivec2 size{pixels.width(), pixels.height()};
  // With a blur alone, the raster is worked on in place and no float image is made. If that call
  // reports false, the raster goes through the general path below.
  if (steps_.empty()) {
    if (gfx::blurPixelsInPlace(gfx::RowBlur::of(*blur_, size, origin, extent_), pixels.pixmap())) return pixels;
  }
  gfx::EffectImage current = gfx::EffectImage::fromPixmap(pixels.pixmap());
  // Places the part within the whole picture, so that the steps work with picture positions and
  // the full extent rather than the part's own size.
  current.origin = origin;
  current.extent = extent_;
  // The raster is released once the float image exists, so both are not held while the steps run.
  // The size was taken earlier because the blur below still needs it.
  pixels = gfx::Bitmap();
  for (const Step& step : steps_) {
    // The reduced cells stand in for the original picture, which only the first step reads; later
    // steps read the output of the step before.
    current = step.builder.applyToImage(current, step.children, &step == &steps_.front() ? reduced : nullptr);
  }
  if (!blur_) return current.toBitmap();
  return gfx::blurToBitmap(gfx::RowBlur::of(*blur_, size, origin, extent_), current);
}

// Adds the cells' share to the peak for the window. Cells of 100 by 50 count 5000 times 4 raster
// bytes plus three float colours; the default empty rectangle adds nothing.
std::uint64_t BlockEffectRun::memoryFor(const gfx::FilterRect& window, const gfx::FilterRect& cells) const {
  // The cells' raster and picture, and the blur's copies of them.
  const std::uint64_t held = std::uint64_t(std::max(cells.width(), 0)) * std::uint64_t(std::max(cells.height(), 0)) *
                             (4 + 3 * sizeof(gfx::Color4f));
  return held + memoryOfPixels(window);
}

std::uint64_t BlockEffectRun::memoryOfPixels(const gfx::FilterRect& window) const {
  const glm::ivec2 size{window.width(), window.height()};
  const glm::ivec2 origin{window.x0, window.y0};
  // Negative sides count as 0, and widening comes before multiplying: 50000 by 50000 is 2500000000
  // pixels, more than a 32-bit int holds.
  const std::uint64_t pixels = std::uint64_t(std::max(size.x, 0)) * std::uint64_t(std::max(size.y, 0));
  const std::uint64_t raster = pixels * 4, image = pixels * sizeof(gfx::Color4f);
  const std::uint64_t blur = blur_ ? gfx::blurRowsMemory(gfx::RowBlur::of(*blur_, size, origin, extent_)) : 0;
  if (steps_.empty()) return raster + blur;
  // The raster and its picture, each step's images, then the last picture
  // with the raster made of it and the blur's rows.
  std::uint64_t peak = raster + image;
  // The steps run one after another, so the largest need counts and not the sum. A step that holds
  // three images raises the peak to three times the image size if that exceeds raster plus image.
  for (const Step& step : steps_) peak = std::max(peak, std::uint64_t(step.builder.imagesHeld()) * image);
  return std::max(peak, image + raster + blur);
}

// Passes false for withBlur, so the blur is left to applyBlockBlur. The run is made for the
// image's extent, which for a part is that of the whole picture.
gfx::EffectImage applyEffectStack(core::ServiceRegistry& services, Entity block, const gfx::EffectImage& image,
                                  const EffectImageLookup& lookupImage, const EffectShaderLookup& lookupShader,
                                  const EffectSpotColorLookup& spotColors) {
  if (image.empty()) return image;
  return BlockEffectRun(services, block, image.extent, lookupImage, lookupShader, spotColors, false).apply(image);
}

gfx::EffectImage applyBlockBlur(const SceneEntitiesService& entities, Entity block, const gfx::EffectImage& image) {
  const auto plan = blurPlanOf(entities, block, glm::vec2(float(image.extent.x), float(image.extent.y)));
  return plan ? applyBlurPlan(*plan, image) : image;
}

// Here the run keeps its default of including the blur, so a single call covers both stages.
std::optional<gfx::Bitmap> applyBlockEffects(core::ServiceRegistry& services, Entity block, const gfx::Pixmap& image,
                                             const EffectImageLookup& lookupImage,
                                             const EffectShaderLookup& lookupShader,
                                             const EffectSpotColorLookup& spotColors) {
  const gfx::EffectImage input = gfx::EffectImage::fromPixmap(image);
  return BlockEffectRun(services, block, input.extent, lookupImage, lookupShader, spotColors)
      .apply(input)
      .toBitmap();
}

}  // namespace qor::designblocks
