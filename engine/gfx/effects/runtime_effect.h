// Runtime effects: shader programs named by source text. There is no
// shading-language compiler here: a source keeps the declarations callers
// bind by name and names a C++ kernel that computes the colours.
//
// Source form (one declaration per line, anything else is ignored):
//   uniform <type> <name>;   type float, float2, float3, float4, half,
//                            half2, half3, half4, int, int2, float2x2,
//                            float3x3, float4x4
//   uniform shader <name>;   a child shader
//   // #kernel <name>         the registered kernel that evaluates the effect
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/effects/image.h"
#include "engine/gfx/effects/reduced_picture.h"
#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

struct RuntimeUniform {
  std::string name;
  std::string type;  // as declared
  std::size_t offset = 0;  // in floats from the start of the uniform block
  std::size_t count = 0;   // floats
  std::size_t sizeInBytes() const { return count * sizeof(float); }
};

class RuntimeEffect;

// What a kernel sees for one pixel: the point in the effect's space, the
// uniform block, and the child shaders (evaluated at any point).
struct RuntimeKernelInput {
  glm::vec2 coord;
  std::span<const float> uniforms;
  std::span<const std::shared_ptr<const Shader>> children;
  const RuntimeEffect* effect;

  // The named uniform's floats; empty when it is not declared.
  std::span<const float> uniform(std::string_view name) const;
  // The child's premultiplied colour at `p`; transparent without it.
  Color4f child(std::size_t index, glm::vec2 p) const;
};

// Returns the premultiplied colour of one pixel.
using RuntimeKernel = std::function<Color4f(const RuntimeKernelInput&)>;

// What an image kernel sees: the input image (the picture, or the part of
// it that the kernel's reach asked for), the uniform block and the child
// images (nullptr where a child is not bound).
struct ImageKernelInput {
  const EffectImage& image;
  std::span<const float> uniforms;
  std::span<const EffectImage* const> children;
  const RuntimeEffect* effect;
  // The cells of the picture that the kernel's wide blur (KernelWideBlur)
  // works over, where they are given beside the image.
  const ReducedPicture* reduced = nullptr;

  // The named uniform's floats; empty when it is not declared.
  std::span<const float> uniform(std::string_view name) const;
  // The uniform's first float, or `fallback` when it is not declared.
  float uniformFloat(std::string_view name, float fallback = 0.0f) const;
  // The named child image, or nullptr.
  const EffectImage* child(std::string_view name) const;
};

// Writes the output image (already sized and placed like the input) from
// the input. Kernels run their rows in parallel (parallelRows) and never
// read `out`. Over a part of the picture a kernel writes what it writes
// over the whole wherever the part holds the pixels its reach names.
using ImageKernel = std::function<void(const ImageKernelInput&, EffectImage& out)>;

// Which pixels of the picture a kernel reads to write the pixels `needed`
// (in the picture's pixels): a rectangle that holds `needed`. `in` is what
// the kernel will see, but its image holds no pixels yet: only its extent,
// the picture's size, counts. A kernel without a reach reads the whole
// picture.
using KernelReach = std::function<FilterRect(const ImageKernelInput& in, const FilterRect& needed)>;

// A kernel's blur of a wide sigma (the same on both axes), which it works
// out over cells of the picture where the blur reduces it
// (blurEffectImage): its sigma for what the kernel sees, and what the
// kernel reads of its image beside the blur, where the cells are given.
struct KernelWideBlur {
  std::function<float(const ImageKernelInput&)> sigma;
  KernelReach besideIt;
};

// The kernels effects can name. Thread-safe; kernels live for the process.
class RuntimeKernelRegistry {
 public:
  static void add(std::string name, RuntimeKernel kernel, KernelReach reach = {});
  static std::optional<RuntimeKernel> find(std::string_view name);
  // `workingImages`: the copies of the input's size the kernel holds at
  // most at once beside its input and output (a blurred copy, and the
  // blur's own while it runs).
  static void addImageKernel(std::string name, ImageKernel kernel, KernelReach reach = {}, int workingImages = 0,
                             KernelWideBlur wide = {});
  static std::optional<ImageKernel> findImageKernel(std::string_view name);
  // The reach given with the kernel of that name; none when it gave none.
  static KernelReach findReach(std::string_view name);
  // The working images given with the image kernel of that name; 0 for any
  // other.
  static int findWorkingImages(std::string_view name);
  // The wide blur given with the image kernel of that name; none for any
  // other.
  static KernelWideBlur findWideBlur(std::string_view name);
};

