/*
 * Finds the engine's shader manifests by a scan of the built-in table and compiles them into
 * effects, one compile per name and process. The location loader cuts a name out of its path and
 * uses that scan, as the effect getter does on a cache miss. The cache, shared by callers, is
 * touched under its mutex.
 */
#include "engine/gfx/effects/builtin_shaders.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/gfx/effects/builtin_shader_table.h"
#include "engine/gfx/effects/kernels.h"
#include "engine/gfx/effects/runtime_effect.h"

namespace qor::gfx {

std::optional<std::string_view> builtInShaderSource(std::string_view name) {
  for (const auto& entry : detail::kBuiltInShaders) {
    if (entry.name == name) return entry.source;
  }
  return std::nullopt;
}

std::vector<std::string_view> builtInShaderNames() {
  std::vector<std::string_view> names;
  for (const auto& entry : detail::kBuiltInShaders) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> loadBuiltInShader(const std::string& location) {
  constexpr std::string_view prefix = "bundle://velmar.dravik/shaders/", suffix = ".sksl";
  const std::string_view l = location;
  // The size test turns away a location with an empty name.
  if (!l.starts_with(prefix) || !l.ends_with(suffix) || l.size() <= prefix.size() + suffix.size()) return std::nullopt;
  const auto source = builtInShaderSource(l.substr(prefix.size(), l.size() - prefix.size() - suffix.size()));
  if (!source) return std::nullopt;
  return std::string(*source);
}

std::shared_ptr<const RuntimeEffect> builtInEffect(std::string_view name) {
  static std::mutex mutex;
  static auto* cache = new std::map<std::string, std::shared_ptr<const RuntimeEffect>, std::less<>>();
  registerEffectKernels();
  std::lock_guard lock(mutex);
  if (const auto it = cache->find(name); it != cache->end()) return it->second;
  const auto source = builtInShaderSource(name);
  if (!source) return nullptr;
  auto effect = RuntimeEffect::makeForShader(*source);
  std::shared_ptr<const RuntimeEffect> result = effect ? *effect : nullptr;
  // A manifest that fails to compile is kept as null and not tried again; an unknown name has
  // returned above, so it adds no entry.
  cache->emplace(std::string(name), result);
  return result;
}

}  // namespace qor::gfx
