#include <gtest/gtest.h>

#include <cereal/archives/json.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/settings/settings_document.h"
#include "engine/settings/settings_events.h"
#include "engine/settings/tests/settings_fixture.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_forms.h"
#include "engine/utils/lifetime.h"

namespace qor::settings {
namespace {

using Json = nlohmann::ordered_json;
using reflection::MetaAny;

Json saveToJson(const QORSettings& settings) {
  Result<void> saved;
  auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { saved = save(archive, settings); });
  EXPECT_TRUE(saved.hasValue()) << saved.error().getMessage();
  EXPECT_TRUE(text.hasValue());
  return qor::types::parseOrderedJson(text.value());
}

Result<void> loadFromJson(const Json& document, QORSettings& settings) {
  Result<void> loaded;
  QOR_TRY_VOID(types::readJsonObject(document.dump(),
                                     [&](cereal::JSONInputArchive& archive) { loaded = load(archive, settings); }));
  return loaded;
}

std::string messageOf(const Error& error) { return error.getMessage(); }

TEST(SettingsDocument, SaveWritesTheVersionAndEveryKeyInTableOrder) {
  testing::SettingsServices fixture;
  const Json document = saveToJson(QORSettings{});
  std::vector<std::string> keys;
  for (const auto& item : document.items()) keys.push_back(item.key());
  std::vector<std::string> expected = {"version"};
  for (const auto& row : serializedSettingKeys) expected.emplace_back(row.keyPath);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(document["version"], 14);
  EXPECT_EQ(document["page/title/separator"], "-");
  EXPECT_EQ(document["maxImageSize"], 4096);
  EXPECT_TRUE(document["maxImageSize"].is_number_integer());
  EXPECT_EQ(document["grid/spacingX"], 10.0);
  EXPECT_TRUE(document["clearColor"].is_object());
  EXPECT_TRUE(document["clearColor"].contains("colorSpace"));
}

TEST(SettingsDocument, SettingsSurviveARoundTrip) {
  testing::SettingsServices fixture;  // registers the settings types
  QORSettings saved;
  saved.forceSystemEmojis = false;
  saved.clearColor = types::makeSRGBColor(0.25f, 0.5f, 0.75f, 1.0f);
  saved.defaultFontFileUri = "bundle://velmar.dravik/fonts/other.otf";
  saved.features.pageCarouselEnabled = true;
  saved.page.title.separator = " / ";
  saved.page.title.color = types::Color{types::ColorSpace::CMYK, {0.1f, 0.2f, 0.3f, 0.4f}, {}, 0.5f, {}};
  saved.page.restrictPageSelectionToBorderAndTitle = true;
  saved.maxImageSize = 1024;
  saved.listIndentPerLevel = 1.5f;
  saved.grid.spacingY = 24.0f;
  saved.upload.supportedMimeTypes = "image/png";
  saved.playback.showAllBlocks = true;
  saved.touch.pinchAction = PinchGestureAction::Zoom;  // not in the table

  QORSettings loaded;
  ASSERT_TRUE(loadFromJson(saveToJson(saved), loaded).hasValue());
  for (const auto& row : serializedSettingKeys) {
    if (isRetiredSetting(row.keyPath)) continue;
    EXPECT_TRUE(readSetting(loaded, row.keyPath).value() == readSetting(saved, row.keyPath).value()) << row.keyPath;
  }
  EXPECT_EQ(loaded.touch.pinchAction, PinchGestureAction::Scale);
}

TEST(SettingsDocument, ExcludedKeysAreWrittenAsDefaultsAndNotApplied) {
  testing::SettingsServices fixture;
  QORSettings settings;
  settings.page.title.separator = "*";
  settings.settingsExcludedFromSerialization.insert("page/title/separator");
  Json document = saveToJson(settings);
  EXPECT_EQ(document["page/title/separator"], "-");

  document["page/title/separator"] = "#";
  document["maxImageSize"] = 100;
  ASSERT_TRUE(loadFromJson(document, settings).hasValue());
  EXPECT_EQ(settings.page.title.separator, "*");
  EXPECT_EQ(settings.maxImageSize, 100);

  // The excluded key is still read, so it must be well-formed.
  document["page/title/separator"] = 5;
  EXPECT_FALSE(loadFromJson(document, settings).hasValue());
}

// The masking pass flag left the settings; documents keep its key, always
// false when written, of its kind when read, and whatever they say changes
// nothing.
TEST(SettingsDocument, DocumentsKeepTheRetiredMaskingPassKey) {
  testing::SettingsServices fixture;
  Json document = saveToJson(QORSettings{});
  EXPECT_EQ(document["colorMaskingSettings/secondPass"], false);
  EXPECT_FALSE(readSetting(QORSettings{}, "colorMaskingSettings/secondPass").hasValue());

  document["colorMaskingSettings/secondPass"] = true;
  document["maxImageSize"] = 100;
  QORSettings settings;
  ASSERT_TRUE(loadFromJson(document, settings).hasValue());
  EXPECT_EQ(settings.maxImageSize, 100);
  EXPECT_EQ(saveToJson(settings)["colorMaskingSettings/secondPass"], false);

  for (const Json& bad : {Json(3), Json("yes")}) {
    document["colorMaskingSettings/secondPass"] = bad;
    EXPECT_FALSE(loadFromJson(document, settings).hasValue()) << bad.dump();
  }
  document.erase("colorMaskingSettings/secondPass");
  EXPECT_FALSE(loadFromJson(document, settings).hasValue()) << "a missing key";
}

TEST(SettingsDocument, OlderDocumentsLeaveNewerKeysAlone) {
  testing::SettingsServices fixture;
  QORSettings source;
  source.maxPreviewResolution = 800;        // since 6
  source.grid.enabled = true;               // since 7
  source.page.marqueeSelectOnBodyDrag = true;  // since 8
  Json document = saveToJson(source);
  document["version"] = 6;
  document.erase("grid/enabled");  // rows newer than the document are not looked at

  QORSettings target;
  target.page.marqueeSelectOnBodyDrag = false;
  ASSERT_TRUE(loadFromJson(document, target).hasValue());
  EXPECT_EQ(target.maxPreviewResolution, 800);
  EXPECT_FALSE(target.grid.enabled);
  EXPECT_FALSE(target.page.marqueeSelectOnBodyDrag);

  // A newer version reads every row and ignores members it does not know.
  document = saveToJson(source);
  document["version"] = 99;
  document["some/futureKey"] = true;
  ASSERT_TRUE(loadFromJson(document, target).hasValue());
  EXPECT_TRUE(target.grid.enabled);
  EXPECT_TRUE(target.page.marqueeSelectOnBodyDrag);
}

TEST(SettingsDocument, ABadDocumentChangesNothing) {
  testing::SettingsServices fixture;
  QORSettings source;
  source.forceSystemEmojis = false;  // row 1, applied before any later failure
  source.grid.spacingX = 12.0f;
  const Json good = saveToJson(source);

  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    std::string message;  // a part of the error's message
  };
  const std::vector<Case> cases = {
      {"missing last row", [](Json& d) { d.erase("playback/showAllBlocks"); },
       "JSON Parsing failed - provided NVP (playback/showAllBlocks) not found"},
      {"missing version", [](Json& d) { d.erase("version"); }, "provided NVP (version) not found"},
      {"int with a fraction", [](Json& d) { d["maxImageSize"] = 4096.5; }, "Serialization JSON error"},
      {"int beyond 32 bits", [](Json& d) { d["maxImageSize"] = 2147483648LL; }, "Serialization JSON error"},
      {"bool as text", [](Json& d) { d["playback/showAllBlocks"] = "true"; }, "Serialization JSON error"},
      {"string as number", [](Json& d) { d["page/title/separator"] = 1; }, "Serialization JSON error"},
      {"colour as text", [](Json& d) { d["grid/color"] = "#ff0000"; }, "Serialization JSON error"},
      {"version as text", [](Json& d) { d["version"] = "14"; }, "Serialization JSON error"},
      {"version with a fraction", [](Json& d) { d["version"] = 14.5; }, "Serialization JSON error"},
      {"version beyond 16 bits", [](Json& d) { d["version"] = 65550; }, "(version) is out of range"},
      {"version below 16 bits", [](Json& d) { d["version"] = -40000; }, "(version) is out of range"},
      {"colour beyond float range", [](Json& d) { d["grid/color"]["tint"] = 1e300; }, "(tint) is out of range"},
      {"float beyond float range", [](Json& d) { d["grid/spacingY"] = 1e300; }, "must be a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json document = good;
    c.edit(document);
    QORSettings target;
    const QORSettings before = target;
    auto loaded = loadFromJson(document, target);
    ASSERT_FALSE(loaded.hasValue());
    EXPECT_NE(messageOf(loaded.error()).find(c.message), std::string::npos) << messageOf(loaded.error());
    EXPECT_TRUE(target == before);
  }
}

TEST(SettingsDocument, NumbersReadAsTheSettingsType) {
  testing::SettingsServices fixture;
  Json document = saveToJson(QORSettings{});
  document["grid/spacingX"] = 12;  // an integer for a float setting
  QORSettings target;
  ASSERT_TRUE(loadFromJson(document, target).hasValue());
  EXPECT_EQ(target.grid.spacingX, 12.0f);
}

TEST(SettingsDocument, ADocumentCannotChangeWhereTheEngineLoadsFrom) {
  testing::SettingsServices fixture;
  QORSettings host;
  host.basePath = "https://host.example/assets/";
  host.defaultFontFileUri = "https://host.example/font.otf";
  Json document = saveToJson(QORSettings{});
  document["basePath"] = "https://elsewhere.example/";
  document["defaultFontFileUri"] = "https://elsewhere.example/f.otf";
  document["defaultEmojiFontFileUri"] = "file:///etc/fonts/emoji.ttf";
  document["fallbackFontUri"] = "fonts/fallback.ttf";
  document["page/title/fontFileUri"] = "buffer://title-font";
  document["maxImageSize"] = 512;

  ASSERT_TRUE(loadFromJson(document, host).hasValue());
  EXPECT_EQ(host.basePath, "https://host.example/assets/");
  EXPECT_EQ(host.defaultFontFileUri, "https://host.example/font.otf");
  EXPECT_EQ(host.defaultEmojiFontFileUri, "");
  EXPECT_EQ(host.fallbackFontUri, "fonts/fallback.ttf");
  EXPECT_EQ(host.page.title.fontFileUri, "buffer://title-font");
  EXPECT_EQ(host.maxImageSize, 512);
  EXPECT_EQ(host.web, WebSettings{});
}

TEST(SettingsDocument, FontUrisFromDocumentsMustStayInside) {
  struct Case {
    const char* uri;
    bool contained;
  };
  for (const auto& c : std::vector<Case>{{"", true},
                                         {"bundle://velmar.dravik/fonts/a.otf", true},
                                         {"buffer://1234", true},
                                         {"fonts/a.ttf", true},
                                         {"a.ttf", true},
                                         {"https://elsewhere.example/a.ttf", false},
                                         {"http://elsewhere.example/a.ttf", false},
                                         {"file:///etc/a.ttf", false},
                                         {"data:font/ttf;base64,AAAA", false},
                                         {"//elsewhere.example/a.ttf", false},
                                         {"/etc/a.ttf", false},
                                         {"../a.ttf", false},
                                         {"fonts/../../a.ttf", false},
                                         {"fonts/%2E%2e/a.ttf", false},
                                         {"fonts/.%2e/a.ttf", false},
                                         {"fonts/.../a.ttf", true},
                                         {"fonts/./a.ttf", true},
                                         {"bundle:fonts/a.ttf", false},
                                         {"fonts/\xC3\xA4.ttf", false},
                                         {"{{scene_root}}/fonts/a.ttf", true},
                                         {"{{scene_root}}/", false},
                                         {"{{scene_root}}//etc/a.ttf", false},
                                         {"{{scene_root}}/../a.ttf", false},
                                         {"{{scene_root}}/https://elsewhere.example/a.ttf", false},
                                         {"{{scene_root}}/{{scene_root}}/a.ttf", false},
                                         {"{{other}}/fonts/a.ttf", false},
                                         {"x{{scene_root}}/fonts/a.ttf", false}}) {
    EXPECT_EQ(isContainedFontUri(c.uri), c.contained) << c.uri;
  }
}

// A document's texts end at U+0000 as they load: a text for a setting that
// documents carry may not hold one; the other settings are the engine's.
TEST(SettingsDocument, TextsOfSettingsDocumentsCarryHoldNoNul) {
  const QORSettings settings;
  const std::string nul("a\0b", 3);
  for (const auto& row : serializedSettingKeys) {
    EXPECT_TRUE(checkDocumentSettingText(settings, row.keyPath, nul).has_value()) << row.keyPath;
    EXPECT_FALSE(checkDocumentSettingText(settings, row.keyPath, "ab").has_value()) << row.keyPath;
  }
  auto refused = checkDocumentSettingText(settings, "page/title/separator", nul);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->contains(ErrorId::BLOCK_PROPERTY_TEXT_HOLDS_NUL));
  EXPECT_NE(refused->getMessage().find("page/title/separator"), std::string::npos) << refused->getMessage();
  EXPECT_FALSE(checkDocumentSettingText(settings, "web/localFileDirectories", nul).has_value());
}

