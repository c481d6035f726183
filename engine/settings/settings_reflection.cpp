// Reflection records of the settings. Every member is registered twice: as a
// plain member (read by copy) and as its by-reference twin "<name>#byRef"
// (a view into the record, used to reach and write nested groups in place).
// Members marked internal are readable and writable by key path but left out
// of the listing of all settings.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/meta_factory.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/meta_registration.h"
#include "engine/settings/settings_commands.h"
#include "engine/settings/settings_module.h"
#include "engine/utils/abort.h"

namespace qor::settings {

namespace {

using reflection::AttributeMap;
using reflection::MetaAny;

// Named values instead of a bare bool, so that a registration line shows what its last argument
// means.
enum class Flag : bool { None = false, Internal = true };

// Builds the attributes for one of the two entries of a member. "name" is the plain name in both:
// the twin registered as "clearColor#byRef" still reports "clearColor". What tells them apart is
// "isReference", which is true on the twin and absent, not false, on the plain entry.
AttributeMap memberAttributes(const std::string& name, Flag flag, bool isReference) {
  AttributeMap map;
  map.emplace("name", name);
  if (isReference) map.emplace("isReference", true);
  // Collects the names of the flags that were set. An internal member gets "internal" twice, as an
  // attribute of its own and as an element of this list; "isReference" is not listed.
  std::vector<std::string> keys;
  if (flag == Flag::Internal) {
    map.emplace("internal", true);
    keys.emplace_back("internal");
  }
  // Added even when the list is empty, so code that looks up "_propsList" finds it on every member
  // registered through this function.
  map.emplace("_propsList", MetaAny(std::move(keys)));
  return map;
}

// True when no type holds the identifier of the name yet. Another type
// holding it is a fault of the registrations and ends the process.
template <typename T>
bool nameIsFree(std::string_view name) {
  // Types are found by the hash of their name, so two different names with the same hash would
  // also meet here. That is why the check below compares the holding type with T and not the
  // texts.
  const auto id = ecs::hashName(name);
  const ecs::MetaTypeHandle holder = ecs::MetaContext::resolve(id);
  const ecs::MetaTypeHandle self = ecs::MetaContext::resolve<T>();
  // Three outcomes: no holder gives true and the caller may claim the name; T itself as holder, as
  // on a repeated registration, gives false and the name is left alone; a different type ends the
  // process before its entry could be mixed with this one.
  if (holder && holder != self) {
    utils::abortWithMessage("The reflection name \"{}\" of {} has the identifier {:#010x}, which {} already holds.",
                            name, self.name(), id, holder.name());
  }
  return !holder;
}

// Chained builder for the reflection entry of one struct: the constructor names the type, and each
// member() call adds two data entries and returns the builder. It is used as a temporary that ends
// with its statement, while the entries stay in the reflection context.
template <typename T>
class SettingsRecord {
 public:
  explicit SettingsRecord(std::string_view name) {
    // Only the naming is skipped when T already holds the name. The member() calls that follow run
    // again in any case.
    if (nameIsFree<T>(name)) factory_.type(ecs::hashName(name));
  }

  // The field is a template argument, so a wrong one does not compile, but `name` is free text
  // that nothing checks. It is one segment of a key path: "page/title/color" goes through "page"
  // of QORSettings, "title" of PageSettings and "color" of PageTitleSettings. Changing a text here
  // breaks that path for commands and for the matching row of serializedSettingKeys.
  template <auto Member>
  SettingsRecord& member(const std::string& name, Flag flag = Flag::None) {
    // custom() attaches to the entry added just before it, so it has to stay in the same chain as
    // its data call.
    factory_.template data<Member>(ecs::hashName(name)).custom(memberAttributes(name, flag, false));
    // The suffix gives the twin a hash of its own, so "grid" and "grid#byRef" exist side by side
    // in the same type. Without it both registrations would compete for one identifier.
    factory_.template dataRef<Member>(ecs::hashName(name + std::string(reflection::kByRefSuffix)))
        .custom(memberAttributes(name, flag, true));
    return *this;
  }

