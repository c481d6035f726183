// Where the text service gets font bytes and its settings from. The engine
// implements it over its resource registry and settings record; the text
// area only names it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/types/data.h"

namespace qor::text {

// Failed: the font's file could not be had (unreadable, outside the folders
// the engine may read, a scheme no loader serves). Unusable: the file came
// but holds no font the engine can use.
enum class FontDataState { Pending = 0, Ready = 1, Failed = 2, Unusable = 3 };

// The settings the text service reads.
struct TextSettings {
  std::string defaultFontFileUri;
  float listIndentPerLevel = 0.75f;
  bool fontLineGapEnabled = true;
  // Fonts tried in order for characters a run's own font lacks.
  std::vector<std::string> fallbackFontUris;
};

class FontSource : public core::Service<FontSource> {
 public:
  // The load state of the font file at `uri` (no variation fragment),
  // starting its load when needed. A persistent request keeps the font
  // after no block refers to it (the default font).
  virtual FontDataState requestFont(core::ServiceRegistry& services, const std::string& uri, bool persistent) = 0;
  // The bytes of a loaded font file; nothing when it has none.
  virtual std::optional<types::Data> fontData(core::ServiceRegistry& services, const std::string& uri) = 0;
  virtual TextSettings settings(core::ServiceRegistry& services) = 0;
  // Why the file at `uri` that requestFont answered Unusable holds no font
  // the engine can use ("the file is image/png, not a TrueType or OpenType
  // font"); empty when nothing says.
  virtual std::string unusableReason(const std::string& uri) const {
    (void)uri;
    return {};
  }
};

}  // namespace qor::text