// A document's reader takes no token longer than its limit: the texts of
// settings it carries keep to the budgets of texts and, for fonts, of URIs.
TEST(SettingsDocument, TextsOfSettingsDocumentsCarryKeepToTheirBudgets) {
  QORSettings settings;
  settings.text.maxLength = 4;
  settings.web.maxUriLength = 12;
  EXPECT_FALSE(checkDocumentSettingText(settings, "page/title/separator", "abcd").has_value());
  auto text = checkDocumentSettingText(settings, "page/title/separator", "abcde");
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->contains(ErrorId::UTILS_SETTING_LIMIT_EXCEEDED));
  EXPECT_FALSE(checkDocumentSettingText(settings, "defaultFontFileUri", "file:///ab").has_value());
  auto uri = checkDocumentSettingText(settings, "defaultFontFileUri", "file:///abcdef.ttf");
  ASSERT_TRUE(uri.has_value());
  EXPECT_TRUE(uri->contains(ErrorId::UTILS_URI_PARSE_FAILED));
  // The engine's own settings are not held to them.
  EXPECT_FALSE(checkDocumentSettingText(settings, "web/localFileDirectories", "file:///a/b/c/d/e").has_value());
}

TEST(SettingsDocument, SavingANonFiniteValueWritesNothing) {
  testing::SettingsServices fixture;
  QORSettings settings;
  settings.grid.spacingX = std::numeric_limits<float>::quiet_NaN();
  Result<void> saved;
  auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { saved = save(archive, settings); });
  ASSERT_FALSE(saved.hasValue());
  EXPECT_TRUE(saved.error().contains(ErrorId::EDITOR_VALUE_NOT_FINITE));
  ASSERT_TRUE(text.hasValue());
  EXPECT_EQ(text.value().find("version"), std::string::npos) << text.value();
}

TEST(SettingsDocument, LoadingIntoTheRegistryAnnouncesOnlyASuccess) {
  testing::SettingsServices fixture;
  utils::LifeTime lifeTime;
  connectSettingsChangedEvents(lifeTime, *fixture.main, *fixture.dispatchers);
  int changes = 0;
  fixture.dispatchers->immediateDispatcher.sink<SettingsChangedEvent>().connectCallable(
      [&](const SettingsChangedEvent&) { ++changes; });
  auto loadText = [&](const Json& document) {
    Result<void> loaded;
    auto read = types::readJsonObject(document.dump(), [&](cereal::JSONInputArchive& archive) {
      loaded = loadIntoRegistry(archive, fixture.registry());
    });
    EXPECT_TRUE(read.hasValue());
    return loaded;
  };

  Json document = saveToJson(QORSettings{});
  document["grid/enabled"] = true;
  ASSERT_TRUE(loadText(document).hasValue());
  EXPECT_TRUE(fixture.settings().grid.enabled);
  EXPECT_EQ(changes, 1);

  document["grid/enabled"] = false;
  document["maxImageSize"] = "big";
  EXPECT_FALSE(loadText(document).hasValue());
  EXPECT_TRUE(fixture.settings().grid.enabled);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace qor::settings
