// The settings that travel inside scene documents: a fixed, versioned table
// of key paths, written as the flat object "settings" ({"version": 14,
// "<key path>": value, ...}) and read back from documents of any version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/result/result.h"
#include "engine/utils/archive_fwd.h"

namespace qor::ecs {
class Registry;
}

namespace qor::settings {

struct QORSettings;

struct SerializedSettingKey {
  // The settings format version that added the key; documents of older
  // versions do not carry it.
  std::int16_t sinceVersion;
  std::string_view keyPath;
};

// The version every document is written with.
inline constexpr std::int16_t kSettingsFormatVersion = 14;

inline constexpr std::array<SerializedSettingKey, 60> serializedSettingKeys{{
    {1, "forceSystemEmojis"},
    {1, "clearColor"},
    {1, "defaultFontFileUri"},
    {1, "defaultEmojiFontFileUri"},
    {1, "fallbackFontUri"},
    {1, "useSystemFontFallback"},
    {1, "features/effectsEnabled"},
    {1, "features/implicitUpdatesEnabled"},
    {1, "features/templatingEnabled"},
    {1, "features/videosEnabled"},
    {1, "features/videoCaptionsEnabled"},
    {1, "features/singlePageModeEnabled"},
    {1, "features/highQualityMipmaps"},
    {1, "features/pageCarouselEnabled"},
    {1, "features/forceLowQualityVideoPreview"},
    {1, "features/matchThumbnailSourceToFill"},
    {1, "features/transformEditsRetainCoverMode"},
    {1, "features/p3WorkingColorSpace"},
    {1, "features/removeForegroundTracksOnSceneLoad"},
    {1, "features/videoTranscodingEnabled"},
    {1, "page/title/show"},
    {1, "page/title/showOnSinglePage"},
    {1, "page/title/showPageTitleTemplate"},
    {1, "page/title/appendPageName"},
    {1, "page/title/separator"},
    {1, "page/title/color"},
    {1, "page/title/fontFileUri"},
    {1, "page/marginFillColor"},
    {1, "page/marginFrameColor"},
    {1, "page/innerBorderColor"},
    {1, "page/outerBorderColor"},
    {1, "page/dimOutOfPageAreas"},
    {1, "page/moveChildrenWhenCroppingFill"},
    {1, "colorMaskingSettings/maskColor"},
    {1, "colorMaskingSettings/secondPass"},
    {1, "blockAnimations/enabled"},
    {1, "upload/supportedMimeTypes"},
    {1, "maxImageSize"},
    {2, "pageHighlightColor"},
    {3, "features/textEditModeTransformHandlesEnabled"},
    {4, "features/clampTextBlockWidthToPageDimensionsDuringEditing"},
    {4, "basePath"},
    {5, "page/highlightDropTarget"},
    {5, "page/reparentBlocksToSceneWhenOutOfPage"},
    {5, "listIndentPerLevel"},
    {5, "page/title/canEdit"},
    {6, "maxPreviewResolution"},
    {6, "features/enableAutomaticEnumerations"},
    {7, "grid/enabled"},
    {7, "grid/color"},
    {7, "grid/spacingX"},
    {7, "grid/spacingY"},
    {7, "grid/snapEnabled"},
    {8, "page/marqueeSelectOnBodyDrag"},
    {9, "page/flipDimensionsOn90DegreeCropRotation"},
    {10, "page/restrictPageSelectionToBorderAndTitle"},
    {11, "archival/bundleOnlyUsedFontVariants"},
    {12, "features/transparentClickThroughEnabled"},
    {13, "features/fontLineGapEnabled"},
    {14, "playback/showAllBlocks"},
}};

// Keys that decide where the engine loads from and so stay the host's: a
// document never sets "basePath" or anything of the "web" group.
bool isHostOnlySetting(std::string_view keyPath);

// Keys every document carries that no setting holds any more: written with
// a fixed value ("colorMaskingSettings/secondPass" as false: the masking
// pass of an export is named by its drawing request), read as that value's
// kind and let go.
bool isRetiredSetting(std::string_view keyPath);

// The refusal of a text for a setting that documents carry and could not
// keep: one holding U+0000, where a document's texts end as they load
// ("BLOCK.PROPERTY_TEXT_HOLDS_NUL" naming the key), then one beyond the
// budget that its reader holds it to: a font's URI "web/maxUriLength", any
// other text "text/maxLength"; then one longer as written than the longest
// token a load takes (checkWrittenLength).
std::optional<Error> checkDocumentSettingText(const QORSettings& settings, std::string_view keyPath,
                                              std::string_view text);

// Keys holding the URI of a font file.
bool isFontUriSetting(std::string_view keyPath);

// Whether a font URI taken from a document stays inside what the engine
// ships or holds: empty, a "bundle://" or "buffer://" URI, or a relative
// path that does not climb out of the base ("..") and does not start with
// "/", also after "{{scene_root}}/" (the document's own location, which a
// scene archive's fonts are named by). Anything else (another scheme, an authority, text that does not parse)
// points outside.
bool isContainedFontUri(std::string_view uri);

// Writes "version" and the 60 keys, in table order, into the archive's
// current object. A key listed in the record's exclusion set is written with
// its default value. A non-finite number fails with "EDITOR.VALUE_NOT_FINITE"
// before anything is written; other failures are reported as error results.
Result<void> save(cereal::JSONOutputArchive& archive, const QORSettings& settings);

// Reads "version" and every row that version carries from the archive's
// current object and applies them to the record, all or nothing: on any
// failure (a missing key, a member of the wrong JSON kind, an int outside 32
// signed bits, a version outside 16 signed bits, a float that does not fit)
// the record is left as it was. Rows newer than the document keep their
// values. Excluded keys, host-only keys and font URIs that point outside are
// read (they must be well-formed) but not applied.
Result<void> load(cereal::JSONInputArchive& archive, QORSettings& settings);

// load() into the settings record of `registry` (created when missing),
// then, only when the load succeeded, one update signal of the settings
// component.
Result<void> loadIntoRegistry(cereal::JSONInputArchive& archive, ecs::Registry& registry);

}  // namespace qor::settings
