#include "engine/settings/settings_uri.h"

#include <fmt/format.h>

#include "engine/settings/qor_settings.h"

namespace qor {

std::string removeEngineSchemePrefix(std::string_view text) {
  for (std::string_view prefix : {std::string_view("qor://"), std::string_view("dravik://")}) {
    if (text.starts_with(prefix)) return std::string(text.substr(prefix.size()));
  }
  return std::string(text);
}

}  // namespace qor

namespace qor::settings {

const std::string_view kBuiltInAssetBase = "bundle://velmar.dravik";

namespace {

std::string_view withoutTrailingSlashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string getDefaultEmojiFontFileUri(const QORSettings& settings) {
  if (!settings.defaultEmojiFontFileUri.empty()) return settings.defaultEmojiFontFileUri;
  const std::string_view base =
      settings.basePath.empty() ? kBuiltInAssetBase : withoutTrailingSlashes(settings.basePath);
  return fmt::format("{}/emoji/NotoColorEmoji.ttf", base);
}

std::string getFallbackFontFileUri(const QORSettings& settings, int fontNumber) {
  std::string_view base = withoutTrailingSlashes(settings.basePath);
  if (!base.starts_with("http://") && !base.starts_with("https://")) base = kBuiltInAssetBase;
  return fmt::format("{}/fonts/font-{}.ttf", base, fontNumber);
}

}  // namespace qor::settings
