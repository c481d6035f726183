/*
 * Turns effect source text into a layout of uniforms and children plus a registered C++ kernel,
 * then runs that kernel as a shader or over whole images. Kernels sit in one process-wide registry
 * under a name and must be added before a source that names them is parsed, because parsing copies
 * the kernel and its extra data into the effect. A builder then holds the values for one effect in
 * a flat float block and a child list laid out by that effect. Its size queries call the kernel's
 * own functions with those uniforms, so set the uniforms before asking which pixels a run reads.
 */
#include "engine/gfx/effects/runtime_effect.h"

#include <map>
#include <mutex>

#include "engine/gfx/effects/blur.h"

namespace qor::gfx {

namespace {

// One mutex guards all the maps, which are keyed by kernel name. std::less<> lets them be searched
// with a string_view without building a std::string.
struct Registry {
  std::mutex mutex;
  std::map<std::string, RuntimeKernel, std::less<>> kernels;
  std::map<std::string, ImageKernel, std::less<>> imageKernels;
  std::map<std::string, KernelReach, std::less<>> reaches;
  std::map<std::string, int, std::less<>> workingImages;
  std::map<std::string, KernelWideBlur, std::less<>> wideBlurs;
};
Registry& registry() {
  // Never deleted, so the registry can still be used by destructors of other statics at exit.
  // Initialisation of a function's static is thread-safe, so the first callers may arrive
  // together.
  static Registry* r = new Registry();  // lives for the process
  return *r;
}

// The floats a declared type takes in the uniform block. Integer types count like the others since
// the block holds only floats, and matrices have no padding: a float3x3 takes 9. nullopt makes the
// parser reject the type.
std::optional<std::size_t> floatsOf(std::string_view type) {
  static const std::pair<std::string_view, std::size_t> table[] = {
      {"float", 1},  {"float2", 2}, {"float3", 3}, {"float4", 4}, {"half", 1},      {"half2", 2},
      {"half3", 3},  {"half4", 4},  {"int", 1},    {"vec2", 2},   {"float2x2", 4},  {"float3x3", 9},
      {"int2", 2},   {"float4x4", 16},
  };
  for (const auto& [name, n] : table) {
    if (name == type) return n;
  }
  return std::nullopt;
}

// "blur2" passes; "2blur", "size[2]" and an empty name do not. The casts matter because the
// character functions are undefined for negative char values.
bool isIdentifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The name in single quotes, for messages. Built by appending: a message
// made as `"'" + std::string(name) + ...` inserts at the front, where GCC 12
// warns of a memcpy overlap that cannot happen (-Wrestrict).
std::string quoted(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text.append(1, '\'').append(name).append(1, '\'');
  return text;
}

// A shader that evaluates a runtime effect's kernel.
class RuntimeShader final : public Shader {
 public:
  RuntimeShader(std::shared_ptr<const RuntimeEffect> effect, std::vector<float> uniforms,
                std::vector<std::shared_ptr<const Shader>> children, const Matrix& local)
      : Shader(local), effect_(std::move(effect)), uniforms_(std::move(uniforms)), children_(std::move(children)) {}

