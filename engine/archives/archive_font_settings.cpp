/*
 * Writes the font settings of a scene archive and points them at extracted buffers. One table ties
 * key paths to settings members, and both functions walk it. The remapping turns a setting's value
 * into an archive key, looks up the buffer URI and hands it to the writing function, which also
 * announces the change.
 */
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

// The key under which a loaded archive lists the entry a setting value
// refers to: "/" and the entry name.
std::string entryKeyOf(std::string_view value) {
  // "{{scene_root}}/fonts/a.ttf", "/fonts/a.ttf" and "fonts/a.ttf" all become "/fonts/a.ttf". At
  // most one leading slash is dropped after the prefix.
  if (value.starts_with(kSceneRootPrefix)) value.remove_prefix(kSceneRootPrefix.size());
  if (!value.empty() && value.front() == '/') value.remove_prefix(1);
  // Appended rather than joined with operator+: GCC 12 misreports that
  // join as overlapping copies in optimised builds.
  std::string key = "/";
  key.append(value);
  return key;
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
    // An empty value would otherwise be looked up as the bare key "/".
    if (value.empty()) continue;
    auto found = resourceUriByKey.find(entryKeyOf(value));
    // A value that names no extracted entry is left as it was, without a notification.
    if (found != resourceUriByKey.end()) writeFontSetting(services, std::string(key), found->second);
  }
}

}  // namespace qor::scene::archival
