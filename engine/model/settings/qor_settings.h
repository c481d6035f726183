// The engine settings: one plain record of nested groups, kept as the
// component of a single settings entity in the engine-global registry.
// Every registered member is reachable by a "/"-separated key path
// ("page/title/separator"); `role`, `globalScopes` and
// `camera.safeAreaInsets` have no key path and are written by their own
// operations. Members are declared in memory order; the order in which they
// are registered for reflection differs (settings_reflection.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/ecs/storage.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::settings {

// Engine-wide on/off switches ("features/<name>").
struct FeatureFlags {
  bool effectsEnabled = false;
  bool implicitUpdatesEnabled = true;
  bool templatingEnabled = false;
  bool videosEnabled = false;
  bool videoCaptionsEnabled = true;
  bool singlePageModeEnabled = false;
  bool highQualityMipmaps = false;
  bool pageCarouselEnabled = false;
  bool forceLowQualityVideoPreview = false;
  bool matchThumbnailSourceToFill = false;
  bool transformEditsRetainCoverMode = false;
  bool p3WorkingColorSpace = false;
  bool removeForegroundTracksOnSceneLoad = false;
  bool videoTranscodingEnabled = false;
  bool textEditModeTransformHandlesEnabled = false;
  bool fileSystemUsageEnabled = false;
  bool clampTextBlockWidthToPageDimensionsDuringEditing = false;
  bool videoStreamingEnabled = true;
  bool enforceAudioBeforeVideoBlocks = false;
  bool viewportCullingEnabled = true;
  bool enableAutomaticEnumerations = true;
  bool transparentClickThroughEnabled = true;
  bool fontLineGapEnabled = true;

  bool operator==(const FeatureFlags&) const = default;
};

// Developer switches ("debug/<name>").
struct DebugFlags {
  bool useDebugMipmaps = false;
  bool showHandlesInteractionArea = false;
  bool enforceScopesInAPIs = false;
  // Draws the safe-area overlay in interactive frames; it has no key path.
  bool showSafeArea = false;

  bool operator==(const DebugFlags&) const = default;
};

// What a two-finger pinch does.
enum class PinchGestureAction : std::uint8_t { None = 0, Zoom = 1, Scale = 2, Auto = 3, Dynamic = 4 };

// What a two-finger rotation does.
enum class RotateGestureAction : std::uint8_t { None = 0, Rotate = 1 };

// The page titles drawn on the canvas ("page/title/<name>").
struct PageTitleSettings {
  bool show = true;
  bool showOnSinglePage = true;
  bool showPageTitleTemplate = true;
  bool appendPageName = true;
  std::string separator = "-";
  types::Color color = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  std::string fontFileUri = "bundle://velmar.dravik/fonts/velmar_font_inter_semibold.otf";
  bool canEdit = false;

  bool operator==(const PageTitleSettings&) const = default;
};

struct TouchSettings {
  bool dragStartCanSelect = true;
  bool singlePointPanning = true;
  PinchGestureAction pinchAction = PinchGestureAction::Scale;
  RotateGestureAction rotateAction = RotateGestureAction::Rotate;

  bool operator==(const TouchSettings&) const = default;
};

struct MouseSettings {
  bool enableZoom = true;
  bool enableScroll = true;

  bool operator==(const MouseSettings&) const = default;
};

// How camera clamping treats an axis on which the clamping area is smaller
// than the view: Center pins the camera on the area's centre, Reverse lets
// the area move anywhere inside the view.
enum class CameraClampingOvershootMode : std::uint32_t { Center = 0, Reverse = 1 };

struct CameraClampingSettings {
  CameraClampingOvershootMode overshootMode = CameraClampingOvershootMode::Reverse;

  bool operator==(const CameraClampingSettings&) const = default;
};

struct CameraSettings {
  CameraClampingSettings clamping;
  // Distances from the viewport edges; no key path reaches them.
  types::OuterMargin2D safeAreaInsets;

  bool operator==(const CameraSettings&) const = default;
};

// Visibility policy of a kind of editing handle; reflected as "auto",
// "always" and "never".
enum class HandleVisibility : std::uint32_t { Auto = 0, Always = 1, Never = 2 };

struct ControlGizmoSettings {
  bool showCropHandles = true;
  bool showCropScaleHandles = true;
  bool showMoveHandles = true;
  bool dynamicMoveHandleVisibility = true;
  HandleVisibility moveHandleVisibility = HandleVisibility::Auto;
  bool showResizeHandles = true;
  HandleVisibility resizeHandlesVisibility = HandleVisibility::Auto;
  bool showScaleHandles = true;
  HandleVisibility scaleHandlesVisibility = HandleVisibility::Auto;
  bool showRotateHandles = true;
  HandleVisibility rotateHandlesVisibility = HandleVisibility::Auto;
  float blockScaleDownLimit = 8.0f;

