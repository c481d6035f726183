// The text service's font source in the engine: font files through the
// resource registry, settings from the engine's settings record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/text/font_source.h"

namespace qor::mainmodule {

class ResourceFontSource final : public text::FontSource {
 public:
  // A file that loaded but is no font the engine can use
  // (gfx::isUsableFontFile) counts as failed; the first such answer for
  // its bytes is logged.
  text::FontDataState requestFont(core::ServiceRegistry& services, const std::string& uri, bool persistent) override;
  std::optional<types::Data> fontData(core::ServiceRegistry& services, const std::string& uri) override;
  // The fallback fonts are the "fallbackFontUri" setting, when set, then
  // the emoji font (when an emoji font or a base path is set).
  text::TextSettings settings(core::ServiceRegistry& services) override;
  std::string unusableReason(const std::string& uri) const override;

 private:
  // Whether the loaded bytes of `uri` are a usable font, judged once per
  // bytes.
  bool usable(core::ServiceRegistry& services, const std::string& uri, const types::Data& data);

  struct Verdict {
    std::weak_ptr<const std::byte[]> owner;
    const std::byte* bytes = nullptr;
    std::uint32_t size = 0;
    bool usable = false;
    // Why the bytes are no usable font (gfx::fontRefusalReason).
    std::string reason;
  };
  // By file URI; entries whose bytes are gone are dropped as new ones come.
  std::map<std::string, Verdict, std::less<>> verdicts_;
};

}  // namespace qor::mainmodule
