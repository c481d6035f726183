// The library of runtime effects by shader name: loads a shader's source,
// expands its include lines, "compiles" it (parses the declarations and
// resolves the kernel) and keeps every successful result for the library's
// life.
//
// Names look like "//velmar.dravik/shader/dot_pattern"; the source of a name
// is read from the name with every match of "//velmar.dravik/shader/" (its
// dots matching any character) replaced by "bundle://velmar.dravik/shaders/",
// followed by ".sksl". An include line is "// #include <name>" with the name
// made of slashes, word characters and dots and followed directly by a line
// feed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/gfx/effects/runtime_effect.h"

namespace qor::gfx {

class ShaderLibrary {
 public:
  // The text at a source location, or nothing when it cannot be had now
  // (not loaded yet, missing, failed).
  using SourceLoader = std::function<std::optional<std::string>(const std::string& location)>;
  // Log levels: 0 error, 2 info.
  using Logger = std::function<void(int level, const std::string& message)>;

  ShaderLibrary(SourceLoader loader, Logger logger);

  // A non-null effect when ready (the same object on every later call); an
  // engaged null when the source loaded but did not compile (logged, not
  // cached); nothing when the source or an include could not be had now.
  std::optional<std::shared_ptr<const RuntimeEffect>> getEffect(const std::string& name);

  static std::string sourceLocation(const std::string& name);

 private:
  std::optional<std::string> loadShaderSource(const std::string& name, std::set<std::string>& included);

  SourceLoader loader_;
  Logger logger_;
  std::unordered_map<std::string, std::shared_ptr<const RuntimeEffect>> cache_;
};

}  // namespace qor::gfx
