// The manifests of the engine's own effect shaders
// (engine/gfx/effects/shaders/*.sksl, built into the library): the uniforms
// each effect takes and the kernel that computes it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/core/gfx_fwd.h"

namespace qor::gfx {

// The source of the shader named `name` ("adjustments", "glow", ...).
std::optional<std::string_view> builtInShaderSource(std::string_view name);

// The names of all built-in shaders, sorted.
std::vector<std::string_view> builtInShaderNames();

// A source loader for the shader library: the built-in source at the
// location "bundle://velmar.dravik/shaders/<name>.sksl", nothing elsewhere.
std::optional<std::string> loadBuiltInShader(const std::string& location);

// The compiled built-in effect of that name (kernels registered on first
// use), made once per process and shared; null for an unknown name or a
// manifest that does not compile. Thread-safe.
std::shared_ptr<const RuntimeEffect> builtInEffect(std::string_view name);

}  // namespace qor::gfx
