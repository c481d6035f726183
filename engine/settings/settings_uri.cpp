/*
 * Builds font URIs from the settings and maps URIs below the base path back to the engine's
 * bundled copies. The mapping functions recognise a URI by its text, comparing it with what the
 * building functions would give, so the path patterns on both sides have to stay alike.
 */
#include "engine/settings/settings_uri.h"

#include <fmt/format.h>

#include "engine/model/settings/qor_settings.h"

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

std::optional<std::string> getBundledEmojiFontFallback(const QORSettings& settings, std::string_view uri) {
  if (!settings.defaultEmojiFontFileUri.empty() || settings.basePath.empty()) return std::nullopt;
  if (uri != getDefaultEmojiFontFileUri(settings)) return std::nullopt;
  std::string bundled = fmt::format("{}/emoji/NotoColorEmoji.ttf", kBuiltInAssetBase);
  if (uri == bundled) return std::nullopt;
  return bundled;
}

std::optional<std::string> getBundledCopyOfBaseFile(const QORSettings& settings, std::string_view uri) {
  if (auto emoji = getBundledEmojiFontFallback(settings, uri)) return emoji;
  const std::string_view base = withoutTrailingSlashes(settings.basePath);
  if (!base.starts_with("http://") && !base.starts_with("https://")) return std::nullopt;
  const std::string folder = fmt::format("{}/fonts/font-", base);
  if (!uri.starts_with(folder) || !uri.ends_with(".ttf")) return std::nullopt;
  const std::string_view number = uri.substr(folder.size(), uri.size() - folder.size() - 4);
  // Nine digits at most keep the number within a 32-bit int. It is copied as text, so "007" stays
  // "007".
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return fmt::format("{}/fonts/font-{}.ttf", kBuiltInAssetBase, number);
}

std::string describeFontSetting(const QORSettings& settings, std::string_view uri) {
  // Without this an empty URI would match a font setting that is empty too.
  if (uri.empty()) return {};
  if (!settings.defaultEmojiFontFileUri.empty() && uri == settings.defaultEmojiFontFileUri) {
    return "the emoji font of the setting \"defaultEmojiFontFileUri\"";
  }
  if (settings.defaultEmojiFontFileUri.empty() && uri == getDefaultEmojiFontFileUri(settings)) {
    return settings.basePath.empty()
               ? "the emoji font of the engine's bundle (the setting \"defaultEmojiFontFileUri\" is empty)"
               : "the emoji font below the setting \"basePath\" (the setting \"defaultEmojiFontFileUri\" is empty)";
  }
  if (uri == settings.defaultFontFileUri) return "the font of the setting \"defaultFontFileUri\"";
  if (uri == settings.fallbackFontUri) return "the font of the setting \"fallbackFontUri\"";
  return {};
}

std::string getFallbackFontFileUri(const QORSettings& settings, int fontNumber) {
  std::string_view base = withoutTrailingSlashes(settings.basePath);
  if (!base.starts_with("http://") && !base.starts_with("https://")) base = kBuiltInAssetBase;
  return fmt::format("{}/fonts/font-{}.ttf", base, fontNumber);
}

}  // namespace qor::settings
