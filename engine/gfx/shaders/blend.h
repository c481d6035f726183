// A shader that blends the colours of two shaders.
#pragma once

#include <memory>

#include "engine/gfx/core/blender.h"
#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

class BlendShader final : public Shader {
 public:
  // Nothing when a part is missing.
  static std::shared_ptr<const BlendShader> make(std::shared_ptr<const Blender> blender,
                                                 std::shared_ptr<const Shader> dst, std::shared_ptr<const Shader> src);

 private:
  BlendShader(std::shared_ptr<const Blender> b, std::shared_ptr<const Shader> d, std::shared_ptr<const Shader> s)
      : Shader(Matrix()), blender_(std::move(b)), dst_(std::move(d)), src_(std::move(s)) {}
  Color4f evaluate(glm::vec2 p) const override { return blender_->blend(src_->colorAt(p), dst_->colorAt(p)); }
  std::shared_ptr<const Blender> blender_;
  std::shared_ptr<const Shader> dst_, src_;
};

}  // namespace qor::gfx