 private:
  Color4f evaluate(glm::vec2 p) const override {
    // The input only borrows the members through spans, so a kernel must not keep it beyond the
    // call.
    const RuntimeKernelInput input{p, uniforms_, children_, effect_.get()};
    if (!effect_->kernel()) {
      // An image kernel has no per-point form: the image passes through.
      const auto image = effect_->findChild("image");
      return image ? input.child(*image, p) : Color4f{};
    }
    return effect_->kernel()(input);
  }
  std::shared_ptr<const RuntimeEffect> effect_;
  std::vector<float> uniforms_;
  std::vector<std::shared_ptr<const Shader>> children_;
};

}  // namespace

std::span<const float> RuntimeKernelInput::uniform(std::string_view name) const {
  const RuntimeUniform* u = effect ? effect->findUniform(name) : nullptr;
  // Also empty without an effect, or when the block is shorter than the layout says: a float4 at
  // offset 3 needs at least 7 floats.
  if (!u || u->offset + u->count > uniforms.size()) return {};
  return uniforms.subspan(u->offset, u->count);
}

Color4f RuntimeKernelInput::child(std::size_t index, glm::vec2 p) const {
  // A declared child may still be unbound, so the pointer is checked as well as the index.
  if (index >= children.size() || !children[index]) return {};
  return children[index]->colorAt(p);
}

std::span<const float> ImageKernelInput::uniform(std::string_view name) const {
  const RuntimeUniform* u = effect ? effect->findUniform(name) : nullptr;
  if (!u || u->offset + u->count > uniforms.size()) return {};
  return uniforms.subspan(u->offset, u->count);
}

float ImageKernelInput::uniformFloat(std::string_view name, float fallback) const {
  const auto v = uniform(name);
  // A declared uniform that was never set gives the zero the builder stored for it, not
  // `fallback`. A float4 gives its first component.
  return v.empty() ? fallback : v[0];
}

const EffectImage* ImageKernelInput::child(std::string_view name) const {
  const auto index = effect ? effect->findChild(name) : std::nullopt;
  if (!index || *index >= children.size()) return nullptr;
  return children[*index];
}

void RuntimeKernelRegistry::addImageKernel(std::string name, ImageKernel kernel, KernelReach reach, int workingImages,
                                           KernelWideBlur wide) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Adding a name again replaces its entries. The name is copied as a key here and moved only in
  // the last statement, so that one must stay last.
  r.wideBlurs[name] = std::move(wide);
  r.reaches[name] = std::move(reach);
  r.workingImages[name] = workingImages;
  r.imageKernels[std::move(name)] = std::move(kernel);
}

std::optional<ImageKernel> RuntimeKernelRegistry::findImageKernel(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.imageKernels.find(name);
  if (it == r.imageKernels.end()) return std::nullopt;
  // Returns a copy, so the kernel runs with the lock released and may use the registry itself.
  return it->second;
}

void RuntimeKernelRegistry::add(std::string name, RuntimeKernel kernel, KernelReach reach) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.reaches[name] = std::move(reach);
  r.kernels[std::move(name)] = std::move(kernel);
}

KernelReach RuntimeKernelRegistry::findReach(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.reaches.find(name);
  // An unknown name and a kernel added without a reach both give an empty function, which callers
  // must test before calling.
  return it == r.reaches.end() ? KernelReach() : it->second;
}

int RuntimeKernelRegistry::findWorkingImages(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.workingImages.find(name);
  return it == r.workingImages.end() ? 0 : it->second;
}

KernelWideBlur RuntimeKernelRegistry::findWideBlur(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.wideBlurs.find(name);
  return it == r.wideBlurs.end() ? KernelWideBlur() : it->second;
}

std::optional<RuntimeKernel> RuntimeKernelRegistry::find(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.kernels.find(name);
  if (it == r.kernels.end()) return std::nullopt;
  return it->second;
}

// Reads the source line by line and resolves the kernel only after the loop, so the kernel line
// may stand before or after the uniforms. The first error ends parsing and drops the partly built
// effect.
std::expected<std::shared_ptr<const RuntimeEffect>, std::string> RuntimeEffect::makeForShader(std::string_view source) {
  std::shared_ptr<RuntimeEffect> e(new RuntimeEffect());
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    return std::unexpected("error: " + std::to_string(lineNumber) + ": " + why);
  };
  std::size_t start = 0;
  // With <=, even an empty source yields one empty line. The last line sets start to size + 1,
  // which ends the loop.
  while (start <= source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    const std::string_view line = trim(source.substr(start, end - start));
    ++lineNumber;
    start = end + 1;
    // The line is already trimmed, so the marker without a name does not match here and is skipped
    // like any other comment.
    if (line.starts_with("// #kernel ")) {
      const std::string_view name = trim(line.substr(11));
      if (!e->kernelName_.empty()) return fail("a second kernel is named");
      if (!isIdentifier(name)) return fail("kernel name '" + std::string(name) + "' is not an identifier");
      e->kernelName_ = std::string(name);
      continue;
    }
    if (!line.starts_with("uniform ")) continue;
    if (!line.ends_with(";")) return fail("uniform declaration without ';'");
    // Drops "uniform " (8 characters) and the ';'. "uniform float2 size;" has 20 characters, so
    // substr(8, 11) leaves "float2 size". Trimming guarantees a character after the space, so the
    // length is at least 9 and the subtraction cannot wrap.
    const std::string_view body = trim(line.substr(8, line.size() - 9));
    const std::size_t space = body.find_first_of(" \t");
    if (space == std::string_view::npos) return fail("uniform declaration without a name");
    const std::string_view type = trim(body.substr(0, space)), name = trim(body.substr(space));
    if (!isIdentifier(name)) return fail(quoted(name) + " is not a valid uniform name");
    // Uniforms and children share one set of names, though they are stored and indexed separately.
    if (e->findUniform(name) || e->findChild(name)) return fail(quoted(name) + " is declared twice");
    if (type == "shader") {
      e->children_.emplace_back(name);
      continue;
    }
    const auto floats = floatsOf(type);
    if (!floats) return fail("unknown type '" + std::string(type) + "'");
    // Uniforms are packed in declaration order: after a float, a float2 gets offset 1 and count 2,
    // and the block grows to 3 floats.
    e->uniforms_.push_back({std::string(name), std::string(type), e->uniformFloats_, *floats});
    e->uniformFloats_ += *floats;
  }
  if (e->kernelName_.empty()) return std::unexpected(std::string("error: no kernel is named ('// #kernel <name>')"));
  // A per-point kernel wins where both kinds exist under the name, so exactly one of kernel_ and
  // imageKernel_ gets assigned.
  if (auto kernel = RuntimeKernelRegistry::find(e->kernelName_)) {
    e->kernel_ = std::move(*kernel);
  } else if (auto imageKernel = RuntimeKernelRegistry::findImageKernel(e->kernelName_)) {
    e->imageKernel_ = std::move(*imageKernel);
  } else {
    return std::unexpected("error: unknown kernel '" + e->kernelName_ + "'");
  }
  // The effect keeps copies, so adding the name again later changes only effects parsed after
  // that.
  e->reach_ = RuntimeKernelRegistry::findReach(e->kernelName_);
  e->workingImages_ = RuntimeKernelRegistry::findWorkingImages(e->kernelName_);
  e->wideBlur_ = RuntimeKernelRegistry::findWideBlur(e->kernelName_);
  return e;
}