class RuntimeEffect {
 public:
  // Parses the declarations and resolves the kernel; the error text says
  // what is wrong (line and reason).
  static std::expected<std::shared_ptr<const RuntimeEffect>, std::string> makeForShader(std::string_view source);

  const std::vector<RuntimeUniform>& uniforms() const { return uniforms_; }
  const std::vector<std::string>& children() const { return children_; }
  std::size_t uniformSize() const { return uniformFloats_; }
  const RuntimeUniform* findUniform(std::string_view name) const;
  std::optional<std::size_t> findChild(std::string_view name) const;
  const std::string& kernelName() const { return kernelName_; }
  // One of the two is set: a per-pixel kernel, or a kernel over the whole
  // image (whose shader passes the "image" child through).
  const RuntimeKernel& kernel() const { return kernel_; }
  const ImageKernel& imageKernel() const { return imageKernel_; }
  // The kernel's reach; none for one that reads the whole picture.
  const KernelReach& reach() const { return reach_; }
  // The images of the input's size the kernel holds beside its input and
  // output (RuntimeKernelRegistry::addImageKernel).
  int workingImages() const { return workingImages_; }
  const KernelWideBlur& wideBlur() const { return wideBlur_; }

 private:
  RuntimeEffect() = default;
  std::vector<RuntimeUniform> uniforms_;
  std::vector<std::string> children_;
  std::size_t uniformFloats_ = 0;
  std::string kernelName_;
  RuntimeKernel kernel_;
  ImageKernel imageKernel_;
  KernelReach reach_;
  int workingImages_ = 0;
  KernelWideBlur wideBlur_;
};

// Sets uniforms and children by name and makes the shader.
class RuntimeShaderBuilder {
 public:
  explicit RuntimeShaderBuilder(std::shared_ptr<const RuntimeEffect> effect);
  // Writes the uniform only when the effect declares it with exactly this
  // many floats; true when written.
  bool setUniform(std::string_view name, std::span<const float> values);
  bool setUniform(std::string_view name, float value) { return setUniform(name, std::span<const float>(&value, 1)); }
  bool setChild(std::string_view name, std::shared_ptr<const Shader> child);
  // Nothing without an effect.
  std::shared_ptr<const Shader> makeShader(const Matrix& local = Matrix()) const;
  // Runs the effect over `image` (bound as the "image" child) with the
  // uniforms set so far; `children` are the other child images by name. A
  // per-pixel kernel is evaluated at every pixel centre of the picture.
  // Without an effect the image is returned unchanged.
  // `reduced`: the cells of the picture for the kernel's wide blur
  // (cellsFor), where `image` holds only inputBesideCellsFor.
  EffectImage applyToImage(const EffectImage& image,
                           std::span<const std::pair<std::string, const EffectImage*>> children = {},
                           const ReducedPicture* reduced = nullptr) const;
  // The pixels of a picture of `extent` pixels that applyToImage reads to
  // write `needed` of it, within the picture: `needed` itself without an
  // effect, the whole picture for a kernel without a reach.
  FilterRect inputFor(glm::ivec2 extent, const FilterRect& needed) const;
  // The side of the cells the kernel's wide blur reduces a picture of
  // `extent` pixels by; 1 where it has none or blurs every pixel.
  int reducedCell(glm::ivec2 extent) const;
  // Where reducedCell > 1: the cells of the picture the wide blur reads to
  // write `needed`, and the pixels the kernel reads beside them.
  FilterRect cellsFor(glm::ivec2 extent, const FilterRect& needed) const;
  FilterRect inputBesideCellsFor(glm::ivec2 extent, const FilterRect& needed) const;
  // The images of the input's size applyToImage holds at most at once: its
  // input, its output and the kernel's working images.
  int imagesHeld() const { return effect_ ? 2 + effect_->workingImages() : 1; }
  std::span<const float> uniforms() const { return uniforms_; }

 private:
  // What `reach` names for `needed` over a picture of `extent` pixels.
  FilterRect seenBy(glm::ivec2 extent, const KernelReach& reach, const FilterRect& needed) const;
  // The sigma of the kernel's wide blur over a picture of `extent` pixels.
  float wideSigma(glm::ivec2 extent) const;
  std::shared_ptr<const RuntimeEffect> effect_;
  std::vector<float> uniforms_;
  std::vector<std::shared_ptr<const Shader>> children_;
};

}  // namespace qor::gfx