  bool operator==(const ControlGizmoSettings&) const = default;
};

struct PageSettings {
  PageTitleSettings title;
  types::Color marginFillColor = types::makeSRGBColor(0.79f, 0.12f, 0.4f, 0.1f);
  types::Color marginFrameColor = types::makeSRGBColor(0.79f, 0.12f, 0.4f, 0.15f);
  types::Color innerBorderColor = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 0.0f);
  types::Color outerBorderColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 0.0f);
  bool dimOutOfPageAreas = true;
  bool allowCropInteraction = true;
  bool allowResizeInteraction = false;
  bool restrictResizeInteractionToFixedAspectRatio = false;
  bool allowRotateInteraction = false;
  bool allowMoveInteraction = false;
  bool marqueeSelectOnBodyDrag = false;
  bool restrictPageSelectionToBorderAndTitle = false;
  bool moveChildrenWhenCroppingFill = false;
  bool selectWhenNoBlocksSelected = false;
  bool highlightWhenCropping = false;
  bool allowShapeChange = false;
  bool highlightDropTarget = false;
  bool reparentBlocksToSceneWhenOutOfPage = false;
  bool flipDimensionsOn90DegreeCropRotation = false;

  bool operator==(const PageSettings&) const = default;
};

struct ColorMaskingSettings {
  types::Color maskColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);

  bool operator==(const ColorMaskingSettings&) const = default;
};

struct PlaceholderControlsSettings {
  bool showOverlay = true;
  bool showButton = true;

  bool operator==(const PlaceholderControlsSettings&) const = default;
};

struct BlockAnimationSettings {
  bool enabled = true;

  bool operator==(const BlockAnimationSettings&) const = default;
};

struct PlaybackSettings {
  bool showAllBlocks = false;

  bool operator==(const PlaybackSettings&) const = default;
};

struct GridSettings {
  bool enabled = false;
  types::Color color = types::makeSRGBColor(132.0f / 255.0f, 132.0f / 255.0f, 132.0f / 255.0f, 0.3f);
  float spacingX = 10.0f;
  float spacingY = 10.0f;
  bool snapEnabled = false;

  bool operator==(const GridSettings&) const = default;
};

struct UploadSettings {
  // Held for the host; the engine gives it no meaning.
  std::string supportedMimeTypes;

  bool operator==(const UploadSettings&) const = default;
};

struct WebSettings {
  // The credentials mode of HTTP(S) resource requests.
  std::string fetchCredentials = "same-origin";
  // Local folders, separated by ";", from which resources may be read
  // besides the "basePath" folder.
  std::string localFileDirectories;
  // The longest URI text taken, in bytes: longer ones fail with the URI
  // error before they are copied or parsed. 0 or less sets no limit
  // (uriLengthLimit in settings_access.h).
  int maxUriLength = 1 << 20;
  // The largest HTTP(S) response body a fetch keeps, in bytes: a larger
  // declared length fails before the body arrives, a larger body while it
  // arrives. 0 or less leaves the fetch service's own cap of 1 GiB
  // (responseBodyLimit in settings_access.h).
  int maxResponseBodySize = 1 << 30;

  bool operator==(const WebSettings&) const = default;
};

struct ArchivalSettings {
  bool bundleOnlyUsedFontVariants = false;
  // What an archive loaded from outside may hold (0 or less: no limit):
  // bytes of one entry, bytes of all entries, how many times an entry of
  // more than 1 MiB may grow when inflated, the number of entries, and the
  // bytes of one entry's name (the engine's own names take a few dozen).
  int maxEntrySize = 1 << 30;
  int maxTotalSize = 1 << 30;
  int maxCompressionRatio = 250;
  int maxEntryCount = 10000;
  int maxEntryNameLength = 4096;

  bool operator==(const ArchivalSettings&) const = default;
};

