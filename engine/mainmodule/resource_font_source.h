// The text service's font source in the engine: font files through the
// resource registry, settings from the engine's settings record.
#pragma once

#include "engine/text/font_source.h"

namespace qor::mainmodule {

class ResourceFontSource final : public text::FontSource {
 public:
  text::FontDataState requestFont(core::ServiceRegistry& services, const std::string& uri, bool persistent) override;
  std::optional<types::Data> fontData(core::ServiceRegistry& services, const std::string& uri) override;
  // The fallback fonts are the "fallbackFontUri" setting, when set, then
  // the emoji font (when an emoji font or a base path is set).
  text::TextSettings settings(core::ServiceRegistry& services) override;
};

}  // namespace qor::mainmodule
