#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_uri.h"

namespace qor::settings {
namespace {

TEST(SettingsUri, RemovesOneEngineSchemePrefix) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const auto& c : std::vector<Case>{{"qor://grid/spacingX", "grid/spacingX"},
                                         {"dravik://grid/spacingX", "grid/spacingX"},
                                         {"qor://", ""},
                                         {"qor://dravik://x", "dravik://x"},
                                         {"qor:/grid", "qor:/grid"},
                                         {"QOR://grid", "QOR://grid"},
                                         {"Dravik://grid", "Dravik://grid"},
                                         {"grid/qor://x", "grid/qor://x"},
                                         {"", ""}}) {
    EXPECT_EQ(removeEngineSchemePrefix(c.text), c.expected) << c.text;
  }
}

TEST(SettingsUri, FontLocationsFollowTheBasePath) {
  const std::string builtIn(kBuiltInAssetBase);
  struct Case {
    const char* basePath;
    const char* emojiSetting;
    std::string emoji;
    std::string fallback3;
  };
  const std::vector<Case> cases = {
      {"", "", builtIn + "/emoji/NotoColorEmoji.ttf", builtIn + "/fonts/font-3.ttf"},
      {"https://a.example/assets///", "", "https://a.example/assets/emoji/NotoColorEmoji.ttf",
       "https://a.example/assets/fonts/font-3.ttf"},
      {"http://a.example", "", "http://a.example/emoji/NotoColorEmoji.ttf", "http://a.example/fonts/font-3.ttf"},
      {"file:///srv/assets/", "", "file:///srv/assets/emoji/NotoColorEmoji.ttf", builtIn + "/fonts/font-3.ttf"},
      {"assets", "", "assets/emoji/NotoColorEmoji.ttf", builtIn + "/fonts/font-3.ttf"},
      {"///", "", "/emoji/NotoColorEmoji.ttf", builtIn + "/fonts/font-3.ttf"},
      {"https://a.example", "bundle://x/emoji.ttf", "bundle://x/emoji.ttf", "https://a.example/fonts/font-3.ttf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.basePath);
    QORSettings settings;
    settings.basePath = c.basePath;
    settings.defaultEmojiFontFileUri = c.emojiSetting;
    EXPECT_EQ(getDefaultEmojiFontFileUri(settings), c.emoji);
    EXPECT_EQ(getFallbackFontFileUri(settings, 3), c.fallback3);
  }
  // The engine's own bundle: nothing remote by default.
  EXPECT_EQ(builtIn, "bundle://velmar.dravik");
}

// The emoji font that a base path gives falls back to the engine's own
// copy; one the host named itself, or the bundle's, does not.
TEST(SettingsUri, OnlyTheEmojiFontBelowTheBasePathFallsBackToTheBundle) {
  const std::string bundled = std::string(kBuiltInAssetBase) + "/emoji/NotoColorEmoji.ttf";
  struct Case {
    const char* basePath;
    const char* emojiSetting;
    const char* uri;
    std::optional<std::string> fallback;
  };
  const std::vector<Case> cases = {
      {"/my/dir/", "", "/my/dir/emoji/NotoColorEmoji.ttf", bundled},
      {"file:///srv", "", "file:///srv/emoji/NotoColorEmoji.ttf", bundled},
      {"/my/dir", "", "/my/dir/fonts/other.ttf", std::nullopt},
      {"/my/dir", "/my/dir/emoji/NotoColorEmoji.ttf", "/my/dir/emoji/NotoColorEmoji.ttf", std::nullopt},
      {"", "", bundled.c_str(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.basePath) + " " + c.uri);
    QORSettings settings;
    settings.basePath = c.basePath;
    settings.defaultEmojiFontFileUri = c.emojiSetting;
    EXPECT_EQ(getBundledEmojiFontFallback(settings, c.uri), c.fallback);
  }
}

TEST(SettingsUri, TheBundledCopyOfAFileAnHttpBasePathStandsInFor) {
  struct Case {
    const char* basePath;
    const char* uri;
    std::optional<std::string> copy;
  };
  const Case cases[] = {
      {"https://cdn.example/assets/", "https://cdn.example/assets/fonts/font-12.ttf",
       "bundle://velmar.dravik/fonts/font-12.ttf"},
      {"https://cdn.example/assets", "https://cdn.example/assets/emoji/NotoColorEmoji.ttf",
       "bundle://velmar.dravik/emoji/NotoColorEmoji.ttf"},
      {"https://cdn.example/assets", "https://cdn.example/assets/fonts/font-.ttf", std::nullopt},
      {"https://cdn.example/assets", "https://cdn.example/assets/fonts/font-1x.ttf", std::nullopt},
      {"https://cdn.example/assets", "https://cdn.example/assets/fonts/inter.ttf", std::nullopt},
      {"https://cdn.example/assets", "https://elsewhere.example/assets/fonts/font-1.ttf", std::nullopt},
      {"/my/dir", "/my/dir/fonts/font-1.ttf", std::nullopt},
  };
  for (const Case& c : cases) {
    QORSettings settings;
    settings.basePath = c.basePath;
    EXPECT_EQ(getBundledCopyOfBaseFile(settings, c.uri), c.copy) << c.uri;
  }
}

TEST(SettingsUri, FontErrorsNameTheSettingThatChoseTheFont) {
  QORSettings settings;
  settings.basePath = "/my/dir";
  settings.defaultFontFileUri = "file:///fonts/default.ttf";
  settings.fallbackFontUri = "file:///fonts/fallback.ttf";
  const std::pair<const char*, const char*> cases[] = {
      {"/my/dir/emoji/NotoColorEmoji.ttf",
       "the emoji font below the setting \"basePath\" (the setting \"defaultEmojiFontFileUri\" is empty)"},
      {"file:///fonts/default.ttf", "the font of the setting \"defaultFontFileUri\""},
      {"file:///fonts/fallback.ttf", "the font of the setting \"fallbackFontUri\""},
      {"file:///fonts/own.ttf", ""},
      {"", ""},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(describeFontSetting(settings, uri), expected) << uri;
  settings.defaultEmojiFontFileUri = "file:///fonts/emoji.ttf";
  EXPECT_EQ(describeFontSetting(settings, "file:///fonts/emoji.ttf"),
            "the emoji font of the setting \"defaultEmojiFontFileUri\"");
  EXPECT_EQ(describeFontSetting(settings, "/my/dir/emoji/NotoColorEmoji.ttf"), "");
  settings.basePath.clear();
  settings.defaultEmojiFontFileUri.clear();
  EXPECT_EQ(describeFontSetting(settings, std::string(kBuiltInAssetBase) + "/emoji/NotoColorEmoji.ttf"),
            "the emoji font of the engine's bundle (the setting \"defaultEmojiFontFileUri\" is empty)");
}

}  // namespace
}  // namespace qor::settings