// The decode budget of one raster image ("imageDecoding/<name>"), judged
// from the image's header before any pixel is decoded: an image whose
// decoding needs more is refused as undecodable. The defaults are those of
// the decoder (gfx::DecodeLimits); 0 or less sets no limit. Scene documents
// never carry these.
struct ImageDecodingSettings {
  // The pixels a decode produces and works through.
  int maxPixels = 32 << 20;
  // The memory a decode takes at its peak (the pixels and the decoder's
  // whole-image buffers), in MiB.
  int maxMemoryMiB = 256;
  // The frames of an animated image (GIF, animated PNG, Lottie): a file
  // with more is refused before its frames are kept or drawn.
  int maxFrames = 10000;
  // The drawing items of a Lottie animation (shapes, repeater copies, the
  // layers of every use of a precomposition), the dashes its dash patterns
  // may cut its outlines into and the points of the outlines a frame builds
  // (once for the outline and once for every fill and stroke that paints
  // it, times the copies that repeaters and precompositions make), and the
  // length in pixels of the outlines a frame rasterises: an animation with
  // more is refused before the animation library sees it.
  int maxLottieItems = 100000;
  int maxLottieDashes = 1000000;
  int maxLottiePoints = 1000000;
  int maxLottieOutlineLength = 100000000;
  // The layers a Lottie animation defines (those of its precompositions
  // included), counted from its text before anything of it is built.
  int maxLottieLayers = 10000;
  // The elements of an SVG document (those of the SVG images it embeds
  // included), counted from its text before it is parsed and again once
  // its entities are expanded; the characters of text it draws, every
  // <use> instance counted again; and the characters of one run of text
  // (a text element's line, which runs on through its child elements up to
  // one placed anew by its own x or y), whose layout costs the renderer time
  // that grows with the square of their number.
  int maxSvgElements = 100000;
  int maxSvgTextLength = 10000;
  int maxSvgTextRun = 500;

  bool operator==(const ImageDecodingSettings&) const = default;
};

// The frame rates a video export takes ("videoExport/<name>"), in frames
// per second, checked before the export starts. Whatever they say, a rate
// must give every frame at least one tick of the file's 90 kHz clock and
// one sample of its 48 kHz sound, and at most 2^32 ticks; 0 or less leaves
// only those bounds. Scene documents never carry these.
struct VideoExportSettings {
  float minFramerate = 1.0f;
  float maxFramerate = 240.0f;

  bool operator==(const VideoExportSettings&) const = default;
};

// What one waveform or thumbnail request may ask for ("thumbnails/<name>"),
// checked before any work starts; 0 or less sets no limit.
struct ThumbnailSettings {
  // Waveform samples per channel of one audio thumbnail sequence.
  int maxWaveformSamples = 4 << 20;
  // Waveform samples per channel of one chunk of such a sequence.
  int maxSamplesPerChunk = 1 << 20;
  // Frames of a video thumbnail sequence, and cells of a thumbnail atlas.
  int maxFrames = 10000;

  bool operator==(const ThumbnailSettings&) const = default;
};

// What caption imports may make ("captions/<name>"), checked before any
// block is made; 0 or less sets no limit.
struct CaptionSettings {
  // The cues of one import.
  int maxCues = 10000;
  // The caption blocks of the scene once an import has made its own: a
  // caption takes about 17 KB in memory and 16.7 KB of a saved scene
  // string, so that 20,000 save to about 333 million characters, within
  // the longest string JavaScript holds.
  int maxCaptions = 20000;

  bool operator==(const CaptionSettings&) const = default;
};

// The longest text of a block, in UTF-8 bytes ("text/maxLength"), as set,
// loaded, typed or shown with its variables; 0 or less sets no limit. The
// other strings of a block keep to the limit of their kind, as set and as
// loaded (string_budgets.h): a page's title template to maxTemplateLength
// and a name, identifier or reference (a block's name and kind, a typeface,
// a page format, an external reference) to maxNameLength, in UTF-8 bytes.
struct TextLimitSettings {
  int maxLength = 1 << 20;
  int maxTemplateLength = 1 << 16;
  int maxNameLength = 1 << 16;

  bool operator==(const TextLimitSettings&) const = default;
};

