/*
 * Builds a blend shader that takes over its blender and both source shaders, or returns null if
 * one of the three is missing.
 */
#include "engine/gfx/shaders/blend.h"

namespace qor::gfx {

std::shared_ptr<const BlendShader> BlendShader::make(std::shared_ptr<const Blender> blender,
                                                     std::shared_ptr<const Shader> dst, std::shared_ptr<const Shader> src) {
  if (!blender || !dst || !src) return nullptr;
  return std::shared_ptr<const BlendShader>(new BlendShader(std::move(blender), std::move(dst), std::move(src)));
}

}  // namespace qor::gfx
