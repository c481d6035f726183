#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/qor_settings.h"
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

}  // namespace
}  // namespace qor::settings