// What a document from outside may hold ("documents/<name>"), checked as
// its JSON text is read: scene documents (also an archive's), block sets
// and asset source definitions. 0 or less sets no limit; scene documents
// never carry these.
struct DocumentLimitSettings {
  // The levels its arrays and objects may nest (types/json_limits.h).
  // Documents the engine writes nest under a dozen; this stops a text of
  // nothing but "[" before each level it opens costs memory.
  int maxNestingDepth = 1024;
  // The values its text may hold (types/json_limits.h), and as many more
  // in proportion where maxBlocks is above its default
  // (settings::documentValuesLimit): the engine writes 40 to 318 per block,
  // so that a document of maxBlocks blocks of any kind keeps under this;
  // it stops a few kilobytes of compressed text that hold hundreds of
  // millions of values before they take gigabytes.
  int maxValues = 1 << 25;
  // The blocks (design blocks and the fills, shapes, effects and others
  // they use, one per element of the document) a scene or block set
  // document may make, refused before any is made. 0 or less (no limit)
  // lifts with it the budgets that grow with it (maxValues,
  // maxDecompressedSize and the archive's entry and total sizes).
  int maxBlocks = 100000;
  // The most ancestors a block may have (a page of a scene has one or
  // two), in a document and in the tree the block methods build, so that
  // what they build loads again.
  int maxHierarchyDepth = 4096;
  // The bytes of one token of its text (a string as written between its
  // quotes, a number, a word) and of one run of its white space, checked as
  // the text is read or comes out of its compression: the longest texts
  // and URIs a document holds take a few megabytes written, and the engine
  // writes no white space; they stop a few kilobytes of compressed text
  // that hold a gigabyte of one string or of spaces. The strings the engine
  // takes keep to it as written too (string_budgets.h), and a save whose
  // document would exceed it is refused, so a saved document loads again.
  int maxTokenLength = 16 << 20;
  int maxWhiteSpace = 64 << 10;
  // The bytes a compressed document may hold once decompressed, and how
  // many times its compressed size it may grow to beyond its first MiB,
  // checked as its text comes out (types/decompression_limits.h): the
  // engine's compressed documents grow a hundred times or so; they stop a
  // few kilobytes that hold a gibibyte of text within the budgets above.
  int maxDecompressedSize = 1 << 30;
  int maxCompressionRatio = 1000;
  // The entries of one list a document keeps (settings/list_length_limit.h):
  // a block's gradient colour stops, dash pattern, source set and metadata,
  // a typeface's fonts, the scene's variables and spot colours; held by
  // their setters, loads and saves alike.
  int maxListLength = 10000;

  bool operator==(const DocumentLimitSettings&) const = default;
};

// The longest SVG path data of a vector path shape or a cut-out
// ("shapes/maxPathLength", in bytes), as set and as loaded; 0 or less sets
// no limit.
struct ShapeLimitSettings {
  int maxPathLength = 1 << 22;

  bool operator==(const ShapeLimitSettings&) const = default;
};

// The largest byte buffer the host may make ("buffers/maxSize", in bytes);
// 0 or less leaves only the 32-bit length limit. How many blocks of memory
// of the size of the last upload that grew a buffer the engine keeps
// written through beyond those in use ("buffers/readyBlocks"), so that the
// first uploads of a burst do not wait for fresh memory; 0 or less keeps
// none ahead of demand.
struct BufferSettings {
  int maxSize = 1 << 30;
  int readyBlocks = 0;

  bool operator==(const BufferSettings&) const = default;
};

// What a sound file the engine plays and mixes may hold
// ("audioDecoding/<name>"), checked when its decoder opens, before any
// sample is read; 0 or less sets no limit. Scene documents never carry
// these.
struct AudioDecodingSettings {
  // The channels of a WAV file. The mixer plays the first channels up to
  // the output's (stereo) and drops the rest; 64 keeps surround and
  // multitrack recordings, and refuses headers that claim up to 65,535.
  int maxChannels = 64;

  bool operator==(const AudioDecodingSettings&) const = default;
};

// The largest sound an audio export mixes ("audioExport/maxOutputMiB"): the
// 32-bit float stereo samples of its duration, which is the size of the WAV
// file (an M4A file is encoded from the same samples); 0 or less sets no
// limit of its own.
struct AudioExportSettings {
  int maxOutputMiB = 2048;

  bool operator==(const AudioExportSettings&) const = default;
};

// What a PDF export may take ("pdfExport/<name>"), checked before the
// export starts; 0 or less sets no limit. Scene documents never carry these.
struct PdfExportSettings {
  // The render pixels of a page's underlayer tracing: the page's area in
  // scene pixels times underlayerRenderRatio squared (the raster the
  // tracing draws in holds four bytes of each, its grids two more).
  int maxUnderlayerPixels = 1 << 26;

  bool operator==(const PdfExportSettings&) const = default;
};

// What the effects of a block may take ("effects/<name>"), checked before
// the work; 0 or less sets no limit. Scene documents never carry these.
struct EffectSettings {
  // The memory one fill's effects and blur may hold at once while it is
  // drawn, in MiB (its raster, the pictures its effects make and the rows
  // its blur keeps): an export whose fill would need more fails before it
  // takes any of it; a frame draws the fill without its effects.
  int maxMemoryMiB = 4096;
  // The effects of one block's stack.
  int maxPerBlock = 100;

  bool operator==(const EffectSettings&) const = default;
};

// How a click on a block inside groups picks the block to select.
enum class DoubleClickSelectionMode : std::uint32_t { Direct = 0, Hierarchical = 1 };

