// Small string functions that turn settings into URIs or key paths. They
// change nothing and report no errors.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qor {

// The text without one leading "qor://" or, failing that, "dravik://"
// (exact, case-sensitive); otherwise unchanged.
std::string removeEngineSchemePrefix(std::string_view text);

}  // namespace qor

namespace qor::settings {

struct QORSettings;

// The built-in asset base, used where `basePath` gives none: the engine's
// own bundle, so that the emoji and fallback fonts are read from local files
// and nothing is fetched from a remote host unless the host asks for it.
extern const std::string_view kBuiltInAssetBase;

// `defaultEmojiFontFileUri` when set; otherwise `basePath` without its
// trailing slashes (even when that leaves it empty), or the built-in asset
// base when `basePath` is empty, followed by "/emoji/NotoColorEmoji.ttf".
std::string getDefaultEmojiFontFileUri(const QORSettings& settings);

// The engine's own copy of the emoji font ("bundle://velmar.dravik/emoji/
// NotoColorEmoji.ttf") when `uri` is the emoji font that `basePath` gives
// (`defaultEmojiFontFileUri` empty, `basePath` not), to be read where the
// base path holds none; nothing for any other URI.
std::optional<std::string> getBundledEmojiFontFallback(const QORSettings& settings, std::string_view uri);

// The engine's own copy of a file of its bundle that the base path stands
// in for: the emoji font as getBundledEmojiFontFallback names it, and the
// numbered fallback fonts "<base>/fonts/font-<number>.ttf" below an http(s)
// base path ("bundle://velmar.dravik/fonts/font-<number>.ttf"); nothing for
// any other URI.
std::optional<std::string> getBundledCopyOfBaseFile(const QORSettings& settings, std::string_view uri);

// For error texts: which setting chose the font `uri`, such as `the font of
// the setting "defaultFontFileUri"`; empty when no font setting names it.
std::string describeFontSetting(const QORSettings& settings, std::string_view uri);

// "<base>/fonts/font-<number>.ttf", where the base is `basePath` without its
// trailing slashes when that starts with "http://" or "https://", and the
// built-in asset base otherwise.
std::string getFallbackFontFileUri(const QORSettings& settings, int fontNumber);

}  // namespace qor::settings
