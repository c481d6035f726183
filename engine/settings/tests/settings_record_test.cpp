#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/reflection/meta_type.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/tests/settings_fixture.h"

namespace qor::settings {
namespace {

using reflection::MetaAny;
using reflection::MetaType;
using testing::SettingsServices;

std::vector<std::string> memberNames(const MetaType& type) {
  std::vector<std::string> names;
  for (const auto& member : type.getMembers()) names.push_back(MetaType::getMemberName(member));
  return names;
}

bool boolAttribute(const reflection::MetaTypeMember& member, const char* key) {
  auto attributes = member.getAttributes();
  if (!attributes) return false;
  auto found = attributes->find(key);
  if (found == attributes->end()) return false;
  const bool* value = found->second.tryCast<bool>();
  return value && *value;
}

class SettingsRecordTest : public ::testing::Test {
 protected:
  SettingsServices fixture;
};

TEST_F(SettingsRecordTest, DefaultsAreReadByKeyPath) {
  struct Case {
    const char* keyPath;
    MetaAny expected;
  };
  const std::vector<Case> cases = {
      {"basePath", std::string()},
      {"defaultFontFileUri", std::string("bundle://velmar.dravik/fonts/velmar_font_inter_semibold.otf")},
      {"forceSystemEmojis", true},
      {"maxImageSize", 4096},
      {"imageDecoding/maxPixels", 32 << 20},
      {"imageDecoding/maxMemoryMiB", 256},
      {"imageDecoding/maxFrames", 10000},
      {"imageDecoding/maxLottieItems", 100000},
      {"imageDecoding/maxLottieDashes", 1000000},
      {"imageDecoding/maxLottiePoints", 1000000},
      {"imageDecoding/maxLottieOutlineLength", 100000000},
      {"imageDecoding/maxLottieLayers", 10000},
      {"imageDecoding/maxSvgElements", 100000},
      {"imageDecoding/maxSvgTextLength", 10000},
      {"imageDecoding/maxSvgTextRun", 500},
      {"videoExport/minFramerate", 1.0f},
      {"videoExport/maxFramerate", 240.0f},
      {"thumbnails/maxWaveformSamples", 4 << 20},
      {"thumbnails/maxSamplesPerChunk", 1 << 20},
      {"thumbnails/maxFrames", 10000},
      {"captions/maxCues", 10000},
      {"captions/maxCaptions", 20000},
      {"text/maxLength", 1 << 20},
      {"documents/maxNestingDepth", 1024},
      {"documents/maxValues", 1 << 25},
      {"documents/maxBlocks", 100000},
      {"documents/maxHierarchyDepth", 4096},
      {"documents/maxTokenLength", 16 << 20},
      {"documents/maxWhiteSpace", 64 << 10},
      {"documents/maxDecompressedSize", 1 << 30},
      {"documents/maxCompressionRatio", 1000},
      {"documents/maxListLength", 10000},
      {"buffers/maxSize", 1 << 30},
      {"audioExport/maxOutputMiB", 2048},
      {"pdfExport/maxUnderlayerPixels", 1 << 26},
      {"audioDecoding/maxChannels", 64},
      {"effects/maxMemoryMiB", 4096},
      {"effects/maxPerBlock", 100},
      {"maxPreviewResolution", -1},
      {"listIndentPerLevel", 0.75f},
      {"rotationSnappingThreshold", 0.15f},
      {"highlightColor", types::makeSRGBColor(0.2f, 0.33333334f, 1.0f, 1.0f)},
      {"cropOverlayColor", types::makeSRGBColor(0.0f, 0.0f, 0.0f, 0.39f)},
      {"doubleClickSelectionMode", DoubleClickSelectionMode::Hierarchical},
      {"debug/enforceScopesInAPIs", false},
      {"touch/pinchAction", PinchGestureAction::Scale},
      {"touch/rotateAction", RotateGestureAction::Rotate},
      {"camera/clamping/overshootMode", CameraClampingOvershootMode::Reverse},
      {"controlGizmo/moveHandleVisibility", HandleVisibility::Auto},
      {"controlGizmo/blockScaleDownLimit", 8.0f},
      {"page/title/separator", std::string("-")},
      {"page/title/canEdit", false},
      {"page/innerBorderColor", types::makeSRGBColor(0.0f, 0.0f, 0.0f, 0.0f)},
      {"page/outerBorderColor", types::makeSRGBColor(1.0f, 1.0f, 1.0f, 0.0f)},
      {"page/dimOutOfPageAreas", true},
      {"page/allowResizeInteraction", false},
      {"grid/color", types::makeSRGBColor(0.5176471f, 0.5176471f, 0.5176471f, 0.3f)},
      {"web/fetchCredentials", std::string("same-origin")},
      {"web/maxUriLength", 1 << 20},
      {"text/maxTemplateLength", 1 << 16},
      {"text/maxNameLength", 1 << 16},
      {"shapes/maxPathLength", 1 << 22},
      {"web/maxResponseBodySize", 1 << 30},
      {"placeholderControls/showButton", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyPath);
    auto value = readSetting(fixture.settings(), c.keyPath);
    ASSERT_TRUE(value.hasValue()) << value.error().getMessage();
    EXPECT_EQ(value.value().type(), c.expected.type());
    EXPECT_TRUE(value.value() == c.expected);
  }
}

TEST_F(SettingsRecordTest, FeatureFlagsAreListedInRegistrationOrderWithTheirDefaults) {
  const std::vector<std::string> order = {
      "effectsEnabled", "implicitUpdatesEnabled", "templatingEnabled", "videosEnabled", "videoCaptionsEnabled",
      "singlePageModeEnabled", "fileSystemUsageEnabled", "highQualityMipmaps", "pageCarouselEnabled",
      "forceLowQualityVideoPreview", "matchThumbnailSourceToFill", "transformEditsRetainCoverMode",
      "p3WorkingColorSpace", "removeForegroundTracksOnSceneLoad", "videoTranscodingEnabled",
      "textEditModeTransformHandlesEnabled", "videoStreamingEnabled",
      "clampTextBlockWidthToPageDimensionsDuringEditing", "enforceAudioBeforeVideoBlocks", "viewportCullingEnabled",
      "enableAutomaticEnumerations", "transparentClickThroughEnabled", "fontLineGapEnabled"};
  const std::set<std::string> onByDefault = {"implicitUpdatesEnabled",      "videoCaptionsEnabled",
                                             "videoStreamingEnabled",       "viewportCullingEnabled",
                                             "enableAutomaticEnumerations", "transparentClickThroughEnabled",
                                             "fontLineGapEnabled"};
  ASSERT_EQ(memberNames(MetaType::fromName("qor/core/FeatureFlags")), order);
  for (const auto& name : order) {
    auto value = readSetting(fixture.settings(), "features/" + name);
    ASSERT_TRUE(value.hasValue()) << name;
    EXPECT_EQ(value.value().cast<bool>(), onByDefault.contains(name)) << name;
  }
}

TEST_F(SettingsRecordTest, RecordMembersAreListedOnceInRegistrationOrder) {
  const std::vector<std::string> expected = {
      "features", "debug", "basePath", "clearColor", "handleFillColor", "highlightColor", "pageHighlightColor",
      "placeholderHighlightColor", "snappingGuideColor", "rotationSnappingGuideColor", "cropOverlayColor",
      "textVariableHighlightColor", "borderOutlineColor", "progressColor", "errorStateColor",
      "alwaysHighlightPlaceholders", "positionSnappingThreshold", "rotationSnappingThreshold",
      "defaultEmojiFontFileUri", "defaultFontFileUri", "doubleClickToCropEnabled", "showBuildVersion",
      "placeholderControls", "blockAnimations", "playback", "grid", "upload", "archival",
      "renderTextCursorAndSelectionInEngine", "softwareKeyboardSuspended", "touch", "mouse", "camera",
      "controlGizmo", "web", "page", "colorMaskingSettings", "doubleClickSelectionMode", "maxImageSize",
      "imageDecoding", "videoExport", "maxPreviewResolution", "clampThumbnailTextureSizes", "useSystemFontFallback", "fallbackFontUri",
      "forceSystemEmojis", "listIndentPerLevel", "thumbnails", "captions", "text", "documents", "shapes", "buffers", "audioExport",
      "pdfExport", "audioDecoding", "effects",
      "settingsExcludedFromSerialization"};
  const MetaType record = MetaType::fromName("qor/core/QORSettings");
  ASSERT_EQ(record, MetaType::fromType<QORSettings>());
  EXPECT_EQ(memberNames(record), expected);

  // Registering again (a second engine of the process) keeps one entry each.
  registerSettingsReflection();
  EXPECT_EQ(memberNames(record), expected);
  EXPECT_EQ(memberNames(MetaType::fromName("qor/core/PlaceholderControlsSettings")),
            (std::vector<std::string>{"showButton", "showOverlay"}));
  EXPECT_EQ(memberNames(MetaType::fromName("qor/core/CameraSettings")), std::vector<std::string>{"clamping"});
}

TEST_F(SettingsRecordTest, AttributesMarkTwinsAndInternalMembers) {
  const MetaType record = MetaType::fromType<QORSettings>();
  const auto twin = record.getByRefMember(ecs::hashName("features"));
  ASSERT_TRUE(twin.isValid());
  EXPECT_EQ(MetaType::getMemberName(twin), "features");
  EXPECT_TRUE(twin.isReference());
  EXPECT_TRUE(boolAttribute(twin, "internal"));

  const std::set<std::string> internal = {"features", "debug", "alwaysHighlightPlaceholders",
                                          "renderTextCursorAndSelectionInEngine", "softwareKeyboardSuspended"};
  for (const auto& member : record.getMembers()) {
    const std::string name = MetaType::getMemberName(member);
    EXPECT_EQ(boolAttribute(member, "internal"), internal.contains(name)) << name;
    const auto& props = member.getAttributes()->at("_propsList").cast<const std::vector<std::string>&>();
    EXPECT_EQ(props.empty(), !internal.contains(name)) << name;
    if (!internal.contains(name)) {
      EXPECT_EQ(member.getAttributes()->size(), 2u) << name;  // "name", "_propsList"
    }
  }
  EXPECT_EQ(MetaType::fromName("qor/core/DRAVIKColorMaskingSettings"), MetaType::fromType<ColorMaskingSettings>());
  EXPECT_FALSE(MetaType::fromName("qor/settings/SetSettingArgument").isValid());
  EXPECT_TRUE(MetaType::fromName("qor/settings/SetSettingsArgument").isValid());
}

TEST_F(SettingsRecordTest, RoleScopesAndSafeAreaHaveNoKeyPath) {
  for (const char* keyPath : {"role", "globalScopes", "globalScopes/layer/move", "camera/safeAreaInsets"}) {
    EXPECT_FALSE(readSetting(fixture.settings(), keyPath).hasValue()) << keyPath;
    EXPECT_FALSE(writeSetting(fixture.settings(), keyPath, MetaAny(0)).hasValue()) << keyPath;
  }
}

TEST_F(SettingsRecordTest, EnumeratorsAreReadOnly) {
  const MetaType mode = MetaType::fromName("qor/core/DoubleClickSelectionMode");
  const auto direct = mode.getMember(ecs::hashName("Direct"));
  ASSERT_TRUE(direct.isValid());
  DoubleClickSelectionMode value = DoubleClickSelectionMode::Hierarchical;
  MetaAny view = MetaAny::ref(value);
  EXPECT_FALSE(direct.getData().set(view, MetaAny(DoubleClickSelectionMode::Hierarchical)));
  EXPECT_EQ(value, DoubleClickSelectionMode::Hierarchical);
  EXPECT_TRUE(direct.getData().get(view) == MetaAny(DoubleClickSelectionMode::Direct));
  EXPECT_EQ(memberNames(MetaType::fromName("qor/core/HandleVisibility")),
            (std::vector<std::string>{"auto", "always", "never"}));
}

TEST_F(SettingsRecordTest, WritesByKeyPathReachTheStoredRecord) {
  struct Case {
    const char* keyPath;
    MetaAny value;
    std::function<bool(const QORSettings&)> check;
  };
  PageTitleSettings title;
  title.separator = "|";
  title.show = false;
  SettingKeySet excluded{"grid/spacingX"};
  // The insets have no key path: replacing their group leaves them alone.
  CameraSettings camera;
  camera.clamping.overshootMode = CameraClampingOvershootMode::Center;
  camera.safeAreaInsets.left = std::numeric_limits<float>::quiet_NaN();
  camera.safeAreaInsets.top = 20.0f;
  const std::vector<Case> cases = {
      {"features/effectsEnabled", true, [](const QORSettings& s) { return s.features.effectsEnabled; }},
      {"maxImageSize", 2048, [](const QORSettings& s) { return s.maxImageSize == 2048; }},
      {"grid/spacingX", 12.5, [](const QORSettings& s) { return s.grid.spacingX == 12.5f; }},
      {"basePath", std::string("https://a.example/"),
       [](const QORSettings& s) { return s.basePath == "https://a.example/"; }},
      {"page/title/color", types::makeSRGBColor(0.1f, 0.2f, 0.3f, 1.0f),
       [](const QORSettings& s) { return s.page.title.color == types::makeSRGBColor(0.1f, 0.2f, 0.3f, 1.0f); }},
      {"doubleClickSelectionMode", DoubleClickSelectionMode::Direct,
       [](const QORSettings& s) { return s.doubleClickSelectionMode == DoubleClickSelectionMode::Direct; }},
      {"touch/pinchAction", PinchGestureAction::Dynamic,
       [](const QORSettings& s) { return s.touch.pinchAction == PinchGestureAction::Dynamic; }},
      {"page/title", title,
       [](const QORSettings& s) {
         return s.page.title.separator == "|" && !s.page.title.show && s.page.title.canEdit == false;
       }},
      {"camera", camera,
       [](const QORSettings& s) {
         return s.camera.clamping.overshootMode == CameraClampingOvershootMode::Center &&
                s.camera.safeAreaInsets == types::OuterMargin2D{};
       }},
      {"settingsExcludedFromSerialization", excluded,
       [](const QORSettings& s) { return s.settingsExcludedFromSerialization.contains("grid/spacingX"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyPath);
    fixture.settings() = QORSettings{};
    auto written = writeSetting(fixture.settings(), c.keyPath, c.value);
    ASSERT_TRUE(written.hasValue()) << written.error().getMessage();
    EXPECT_TRUE(c.check(fixture.settings()));
  }
}

TEST_F(SettingsRecordTest, WritingOneTitleMemberKeepsTheOthers) {
  QORSettings& settings = fixture.settings();
  settings.page.title.show = false;
  ASSERT_TRUE(writeSetting(settings, "page/title/separator", MetaAny(std::string("·"))).hasValue());
  EXPECT_EQ(settings.page.title.separator, "·");
  EXPECT_FALSE(settings.page.title.show);
}

TEST_F(SettingsRecordTest, RefusedWritesLeaveTheRecordUnchanged) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  GridSettings badGrid;
  badGrid.spacingY = inf;
  ControlGizmoSettings badGizmo;
  badGizmo.blockScaleDownLimit = nan;
  struct Case {
    const char* keyPath;
    MetaAny value;
    std::optional<ErrorId> error;
  };
  const std::vector<Case> cases = {
      {"grid/spacingX", nan, ErrorId::EDITOR_VALUE_NOT_FINITE},
      {"grid/spacingX", -std::numeric_limits<double>::infinity(), ErrorId::EDITOR_VALUE_NOT_FINITE},
      {"listIndentPerLevel", 1e300, ErrorId::EDITOR_VALUE_NOT_FINITE},
      {"clearColor", types::makeSRGBColor(nan, 0.0f, 0.0f, 1.0f), ErrorId::EDITOR_VALUE_NOT_FINITE},
      {"grid", badGrid, ErrorId::EDITOR_VALUE_NOT_FINITE},
      {"controlGizmo", badGizmo, ErrorId::EDITOR_VALUE_NOT_FINITE},
      {"grid/enabled", std::string("yes"), ErrorId::UTILS_REFLECTION_SET_MEMBER_FAILED},
      {"basePath", 3, ErrorId::UTILS_REFLECTION_SET_MEMBER_FAILED},
      {"maxImageSize", nan, ErrorId::UTILS_REFLECTION_SET_MEMBER_FAILED},
      {"grid/noSuchMember", true, std::nullopt},
      {"noSuchGroup/enabled", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyPath);
    const QORSettings before = fixture.settings();
    auto written = writeSetting(fixture.settings(), c.keyPath, c.value);
    ASSERT_FALSE(written.hasValue());
    if (c.error) {
      EXPECT_TRUE(written.error().contains(*c.error)) << written.error().getMessage();
    }
    EXPECT_TRUE(fixture.settings() == before);
  }
}

TEST_F(SettingsRecordTest, CopiesAreIndependent) {
  QORSettings original;
  QORSettings copy = original;
  copy.page.title.separator = "+";
  copy.settingsExcludedFromSerialization.insert("basePath");
  copy.grid.color.spotColorName = "Gold";
  EXPECT_EQ(original.page.title.separator, "-");
  EXPECT_TRUE(original.settingsExcludedFromSerialization.empty());
  EXPECT_TRUE(original == defaultSettings);
  EXPECT_FALSE(copy == defaultSettings);
}

TEST_F(SettingsRecordTest, OneRecordIsInUse) {
  ecs::Registry& registry = fixture.registry();
  EXPECT_EQ(registry.storage<QORSettings>().size(), 0u);
  const ecs::Entity first = settingsEntity(registry);
  EXPECT_EQ(settingsEntity(registry), first);
  EXPECT_EQ(registry.storage<QORSettings>().size(), 1u);
  EXPECT_TRUE(getSettings(registry) == defaultSettings);

  // Should the storage ever hold two, the last one is the one in use.
  const ecs::Entity second = registry.create();
  registry.emplace<QORSettings>(second).maxImageSize = 7;
  EXPECT_EQ(settingsEntity(registry), second);
  EXPECT_EQ(getSettings(registry).maxImageSize, 7);
}

TEST_F(SettingsRecordTest, KeyTextsNameKeyPaths) {
  struct Case {
    const char* text;
    const char* keyPath;
  };
  for (const auto& c : std::vector<Case>{{"grid/spacingX", "grid/spacingX"},
                                         {"qor://grid/spacingX", "grid/spacingX"},
                                         {"dravik://page/title/separator", "page/title/separator"},
                                         {"page/title/separator?x=1", "page/title/separator"},
                                         {"maxImageSize", "maxImageSize"}}) {
    auto keyPath = keyPathFromText(c.text);
    ASSERT_TRUE(keyPath.hasValue()) << c.text;
    EXPECT_EQ(keyPath.value(), c.keyPath);
  }
  auto nonAscii = keyPathFromText("page/title/s\xC3\xA9parator");
  ASSERT_FALSE(nonAscii.hasValue());
  EXPECT_TRUE(nonAscii.error().contains(ErrorId::UTILS_URI_NON_ASCII));
}

TEST_F(SettingsRecordTest, ImageSizeLimitTreatsZeroAndBelowAsNoLimit) {
  struct Case {
    int maxImageSize;
    int callerMaximum;
    std::optional<int> limit;
  };
  for (const auto& c : std::vector<Case>{{4096, 0, 4096},
                                         {4096, 1000, 1000},
                                         {1000, 4096, 1000},
                                         {0, 0, std::nullopt},
                                         {-5, 0, std::nullopt},
                                         {0, 512, 512},
                                         {-1, -3, std::nullopt}}) {
    QORSettings settings;
    settings.maxImageSize = c.maxImageSize;
    EXPECT_EQ(imageSizeLimit(settings, c.callerMaximum), c.limit) << c.maxImageSize << " " << c.callerMaximum;
  }
}

TEST_F(SettingsRecordTest, UriAndResponseBodyLimitsTreatZeroAndBelowAsTheirOwnDefault) {
  struct Case {
    int setting;
    std::size_t uriLimit;
    std::optional<std::uint64_t> bodyLimit;
  };
  const std::size_t none = std::numeric_limits<std::size_t>::max();
  for (const auto& c : std::vector<Case>{{100, 100, 100}, {1 << 20, 1 << 20, 1 << 20}, {0, none, std::nullopt},
                                         {-7, none, std::nullopt}}) {
    QORSettings settings;
    settings.web.maxUriLength = c.setting;
    settings.web.maxResponseBodySize = c.setting;
    EXPECT_EQ(uriLengthLimit(settings), c.uriLimit) << c.setting;
    EXPECT_EQ(responseBodyLimit(settings), c.bodyLimit) << c.setting;
  }
  QORSettings settings;
  settings.web.maxUriLength = 10;
  EXPECT_FALSE(checkUriLength(settings, "buffer://1").has_value());
  const auto refused = checkUriLength(settings, "buffer://12");
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->contains(ErrorId::UTILS_URI_PARSE_FAILED));
  EXPECT_EQ(refused->getMessage(), "[longer than 10 bytes] Failed to parse URI: buffer://12\n");
}

}  // namespace
}  // namespace qor::settings