// Hash of the key set below, usable with string views (no copy for lookups).
struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

using SettingKeySet = std::unordered_set<std::string, TransparentStringHash, std::equal_to<void>>;

// Its special members are compiled once, in qor_settings.cpp: the record
// has dozens of members, and a copy of their construction, copying and
// destruction in every unit that makes, copies or drops a record was a large
// share of those units' code.
struct QORSettings {
  QORSettings();
  QORSettings(const QORSettings& other);
  QORSettings(QORSettings&& other) noexcept;
  QORSettings& operator=(const QORSettings& other);
  QORSettings& operator=(QORSettings&& other) noexcept;
  ~QORSettings();

  FeatureFlags features;
  DebugFlags debug;
  std::string basePath;
  types::Color clearColor = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 0.0f);
  types::Color handleFillColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  types::Color highlightColor = types::makeSRGBColor(0.2f, 0.33333334f, 1.0f, 1.0f);
  types::Color pageHighlightColor = types::makeSRGBColor(0.5f, 0.5f, 0.5f, 0.2f);
  types::Color placeholderHighlightColor = types::makeSRGBColor(0.77f, 0.06f, 0.95f, 1.0f);
  types::Color snappingGuideColor = types::makeSRGBColor(1.0f, 0.004f, 0.361f, 1.0f);
  types::Color rotationSnappingGuideColor = types::makeSRGBColor(1.0f, 0.004f, 0.361f, 1.0f);
  types::Color cropOverlayColor = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 0.39f);
  // The crop grid lines; no key path reaches it.
  types::Color cropGridLineColor = types::makeSRGBColor(0.75f, 0.75f, 0.75f, 0.75f);
  types::Color textVariableHighlightColor = types::makeSRGBColor(0.7f, 0.0f, 0.7f, 1.0f);
  types::Color borderOutlineColor = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  types::Color progressColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 0.7f);
  types::Color errorStateColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 0.7f);
  bool alwaysHighlightPlaceholders = false;
  float positionSnappingThreshold = 4.0f;
  float rotationSnappingThreshold = 0.15f;
  bool doubleClickToCropEnabled = true;
  bool renderTextCursorAndSelectionInEngine = true;
  bool softwareKeyboardSuspended = false;
  TouchSettings touch;
  MouseSettings mouse;
  CameraSettings camera;
  ControlGizmoSettings controlGizmo;
  // Written only by the role service.
  core::EditorRole role = core::EditorRole::Creator;
  // Written by the role service and the global scope setter.
  types::GlobalScopes globalScopes;
  WebSettings web;
  PageSettings page;
  ColorMaskingSettings colorMaskingSettings;
  std::string defaultFontFileUri = "bundle://velmar.dravik/fonts/velmar_font_inter_semibold.otf";
  std::string defaultEmojiFontFileUri;
  DoubleClickSelectionMode doubleClickSelectionMode = DoubleClickSelectionMode::Hierarchical;
  // The longest side of a decoded image; 0 or less means no limit
  // (imageSizeLimit in settings_access.h).
  int maxImageSize = 4096;
  ImageDecodingSettings imageDecoding;
  VideoExportSettings videoExport;
  // 0 or less means no limit.
  int maxPreviewResolution = -1;
  bool clampThumbnailTextureSizes = true;
  bool showBuildVersion = false;
  PlaceholderControlsSettings placeholderControls;
  BlockAnimationSettings blockAnimations;
  PlaybackSettings playback;
  GridSettings grid;
  UploadSettings upload;
  ArchivalSettings archival;
  float listIndentPerLevel = 0.75f;
  ThumbnailSettings thumbnails;
  CaptionSettings captions;
  TextLimitSettings text;
  DocumentLimitSettings documents;
  ShapeLimitSettings shapes;
  BufferSettings buffers;
  AudioExportSettings audioExport;
  PdfExportSettings pdfExport;
  AudioDecodingSettings audioDecoding;
  EffectSettings effects;
  bool useSystemFontFallback = true;
  std::string fallbackFontUri;
  bool forceSystemEmojis = true;
  // Key paths written into scene documents with their default values and
  // never applied from a document.
  SettingKeySet settingsExcludedFromSerialization;

  bool operator==(const QORSettings& other) const;
};

// The reference of default values, built before the engine starts and never
// changed. Defined in settings_access.cpp.
extern const QORSettings defaultSettings;

// Announces that the settings record changed (no fields).
struct SettingsChangedEvent {};

// Announces the new editing role.
struct RoleChangedEvent {
  core::EditorRole role = core::EditorRole::Creator;
};

}  // namespace qor::settings

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::settings::QORSettings>;