// The pointer leads into the effect's own vector, so it must not outlive the effect.
const RuntimeUniform* RuntimeEffect::findUniform(std::string_view name) const {
  for (const auto& u : uniforms_) {
    if (u.name == name) return &u;
  }
  return nullptr;
}

// The index is the child's place among the `shader` declarations; the builder's and the kernels'
// child lists use the same order.
std::optional<std::size_t> RuntimeEffect::findChild(std::string_view name) const {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i] == name) return i;
  }
  return std::nullopt;
}

RuntimeShaderBuilder::RuntimeShaderBuilder(std::shared_ptr<const RuntimeEffect> effect) : effect_(std::move(effect)) {
  // Uniforms start at zero and children unbound. The setters rely on these sizes and write without
  // further range checks.
  if (effect_) {
    uniforms_.assign(effect_->uniformSize(), 0.0f);
    children_.resize(effect_->children().size());
  }
}

bool RuntimeShaderBuilder::setUniform(std::string_view name, std::span<const float> values) {
  const RuntimeUniform* u = effect_ ? effect_->findUniform(name) : nullptr;
  // A wrong count leaves the earlier values in place: one float for a float2 writes nothing.
  if (!u || u->count != values.size()) return false;
  std::copy(values.begin(), values.end(), uniforms_.begin() + std::ptrdiff_t(u->offset));
  return true;
}

bool RuntimeShaderBuilder::setChild(std::string_view name, std::shared_ptr<const Shader> child) {
  const auto index = effect_ ? effect_->findChild(name) : std::nullopt;
  if (!index) return false;
  // A null child is accepted and unbinds the slot.
  children_[*index] = std::move(child);
  return true;
}

std::shared_ptr<const Shader> RuntimeShaderBuilder::makeShader(const Matrix& local) const {
  if (!effect_) return nullptr;
  // The shader gets its own copy of the uniforms and the child list, so later calls to the setters
  // do not affect it.
  return std::make_shared<RuntimeShader>(effect_, uniforms_, children_, local);
}

namespace {

// Samples an effect image at pixel centres (nearest pixel, clamped).
class EffectImageShader final : public Shader {
 public:
  // Keeps a reference, so the image must outlive the shader.
  explicit EffectImageShader(const EffectImage& image) : Shader(Matrix()), image_(image) {}

 private:
  Color4f evaluate(glm::vec2 p) const override { return image_.clamped(p.x, p.y); }
  const EffectImage& image_;
};

}  // namespace

