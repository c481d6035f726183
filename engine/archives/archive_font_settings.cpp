#include "engine/archives/archive_font_settings.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/archives/archive_entry_names.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/settings/settings_access.h"

namespace qor::scene::archival {

namespace {

using FontMember = std::string settings::QORSettings::*;

constexpr std::array<std::pair<std::string_view, FontMember>, 3> kFontSettings{{
    {"defaultEmojiFontFileUri", &settings::QORSettings::defaultEmojiFontFileUri},
    {"defaultFontFileUri", &settings::QORSettings::defaultFontFileUri},
    {"fallbackFontUri", &settings::QORSettings::fallbackFontUri},
}};

// The entry name a setting value refers to.
std::string entryNameOf(std::string value) {
  if (value.starts_with(kSceneRootPrefix)) value.erase(0, kSceneRootPrefix.size());
  if (!value.empty() && value.front() == '/') value.erase(0, 1);
  return value;
}

}  // namespace

void writeFontSetting(core::ServiceRegistry& services, const std::string& keyPath, const std::string& value) {
  auto& registry = services.get<entities::MainEntitiesService>().registry;
  for (const auto& [key, member] : kFontSettings) {
    if (key != keyPath) continue;
    settings::getSettings(registry).*member = value;
    settings::notifySettingsChanged(registry);
    return;
  }
}

void remapFontSettings(core::ServiceRegistry& services,
                       const std::unordered_map<std::string, std::string>& resourceUriByKey) {
  auto& registry = services.get<entities::MainEntitiesService>().registry;
  for (const auto& [key, member] : kFontSettings) {
    const std::string value = settings::getSettings(registry).*member;
    if (value.empty()) continue;
    // Built by appending: GCC 12 misreports `"/" + std::string&&` as an
    // overlapping copy in optimised builds.
    std::string entryKey = "/";
    entryKey += entryNameOf(value);
    auto found = resourceUriByKey.find(entryKey);
    if (found != resourceUriByKey.end()) writeFontSetting(services, std::string(key), found->second);
  }
}

}  // namespace qor::scene::archival