 private:
  ecs::MetaFactory<T> factory_;
};

template <typename E>
reflection::MetaEnum<E> settingsEnum(const std::string& name) {
  // The result is dropped on purpose: the call is made for its check, which ends the process when
  // another type holds the name. Whether the name is free or already belongs to E, the enumeration
  // is then built the same way.
  nameIsFree<E>(name);
  return reflection::MetaEnum<E>(name);
}

// Registers the root of all key paths: the texts here are the possible first segments. A group
// such as "grid" appears here only as a member; its own fields are added by one of the functions
// below. A new group therefore needs a line here and a record of its own, or paths into it lead
// nowhere.
void registerRecord() {
  // Five members carry the flag. For "features" and "debug" it marks the group member alone: the
  // fields inside FeatureFlags and DebugFlags are registered further down without it.
  constexpr Flag internal = Flag::Internal;
  SettingsRecord<QORSettings>("qor/core/QORSettings")
      .member<&QORSettings::features>("features", internal)
      .member<&QORSettings::debug>("debug", internal)
      .member<&QORSettings::basePath>("basePath")
      .member<&QORSettings::clearColor>("clearColor")
      .member<&QORSettings::handleFillColor>("handleFillColor")
      .member<&QORSettings::highlightColor>("highlightColor")
      .member<&QORSettings::pageHighlightColor>("pageHighlightColor")
      .member<&QORSettings::placeholderHighlightColor>("placeholderHighlightColor")
      .member<&QORSettings::snappingGuideColor>("snappingGuideColor")
      .member<&QORSettings::rotationSnappingGuideColor>("rotationSnappingGuideColor")
      .member<&QORSettings::cropOverlayColor>("cropOverlayColor")
      .member<&QORSettings::textVariableHighlightColor>("textVariableHighlightColor")
      .member<&QORSettings::borderOutlineColor>("borderOutlineColor")
      .member<&QORSettings::progressColor>("progressColor")
      .member<&QORSettings::errorStateColor>("errorStateColor")
      .member<&QORSettings::alwaysHighlightPlaceholders>("alwaysHighlightPlaceholders", internal)
      .member<&QORSettings::positionSnappingThreshold>("positionSnappingThreshold")
      .member<&QORSettings::rotationSnappingThreshold>("rotationSnappingThreshold")
      .member<&QORSettings::defaultEmojiFontFileUri>("defaultEmojiFontFileUri")
      .member<&QORSettings::defaultFontFileUri>("defaultFontFileUri")
      .member<&QORSettings::doubleClickToCropEnabled>("doubleClickToCropEnabled")
      .member<&QORSettings::showBuildVersion>("showBuildVersion")
      .member<&QORSettings::placeholderControls>("placeholderControls")
      .member<&QORSettings::blockAnimations>("blockAnimations")
      .member<&QORSettings::playback>("playback")
      .member<&QORSettings::grid>("grid")
      .member<&QORSettings::upload>("upload")
      .member<&QORSettings::archival>("archival")
      .member<&QORSettings::renderTextCursorAndSelectionInEngine>("renderTextCursorAndSelectionInEngine", internal)
      .member<&QORSettings::softwareKeyboardSuspended>("softwareKeyboardSuspended", internal)
      .member<&QORSettings::touch>("touch")
      .member<&QORSettings::mouse>("mouse")
      .member<&QORSettings::camera>("camera")
      .member<&QORSettings::controlGizmo>("controlGizmo")
      .member<&QORSettings::web>("web")
      .member<&QORSettings::page>("page")
      .member<&QORSettings::colorMaskingSettings>("colorMaskingSettings")
      .member<&QORSettings::doubleClickSelectionMode>("doubleClickSelectionMode")
      .member<&QORSettings::maxImageSize>("maxImageSize")
      .member<&QORSettings::imageDecoding>("imageDecoding")
      .member<&QORSettings::videoExport>("videoExport")
      .member<&QORSettings::maxPreviewResolution>("maxPreviewResolution")
      .member<&QORSettings::clampThumbnailTextureSizes>("clampThumbnailTextureSizes")
      .member<&QORSettings::useSystemFontFallback>("useSystemFontFallback")
      .member<&QORSettings::fallbackFontUri>("fallbackFontUri")
      .member<&QORSettings::forceSystemEmojis>("forceSystemEmojis")
      .member<&QORSettings::listIndentPerLevel>("listIndentPerLevel")
      .member<&QORSettings::thumbnails>("thumbnails")
      .member<&QORSettings::captions>("captions")
      .member<&QORSettings::text>("text")
      .member<&QORSettings::documents>("documents")
      .member<&QORSettings::shapes>("shapes")
      .member<&QORSettings::buffers>("buffers")
      .member<&QORSettings::audioExport>("audioExport")
      .member<&QORSettings::pdfExport>("pdfExport")
      .member<&QORSettings::audioDecoding>("audioDecoding")
      .member<&QORSettings::effects>("effects")
      .member<&QORSettings::settingsExcludedFromSerialization>("settingsExcludedFromSerialization");
}

void registerFeaturesAndDebug() {
  using F = FeatureFlags;
  // Being registered makes a flag reachable by key path but does not put it into documents.
  // "features/effectsEnabled" also has a row in serializedSettingKeys, while
  // fileSystemUsageEnabled, videoStreamingEnabled, enforceAudioBeforeVideoBlocks and
  // viewportCullingEnabled have none, so saving omits them and loading leaves them unchanged.
  SettingsRecord<F>("qor/core/FeatureFlags")
      .member<&F::effectsEnabled>("effectsEnabled")
      .member<&F::implicitUpdatesEnabled>("implicitUpdatesEnabled")
      .member<&F::templatingEnabled>("templatingEnabled")
      .member<&F::videosEnabled>("videosEnabled")
      .member<&F::videoCaptionsEnabled>("videoCaptionsEnabled")
      .member<&F::singlePageModeEnabled>("singlePageModeEnabled")
      .member<&F::fileSystemUsageEnabled>("fileSystemUsageEnabled")
      .member<&F::highQualityMipmaps>("highQualityMipmaps")
      .member<&F::pageCarouselEnabled>("pageCarouselEnabled")
      .member<&F::forceLowQualityVideoPreview>("forceLowQualityVideoPreview")
      .member<&F::matchThumbnailSourceToFill>("matchThumbnailSourceToFill")
      .member<&F::transformEditsRetainCoverMode>("transformEditsRetainCoverMode")
      .member<&F::p3WorkingColorSpace>("p3WorkingColorSpace")
      .member<&F::removeForegroundTracksOnSceneLoad>("removeForegroundTracksOnSceneLoad")
      .member<&F::videoTranscodingEnabled>("videoTranscodingEnabled")
      .member<&F::textEditModeTransformHandlesEnabled>("textEditModeTransformHandlesEnabled")
      .member<&F::videoStreamingEnabled>("videoStreamingEnabled")
      .member<&F::clampTextBlockWidthToPageDimensionsDuringEditing>("clampTextBlockWidthToPageDimensionsDuringEditing")
      .member<&F::enforceAudioBeforeVideoBlocks>("enforceAudioBeforeVideoBlocks")
      .member<&F::viewportCullingEnabled>("viewportCullingEnabled")
      .member<&F::enableAutomaticEnumerations>("enableAutomaticEnumerations")
      .member<&F::transparentClickThroughEnabled>("transparentClickThroughEnabled")
      .member<&F::fontLineGapEnabled>("fontLineGapEnabled");

  // No "debug" path has a row in serializedSettingKeys, so these switches keep their values across
  // a load.
  SettingsRecord<DebugFlags>("qor/core/DebugFlags")
      .member<&DebugFlags::useDebugMipmaps>("useDebugMipmaps")
      .member<&DebugFlags::showHandlesInteractionArea>("showHandlesInteractionArea")
      .member<&DebugFlags::enforceScopesInAPIs>("enforceScopesInAPIs");

  // Each enumerator is paired with its text by hand. An enumerator added to the C++ type has no
  // text here until it gets a line of its own.
  settingsEnum<PinchGestureAction>("qor/core/PinchGestureAction")
      .value<PinchGestureAction::None>("None")
      .value<PinchGestureAction::Zoom>("Zoom")
      .value<PinchGestureAction::Scale>("Scale")
      .value<PinchGestureAction::Auto>("Auto")
      .value<PinchGestureAction::Dynamic>("Dynamic");
  settingsEnum<RotateGestureAction>("qor/core/RotateGestureAction")
      .value<RotateGestureAction::None>("None")
      .value<RotateGestureAction::Rotate>("Rotate");
}

void registerInputAndCamera() {
  using T = PageTitleSettings;
  // Reached as "page/title/...", although the member "title" that leads here is registered later,
  // with PageSettings. The field fontFileUri is one of the four keys that isFontUriSetting lists,
  // so renaming it means changing that list and the document table as well.
  SettingsRecord<T>("qor/core/PageTitleSettings")
      .member<&T::show>("show")
      .member<&T::showPageTitleTemplate>("showPageTitleTemplate")
      .member<&T::appendPageName>("appendPageName")
      .member<&T::showOnSinglePage>("showOnSinglePage")
      .member<&T::separator>("separator")
      .member<&T::color>("color")
      .member<&T::fontFileUri>("fontFileUri")
      .member<&T::canEdit>("canEdit");

  // None of the touch, mouse, camera and controlGizmo paths is in the document table: they can be
  // changed by key path, but opening a scene leaves them as they were.
  SettingsRecord<TouchSettings>("qor/core/TouchSettings")
      .member<&TouchSettings::dragStartCanSelect>("dragStartCanSelect")
      .member<&TouchSettings::singlePointPanning>("singlePointPanning")
      .member<&TouchSettings::pinchAction>("pinchAction")
      .member<&TouchSettings::rotateAction>("rotateAction");
  SettingsRecord<MouseSettings>("qor/core/MouseSettings")
      .member<&MouseSettings::enableZoom>("enableZoom")
      .member<&MouseSettings::enableScroll>("enableScroll");
  // The safe-area insets have no key path: they are written by their own
  // setter, which checks them.
  SettingsRecord<CameraSettings>("qor/core/CameraSettings").member<&CameraSettings::clamping>("clamping");
  // Last step of "camera/clamping/overshootMode": "camera" is a member of QORSettings, "clamping"
  // of CameraSettings, and overshootMode is found here. Each level needs its own record for the
  // path to be walked.
  SettingsRecord<CameraClampingSettings>("qor/core/CameraClampingSettings")
      .member<&CameraClampingSettings::overshootMode>("overshootMode");
  settingsEnum<CameraClampingOvershootMode>("qor/core/CameraClampingOvershootMode")
      .value<CameraClampingOvershootMode::Center>("Center")
      .value<CameraClampingOvershootMode::Reverse>("Reverse");

  using G = ControlGizmoSettings;
  SettingsRecord<G>("qor/core/ControlGizmoSettings")
      .member<&G::showCropHandles>("showCropHandles")
      .member<&G::showMoveHandles>("showMoveHandles")
      .member<&G::dynamicMoveHandleVisibility>("dynamicMoveHandleVisibility")
      .member<&G::moveHandleVisibility>("moveHandleVisibility")
      .member<&G::showResizeHandles>("showResizeHandles")
      .member<&G::resizeHandlesVisibility>("resizeHandlesVisibility")
      .member<&G::showScaleHandles>("showScaleHandles")
      .member<&G::scaleHandlesVisibility>("scaleHandlesVisibility")
      .member<&G::showRotateHandles>("showRotateHandles")
      .member<&G::rotateHandlesVisibility>("rotateHandlesVisibility")
      .member<&G::showCropScaleHandles>("showCropScaleHandles")
      .member<&G::blockScaleDownLimit>("blockScaleDownLimit");
  // The texts are lower case here, unlike "Auto" of PinchGestureAction. They are separate from the
  // C++ names, so "auto" and "Auto" are different texts and belong to different enumerations.
  settingsEnum<HandleVisibility>("qor/core/HandleVisibility")
      .value<HandleVisibility::Auto>("auto")
      .value<HandleVisibility::Always>("always")
      .value<HandleVisibility::Never>("never");
}

void registerPageAndRemainingGroups() {
  using P = PageSettings;
  // A group of which documents carry only a part. "page/marqueeSelectOnBodyDrag" has a row since
  // version 8, whereas allowMoveInteraction and the other allow... members have none and are not
  // touched by a load.
  SettingsRecord<P>("qor/core/PageSettings")
      .member<&P::title>("title")
      .member<&P::marginFillColor>("marginFillColor")
      .member<&P::marginFrameColor>("marginFrameColor")
      .member<&P::innerBorderColor>("innerBorderColor")
      .member<&P::outerBorderColor>("outerBorderColor")
      .member<&P::dimOutOfPageAreas>("dimOutOfPageAreas")
      .member<&P::allowCropInteraction>("allowCropInteraction")
      .member<&P::allowResizeInteraction>("allowResizeInteraction")
      .member<&P::restrictResizeInteractionToFixedAspectRatio>("restrictResizeInteractionToFixedAspectRatio")
      .member<&P::allowRotateInteraction>("allowRotateInteraction")
      .member<&P::allowMoveInteraction>("allowMoveInteraction")
      .member<&P::marqueeSelectOnBodyDrag>("marqueeSelectOnBodyDrag")
      .member<&P::restrictPageSelectionToBorderAndTitle>("restrictPageSelectionToBorderAndTitle")
      .member<&P::moveChildrenWhenCroppingFill>("moveChildrenWhenCroppingFill")
      .member<&P::selectWhenNoBlocksSelected>("selectWhenNoBlocksSelected")
      .member<&P::highlightWhenCropping>("highlightWhenCropping")
      .member<&P::allowShapeChange>("allowShapeChange")
      .member<&P::highlightDropTarget>("highlightDropTarget")
      .member<&P::reparentBlocksToSceneWhenOutOfPage>("reparentBlocksToSceneWhenOutOfPage")
      .member<&P::flipDimensionsOn90DegreeCropRotation>("flipDimensionsOn90DegreeCropRotation");

  // The registered name differs from the C++ name, and the identifier is the hash of the
  // registered one, so the text cannot be aligned with the struct without changing the identifier.
  // There is no member "secondPass": documents still hold that key, and the document code handles
  // it as retired before it would look for it here.
  SettingsRecord<ColorMaskingSettings>("qor/core/DRAVIKColorMaskingSettings")
      .member<&ColorMaskingSettings::maskColor>("maskColor");
  SettingsRecord<PlaceholderControlsSettings>("qor/core/PlaceholderControlsSettings")
      .member<&PlaceholderControlsSettings::showButton>("showButton")
      .member<&PlaceholderControlsSettings::showOverlay>("showOverlay");
  // Even a group with a single field has its own record, because "blockAnimations/enabled" is
  // resolved in two steps and the second one needs this type.
  SettingsRecord<BlockAnimationSettings>("qor/core/BlockAnimationSettings")
      .member<&BlockAnimationSettings::enabled>("enabled");
  SettingsRecord<PlaybackSettings>("qor/core/PlaybackSettings").member<&PlaybackSettings::showAllBlocks>("showAllBlocks");
  // All five fields are document rows since version 7. A sixth one would need a row with a higher
  // version, because documents written earlier do not hold it and a row marked 7 would make them
  // fail to load.
  SettingsRecord<GridSettings>("qor/core/GridSettings")
      .member<&GridSettings::enabled>("enabled")
      .member<&GridSettings::color>("color")
      .member<&GridSettings::spacingX>("spacingX")
      .member<&GridSettings::spacingY>("spacingY")
      .member<&GridSettings::snapEnabled>("snapEnabled");
  SettingsRecord<UploadSettings>("qor/core/UploadSettings")
      .member<&UploadSettings::supportedMimeTypes>("supportedMimeTypes");
  // These fields can be written by key path like others, but isHostOnlySetting refuses everything
  // under "web/" when the value comes from a document, even if a row for it were added to the
  // table.
  SettingsRecord<WebSettings>("qor/core/WebSettings")
      .member<&WebSettings::fetchCredentials>("fetchCredentials")
      .member<&WebSettings::localFileDirectories>("localFileDirectories")
      .member<&WebSettings::maxUriLength>("maxUriLength")
      .member<&WebSettings::maxResponseBodySize>("maxResponseBodySize");
  // No "imageDecoding" path is in the document table, so a scene cannot change the limits through
  // its settings.
  SettingsRecord<ImageDecodingSettings>("qor/core/ImageDecodingSettings")
      .member<&ImageDecodingSettings::maxPixels>("maxPixels")
      .member<&ImageDecodingSettings::maxMemoryMiB>("maxMemoryMiB")
      .member<&ImageDecodingSettings::maxFrames>("maxFrames")
      .member<&ImageDecodingSettings::maxLottieItems>("maxLottieItems")
      .member<&ImageDecodingSettings::maxLottieDashes>("maxLottieDashes")
      .member<&ImageDecodingSettings::maxLottiePoints>("maxLottiePoints")
      .member<&ImageDecodingSettings::maxLottieOutlineLength>("maxLottieOutlineLength")
      .member<&ImageDecodingSettings::maxLottieLayers>("maxLottieLayers")
      .member<&ImageDecodingSettings::maxSvgElements>("maxSvgElements")
      .member<&ImageDecodingSettings::maxSvgTextLength>("maxSvgTextLength")
      .member<&ImageDecodingSettings::maxSvgTextRun>("maxSvgTextRun");
  SettingsRecord<VideoExportSettings>("qor/core/VideoExportSettings")
      .member<&VideoExportSettings::minFramerate>("minFramerate")
      .member<&VideoExportSettings::maxFramerate>("maxFramerate");
  // maxFrames exists in ImageDecodingSettings too. Members are registered inside their own type,
  // so "thumbnails/maxFrames" and "imageDecoding/maxFrames" do not collide; only type names have
  // to be unique, which is what nameIsFree checks.
  SettingsRecord<ThumbnailSettings>("qor/core/ThumbnailSettings")
      .member<&ThumbnailSettings::maxWaveformSamples>("maxWaveformSamples")
      .member<&ThumbnailSettings::maxSamplesPerChunk>("maxSamplesPerChunk")
      .member<&ThumbnailSettings::maxFrames>("maxFrames");
  SettingsRecord<CaptionSettings>("qor/core/CaptionSettings")
      .member<&CaptionSettings::maxCues>("maxCues")
      .member<&CaptionSettings::maxCaptions>("maxCaptions");
  settingsEnum<DoubleClickSelectionMode>("qor/core/DoubleClickSelectionMode")
      .value<DoubleClickSelectionMode::Direct>("Direct")
      .value<DoubleClickSelectionMode::Hierarchical>("Hierarchical");
}

// The groups of limits on what the host and documents hand in.
void registerLimitGroups() {
  // The attributes attached to a member hold its name and flags but no range, so nothing in this
  // registration says which values a limit accepts.
  SettingsRecord<TextLimitSettings>("qor/core/TextLimitSettings")
      .member<&TextLimitSettings::maxLength>("maxLength")
      .member<&TextLimitSettings::maxTemplateLength>("maxTemplateLength")
      .member<&TextLimitSettings::maxNameLength>("maxNameLength");
  SettingsRecord<ShapeLimitSettings>("qor/core/ShapeLimitSettings")
      .member<&ShapeLimitSettings::maxPathLength>("maxPathLength");
  SettingsRecord<DocumentLimitSettings>("qor/core/DocumentLimitSettings")
      .member<&DocumentLimitSettings::maxNestingDepth>("maxNestingDepth")
      .member<&DocumentLimitSettings::maxValues>("maxValues")
      .member<&DocumentLimitSettings::maxBlocks>("maxBlocks")
      .member<&DocumentLimitSettings::maxHierarchyDepth>("maxHierarchyDepth")
      .member<&DocumentLimitSettings::maxTokenLength>("maxTokenLength")
      .member<&DocumentLimitSettings::maxWhiteSpace>("maxWhiteSpace")
      .member<&DocumentLimitSettings::maxDecompressedSize>("maxDecompressedSize")
      .member<&DocumentLimitSettings::maxCompressionRatio>("maxCompressionRatio")
      .member<&DocumentLimitSettings::maxListLength>("maxListLength");
  SettingsRecord<BufferSettings>("qor/core/BufferSettings")
      .member<&BufferSettings::maxSize>("maxSize")
      .member<&BufferSettings::readyBlocks>("readyBlocks");
  SettingsRecord<AudioExportSettings>("qor/core/AudioExportSettings")
      .member<&AudioExportSettings::maxOutputMiB>("maxOutputMiB");
  SettingsRecord<PdfExportSettings>("qor/core/PdfExportSettings")
      .member<&PdfExportSettings::maxUnderlayerPixels>("maxUnderlayerPixels");
  SettingsRecord<AudioDecodingSettings>("qor/core/AudioDecodingSettings")
      .member<&AudioDecodingSettings::maxChannels>("maxChannels");
  SettingsRecord<EffectSettings>("qor/core/EffectSettings")
      .member<&EffectSettings::maxMemoryMiB>("maxMemoryMiB")
      .member<&EffectSettings::maxPerBlock>("maxPerBlock");
  // Mixed group: bundleOnlyUsedFontVariants travels in documents since version 11, while the size,
  // ratio, count and name length limits have no row and keep their values when a scene is loaded.
  SettingsRecord<ArchivalSettings>("qor/core/ArchivalSettings")
      .member<&ArchivalSettings::bundleOnlyUsedFontVariants>("bundleOnlyUsedFontVariants")
      .member<&ArchivalSettings::maxEntrySize>("maxEntrySize")
      .member<&ArchivalSettings::maxTotalSize>("maxTotalSize")
      .member<&ArchivalSettings::maxCompressionRatio>("maxCompressionRatio")
      .member<&ArchivalSettings::maxEntryCount>("maxEntryCount")
      .member<&ArchivalSettings::maxEntryNameLength>("maxEntryNameLength");
}

// The declared type of the value argument of "qor/settings/set" (registered
// with a plural "Settings" in its name).
void registerSetSettingArgument() {
  constexpr std::string_view name = "qor/settings/SetSettingsArgument";
  // Uses the factory directly, since SettingsRecord can only add data members and this type has
  // none: it needs a base and a function.
  ecs::MetaFactory<SetSettingArgument> factory;
  if (nameIsFree<SetSettingArgument>(name)) factory.type(ecs::hashName(name));
  AttributeMap attributes;
  // Wrapped in std::string so that the attribute holds a string, as the names from
  // memberAttributes do; a bare literal would be passed as a character array.
  attributes.emplace("name", std::string("determineType"));
  // The base links the type to IDependentTypeArgument, and determineType is stored under the hash
  // of its name, so it can be found through reflection without knowing SetSettingArgument. The
  // attributes are moved into the function's entry, the last one added in the chain.
  factory.base<commands::IDependentTypeArgument>()
      .func<&SetSettingArgument::determineType>(ecs::hashName("determineType"))
      .custom(std::move(attributes));
}

}  // namespace

// Nothing is discovered on its own: a type whose registration is not called from here stays
// unknown to reflection. The groups may be registered after the record that refers to them, as
// long as all calls are done before the first key path is looked up. There is no lock in here;
// SettingsModule::initialize guards the call with std::call_once.
void registerSettingsReflection() {
  registerRecord();
  registerFeaturesAndDebug();
  registerInputAndCamera();
  registerPageAndRemainingGroups();
  registerLimitGroups();
  registerSetSettingArgument();
}

}  // namespace qor::settings