EffectImage RuntimeShaderBuilder::applyToImage(
    const EffectImage& image, std::span<const std::pair<std::string, const EffectImage*>> children,
    const ReducedPicture* reduced) const {
  if (!effect_) return image;
  // Shaders given to setChild play no part here; only images are bound. `image` goes in first, so
  // an entry of `children` with the same name replaces that binding. Names the effect does not
  // declare are skipped.
  std::vector<const EffectImage*> bound(effect_->children().size(), nullptr);
  if (const auto index = effect_->findChild("image")) bound[*index] = &image;
  for (const auto& [name, child] : children) {
    if (const auto index = effect_->findChild(name)) bound[*index] = child;
  }
  EffectImage out = EffectImage::like(image);
  // An image kernel is called once and fills `out` itself. `reduced` goes to this kind alone.
  if (effect_->imageKernel()) {
    effect_->imageKernel()(ImageKernelInput{image, uniforms_, bound, effect_.get(), reduced}, out);
    return out;
  }
  std::vector<std::shared_ptr<const Shader>> shaders(bound.size());
  for (std::size_t i = 0; i < bound.size(); ++i) {
    if (bound[i]) shaders[i] = std::make_shared<EffectImageShader>(*bound[i]);
  }
  // Row ranges may run at the same time, each writing its own rows of `out`, so the kernel must
  // bear concurrent calls.
  parallelRows(image.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < image.width; ++x) {
        out.at(x, y) = effect_->kernel()(RuntimeKernelInput{image.centreOf(x, y), uniforms_, shaders, effect_.get()});
      }
    }
  });
  return out;
}

FilterRect RuntimeShaderBuilder::inputFor(glm::ivec2 extent, const FilterRect& needed) const {
  const FilterRect picture{0, 0, extent.x, extent.y};
  if (!effect_) return intersect(needed, picture);
  if (!effect_->reach()) return picture;
  // Uniting keeps `needed` in the result whatever the reach returns, and the intersection cuts off
  // what lies outside. In a 100 by 100 picture, needing {0, 0, 10, 10} with a reach of 5 pixels
  // gives {-5, -5, 15, 15}, cut to {0, 0, 15, 15}.
  return intersect(unite(needed, seenBy(extent, effect_->reach(), needed)), picture);
}

int RuntimeShaderBuilder::reducedCell(glm::ivec2 extent) const {
  // Both functions must be present: without besideIt nothing says which pixels are read next to
  // the cells.
  if (!effect_ || !effect_->wideBlur().sigma || !effect_->wideBlur().besideIt) return 1;
  const float sigma = wideSigma(extent);
  return reducedBlurCell(sigma, sigma, extent);
}

FilterRect RuntimeShaderBuilder::cellsFor(glm::ivec2 extent, const FilterRect& needed) const {
  // This test also covers a missing effect, for which reducedCell gives 1, so wideSigma below can
  // use effect_ unchecked.
  if (reducedCell(extent) == 1) return {};
  const float sigma = wideSigma(extent);
  return reducedBlurCellsFor(sigma, sigma, extent, intersect(needed, {0, 0, extent.x, extent.y}));
}

FilterRect RuntimeShaderBuilder::inputBesideCellsFor(glm::ivec2 extent, const FilterRect& needed) const {
  // Without reduced cells the blur reads pixels too, so the full reach applies.
  if (reducedCell(extent) == 1) return inputFor(extent, needed);
  const FilterRect picture{0, 0, extent.x, extent.y};
  return intersect(unite(needed, seenBy(extent, effect_->wideBlur().besideIt, needed)), picture);
}

// The frame carries only an extent and the children are all null, so the sigma function can work
// from nothing but the uniforms and the picture's size.
float RuntimeShaderBuilder::wideSigma(glm::ivec2 extent) const {
  EffectImage frame;
  frame.extent = extent;
  const std::vector<const EffectImage*> children(effect_->children().size(), nullptr);
  return effect_->wideBlur().sigma(ImageKernelInput{frame, uniforms_, children, effect_.get()});
}

// Calls `reach` unclipped and unchecked: callers pass a non-empty function and cut the result to
// the picture.
FilterRect RuntimeShaderBuilder::seenBy(glm::ivec2 extent, const KernelReach& reach, const FilterRect& needed) const {
  EffectImage frame;
  frame.extent = extent;
  const std::vector<const EffectImage*> children(effect_->children().size(), nullptr);
  return reach(ImageKernelInput{frame, uniforms_, children, effect_.get()}, needed);
}

}  // namespace qor::gfx
