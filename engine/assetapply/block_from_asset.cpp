/*
 * Turns a found asset into one new block, under a parent or free-standing. createFromAsset settles
 * the types, derives a start size from the meta values, creates the blocks, writes media into fill
 * and shape, then places and finishes the block. createBlocks may change the Placement and
 * InitialSize it is given, and the later steps read them, so it has to run first. Errors come from
 * choosing types and creating blocks; from placement on, results of the operations are dropped and
 * the block stays.
 */
#include "engine/assetapply/block_from_asset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/assetapply/application_undo_step.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/operations/block_bounds.h"
#include "engine/operations/block_fill.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/operations/block_lookup.h"
#include "engine/operations/block_position.h"
#include "engine/operations/block_selection.h"
#include "engine/operations/block_shapes.h"
#include "engine/operations/block_size.h"
#include "engine/operations/block_timing.h"
#include "engine/serialize/block_budget.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"

namespace qor::assetapply {

namespace {

namespace db = designblocks;
using types::MimeType;
using Meta = std::unordered_map<std::string, std::string>;

constexpr const char* kGraphic = "//velmar.qor/graphic";
constexpr const char* kText = "//velmar.qor/text";
constexpr const char* kAudio = "//velmar.qor/audio";
constexpr const char* kCutout = "//velmar.qor/cutout";
constexpr const char* kImageFill = "//velmar.qor/fill/image";
constexpr const char* kVideoFill = "//velmar.qor/fill/video";
constexpr const char* kLineShape = "//velmar.qor/shape/line";

// The number a meta value begins with; none when the key is absent or its
// value does not begin with a finite number.
template <typename T>
std::optional<T> metaNumber(const Meta& meta, const char* key) {
  const auto found = meta.find(key);
  if (found == meta.end()) return std::nullopt;
  const char* text = found->second.c_str();
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod reads the longest numeric prefix, so "12.5px" gives 12.5, while "px" leaves end at the
  // start and gives none. "inf" and "nan" parse but are turned away here.
  if (end == text || !std::isfinite(value)) return std::nullopt;
  // Converting a double that does not fit the integer type is undefined behaviour, so the range is
  // tested first. Within the range the fraction is cut off: "3.9" becomes 3.
  if constexpr (std::is_integral_v<T>) {
    if (value < static_cast<double>(std::numeric_limits<T>::lowest()) ||
        value > static_cast<double>(std::numeric_limits<T>::max())) {
      return std::nullopt;
    }
  }
  return static_cast<T>(value);
}

// An absent key and an empty value look the same to the caller.
std::string metaText(const Meta& meta, const char* key) {
  const auto found = meta.find(key);
  return found == meta.end() ? std::string() : found->second;
}

bool isOneOf(MimeType type, std::initializer_list<MimeType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Decides the types from the MIME type when neither block nor fill type is
// given, then fills in the defaults.
Result<void> chooseTypes(AssetBlockTypes& t) {
  // One given type is enough to skip the MIME type altogether: then no kind is set and an
  // unsupported MIME type is not refused.
  if (t.blockType.empty() && t.fillType.empty()) {
    const auto setKind = [&t](const char* kind) {
      // A kind supplied by the caller is kept; the MIME type only fills an empty one.
      if (t.kind.empty()) t.kind = kind;
    };
    if (isOneOf(t.mimeType, {MimeType::ImageBmp, MimeType::ImageGif, MimeType::ImageJpeg, MimeType::ImagePng, MimeType::ImageSvg,
                             MimeType::ImageTiff, MimeType::ImageWebp}) ||
        types::mimeTypeToString(t.mimeType) == "image/heic" || types::mimeTypeToString(t.mimeType) == "image/heif") {
      t.fillType = kImageFill;
      setKind("image");
    } else if (isOneOf(t.mimeType, {MimeType::VideoMp4, MimeType::VideoQuicktime, MimeType::VideoWebm,
                                    MimeType::VideoMatroska, MimeType::Json}) ||
               types::mimeTypeToString(t.mimeType) == "video/h264") {
      // JSON lands here as well, so such an asset becomes a graphic block with a video fill.
      t.fillType = kVideoFill;
      setKind("video");
    } else if (isOneOf(t.mimeType, {MimeType::AudioMp3, MimeType::AudioMp4, MimeType::AudioMpeg, MimeType::AudioWav})) {
      t.blockType = kAudio;
      setKind("audio");
    } else if (isOneOf(t.mimeType, {MimeType::FontOtf, MimeType::FontTtf, MimeType::FontWoff, MimeType::FontWoff2})) {
      // A font makes a text block and sets no kind.
      t.blockType = kText;
    } else if (t.mimeType != MimeType::Unknown) {
      return makeError(ErrorId::ASSET_UNSUPPORTED_MIME_TYPE_FOR_BLOCK,
                       {{"mimeType", types::mimeTypeToString(t.mimeType)}});
    }
  }
  // An unknown MIME type arrives here with nothing chosen and ends as a rectangle with a color
  // fill. Audio and text blocks get shape and fill defaults too, but createBlocks makes no such
  // blocks for them.
  if (t.blockType.empty()) t.blockType = kGraphic;
  if (t.shapeType.empty()) t.shapeType = "//velmar.qor/shape/rect";
  if (t.fillType.empty()) t.fillType = "//velmar.qor/fill/color";
  return {};
}

// The size a block starts with: the asset's, its longer side brought down
// to 100.
struct InitialSize {
  float width = 100.0f;
  float height = 100.0f;
  bool autoHeight = false;
};

// Sizes with both sides up to 100 pass unchanged, so 80 x 40 stays as it is. 1920 x 1080 becomes
// 100 x 56.25. The shorter side is held at 1 or more: 5000 x 10 would give 0.2 and becomes 100 x
// 1.
InitialSize initialSize(float w, float h) {
  if (w <= 100.0f && h <= 100.0f) return {w, h};
  if (w > h) return {100.0f, std::max(100.0f / w * h, 1.0f)};
  return {std::max(100.0f / h * w, 1.0f), 100.0f};
}

// The fill stays null for cutout, audio and text; createFromAsset takes that as the sign that
// there is no media to write.
struct Created {
  ecs::Entity block = ecs::nullEntity;
  ecs::Entity fill = ecs::nullEntity;
};

// The design, fill and shape blocks of the general path; what was made is
// destroyed again when a later step fails.
Result<Created> createGraphicBlocks(core::ServiceRegistry& services, const AssetBlockTypes& t) {
  QOR_TRY(const ecs::Entity block, operations::createBlock(services, t.blockType));
  auto fill = operations::createFill(services, t.fillType);
  if (!fill.hasValue()) {
    db::DesignBlockActions::destroyBlock(services, block);
    return fill.error();
  }
  auto shape = operations::createRenderBlock(services, t.shapeType, ErrorId::BLOCK_UNKNOWN_SHAPE_TYPE);
  if (!shape.hasValue()) {
    // The fill is not attached to the block yet, so it has to be destroyed on its own.
    db::DesignBlockActions::destroyBlock(services, fill.value());
    db::DesignBlockActions::destroyBlock(services, block);
    return shape.error();
  }
  (void)operations::setFill(services, block, fill.value());
  (void)operations::setShape(services, block, shape.value());
  return Created{block, fill.value()};
}

void writeMedia(ecs::Registry& registry, const AssetBlockTypes& t, const assets::FindAssetResult& asset,
                const Created& created, ecs::Entity shape, float rawWidth, float rawHeight) {
  const Meta& meta = asset.meta;
  if (t.shapeType == "//velmar.qor/shape/vector_path" && registry.valid(shape) && registry.allOf<db::VectorPath>(shape)) {
    registry.patch<db::VectorPath>(shape, [&](db::VectorPath& v) {
      if (meta.contains("vectorPath")) v.path = meta.at("vectorPath");
      // The path takes the size from the meta values, not the one reduced to 100 that the block
      // starts from.
      v.width = rawWidth;
      v.height = rawHeight;
    });
  }
  // Without a source set in the payload the fill keeps the set it was created with; otherwise the
  // asset's sources replace it entirely.
  const auto sources = [&](types::SourceSet& set) {
    if (!asset.payload.sourceSet) return;
    set = types::SourceSet{};
    for (const auto& source : *asset.payload.sourceSet) set.insert(source);
  };
  if (t.fillType == kVideoFill && registry.allOf<db::VideoFill>(created.fill)) {
    registry.patch<db::VideoFill>(created.fill, [&](db::VideoFill& v) {
      v.fileURI = metaText(meta, "uri");
      sources(v.sourceSet);
    });
  } else if (t.fillType == kImageFill && registry.allOf<db::ImageFill>(created.fill)) {
    registry.patch<db::ImageFill>(created.fill, [&](db::ImageFill& f) {
      f.imageFileURI = metaText(meta, "uri");
      f.previewFileURI = metaText(meta, "previewUri");
      // The reference comes from the meta values here, not from the asset's id as it does when an
      // asset is applied to an existing block.
      f.externalReference = metaText(meta, "externalReference");
      sources(f.sourceSet);
    });
  }
}

// The font size of a new text: 5 % of the parent's shorter side (times
// "fontScale"), in points, whole points above 1.
std::optional<float> textFontSize(const ecs::Registry& registry, ecs::Entity parent, float pW, float pH,
                                  const Meta& meta) {
  // Without a parent area or a scene to give the unit there is nothing to measure against, and the
  // text keeps the font size it was created with.
  if (parent == ecs::nullEntity || pW <= 0.0f || pH <= 0.0f) return std::nullopt;
  const auto* sceneRef = registry.tryGet<scene::SceneRef>(parent);
  if (sceneRef == nullptr || !registry.valid(sceneRef->value)) return std::nullopt;
  const auto* props = registry.tryGet<db::SceneProps>(sceneRef->value);
  if (props == nullptr) return std::nullopt;
  float m = std::min(pW, pH);
  switch (props->designUnit) {
    case types::DesignUnit::Pixel:
      // Pixels become inches through the scene's dpi, then points at 72 to the inch: 1080 pixels
      // at 300 dpi are 259.2 points.
      m = m / props->dpi * 72.0f;
      break;
    case types::DesignUnit::Millimeter:
      m = m * 72.0f / 25.4f;
      break;
    default:
      m = m * 72.0f;
  }
  // With 259.2 points and no "fontScale" this gives 12.96, floored to 12. Sizes of 1 or less are
  // not floored, as that would turn 0.8 into 0.
  float size = metaNumber<float>(meta, "fontScale").value_or(1.0f) * 0.05f * m;
  if (size > 1.0f) size = std::floor(size);
  return size;
}

// Where the block goes and how long it lasts. createBlocks replaces parent, size and duration for
// audio, so read them only after it has run.
struct Placement {
  ecs::Entity parent = ecs::nullEntity;
  float pW = 0.0f;
  float pH = 0.0f;
  std::optional<double> duration;
};

// The blocks of the special block types; the general path otherwise.
Result<Created> createBlocks(core::ServiceRegistry& services, const AssetBlockTypes& t,
                             const assets::FindAssetResult& asset, Placement& place, InitialSize& size) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const Meta& meta = asset.meta;
  if (t.blockType == kCutout) {
    QOR_TRY(const ecs::Entity block,
            serialize::createWithinBudget(services, kCutout));
    registry.patch<db::Cutout>(block, [&](db::Cutout& c) {
      if (meta.contains("vectorPath")) c.path = meta.at("vectorPath");
      // A missing or unreadable number leaves the value the cutout was created with.
      if (auto offset = metaNumber<float>(meta, "offset")) c.offset = *offset;
      if (auto type = metaNumber<std::int32_t>(meta, "type")) c.type = static_cast<types::CutoutType>(*type);
    });
    // The path is judged after the patch, so a missing and an empty "vectorPath" are refused
    // alike, and the block just made is removed again.
    if (registry.get<db::Cutout>(block).path.empty()) {
      db::DesignBlockActions::destroyBlock(services, block);
      return makeError(ErrorId::BLOCK_CUTOUT_PATH_REQUIRED);
    }
    return Created{block, ecs::nullEntity};
  }
  if (t.blockType == kAudio) {
    const auto& scene = services.get<entities::SceneEntitiesService>();
    const ecs::Entity root = db::DesignBlockUtils::findRootScene(scene);
    if (root == ecs::nullEntity || !registry.valid(root)) return makeError(ErrorId::SCENE_MUST_EXIST);
    QOR_TRY(const ecs::Entity block,
            serialize::createWithinBudget(services, kAudio));
    if (meta.contains("uri")) registry.patch<db::Audio>(block, [&](db::Audio& a) { a.fileURI = meta.at("uri"); });
    const auto page = operations::getCurrentPage(services, root);
    // Audio ignores the parent the caller passed: it goes to the current page, or to the scene
    // itself when there is none.
    place.parent = page.hasValue() ? page.value() : root;
    if (auto total = operations::getTotalSceneDuration(services, place.parent); total.hasValue()) {
      // The duration is capped by that of the new parent: 30 in a parent of 10 becomes 10. Without
      // a "duration" the parent's total is taken, because the maximum loses to it in min.
      place.duration = std::min(place.duration.value_or(std::numeric_limits<double>::max()), total.value());
    }
    // Audio covers no area. These zeros make placeBlock compute a size and position of 0.
    place.pW = place.pH = 0.0f;
    return Created{block, ecs::nullEntity};
  }
  if (t.blockType == kText) {
    const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
    // Checked before the block exists, so a refusal leaves nothing to destroy. The label's size
    // counts bytes, not characters.
    if (auto refused = settings::checkTextLength(settings, asset.label.size())) return std::move(*refused);
    QOR_TRY(const ecs::Entity block,
            serialize::createWithinBudget(services, kText));
    const std::optional<float> fontSize = textFontSize(registry, place.parent, place.pW, place.pH, meta);
    registry.patch<db::Text>(block, [&](db::Text& text) {
      text.text = asset.label;
      if (fontSize) text.fontSize = *fontSize;
    });
    // The height follows the text, so 0 stands in for it in the placement arithmetic and is not
    // written as a size.
    size.autoHeight = true;
    size.height = 0.0f;
    return Created{block, ecs::nullEntity};
  }
  return createGraphicBlocks(services, t);
}

// Fits a raster image of W x H pixels no larger than its natural size,
// yet no smaller on screen than the scale-down limit.
void limitRasterSize(core::ServiceRegistry& services, float W, float H, float& fw, float& fh) {
  const auto& scene = services.get<entities::SceneEntitiesService>();
  const ecs::Entity root = db::DesignBlockUtils::findRootScene(scene);
  if (root == ecs::nullEntity || !scene.registry.valid(root)) return;
  const auto* props = scene.registry.tryGet<db::SceneProps>(root);
  // The natural size in design units: pixels count one to one unless the scene is in millimeters
  // or inches. At 300 dpi, 600 pixels are 50.8 mm or 2 inches.
  float nw = W;
  float nh = H;
  if (props != nullptr && props->designUnit == types::DesignUnit::Millimeter) {
    nw = W / props->dpi * 25.4f;
    nh = H / props->dpi * 25.4f;
  } else if (props != nullptr && props->designUnit == types::DesignUnit::Inch) {
    nw = W / props->dpi;
    nh = H / props->dpi;
  }
  // Both sides must exceed the natural size. Otherwise the fitted size stands, and the lower limit
  // further down is not applied either.
  if (!(fw > nw && fh > nh)) return;
  // The smaller ratio keeps the proportions and brings both sides within the natural size. A 200 x
  // 100 pixel image fitted to 664.6 x 332.3 in a pixel scene returns to 200 x 100.
  const float shrink = std::min(nw / fw, nh / fh);
  fw *= shrink;
  fh *= shrink;
  float k = 1.0f;
  const ecs::Entity cameraBlock = db::DesignBlockUtils::findCameraOfScene(scene, root);
  if (const auto* camera = scene.registry.tryGet<db::Camera>(cameraBlock); camera != nullptr) {
    // Converts design units to the screen units the limit is compared in; without a camera the
    // factor stays 1.
    k = camera->zoomLevel / camera->pixelRatio;
  }
  auto& mainRegistry = services.get<entities::MainEntitiesService>().registry;
  const float limit = settings::getSettings(mainRegistry).controlGizmo.blockScaleDownLimit;
  // It grows only when both sides fall below the limit, and by the larger factor, so that the
  // shorter side reaches it. With a limit of 20 and k of 1, 10 x 5 becomes 40 x 20.
  if (limit > fw * k && limit > fh * k) {
    const float grow = std::max(limit / k / fw, limit / k / fh);
    fw *= grow;
    fh *= grow;
  }
}

// Draws the two random fractions of the placement offset.
std::pair<double, double> randomOffsets() {
  int r[8];
  for (int& value : r) value = std::rand();
  // Builds a 32-bit number from every second draw, so the two fractions share none. Each byte is
  // at most 254, which keeps the result below 1.
  const auto fraction = [&r](int first) {
    std::uint32_t u = 0;
    for (int i = first; i < 8; i += 2) u = (u << 8) | static_cast<std::uint32_t>(r[i] % 255);
    return static_cast<double>(u) / 4294967296.0;
  };
  return {fraction(0), fraction(1)};
}

// Without a parent the block gets its start size at the origin. With one it is fitted into the
// parent's area, put near the center and attached.
void placeBlock(core::ServiceRegistry& services, const AssetBlockTypes& t, ecs::Entity block, const Placement& place,
                InitialSize size, float W, float H) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (t.shapeType == kLineShape) size.height = 1.55f;
  registry.emplaceOrReplace<layout::Position>(block, 0.0f, 0.0f);
  if (place.parent == ecs::nullEntity) {
    // Written straight to the component, with no scaling or random shift. A text gets the
    // automatic height instead of its 0.
    layout::Size initial(size.width, size.height);
    if (size.autoHeight) initial.height = layout::LayoutValue::autoValue();
    registry.emplaceOrReplace<layout::Size>(block, initial);
    return;
  }
  const auto [tx, ty] = randomOffsets();
  const float pW = place.pW;
  const float pH = place.pH;
  // Takes the factor at which the block just fits into the parent. For 100 x 56.25 in 1080 x 1920
  // the parent is narrower in proportion, so the width decides: 10.8. A text's height of 0 makes
  // its ratio infinite, so it is fitted by width too. Audio's 0 / 0 compares false and yields a
  // factor of 0.
  const float scale = std::abs(pW) / std::abs(pH) > std::abs(size.width) / std::abs(size.height)
                          ? std::abs(pH) / std::abs(size.height)
                          : std::abs(pW) / std::abs(size.width);
  // The block takes about 61.5 % of that fit: 100 x 56.25 at a factor of 10.8 ends as roughly
  // 664.6 x 373.8.
  float fw = size.width * scale * 0.6153846f;
  float fh = size.height * scale * 0.6153846f;
  // SVG is left out because vector content has no pixel size beyond which it blurs.
  if ((t.kind == "image" || t.kind == "gif" || t.kind == "apng") && t.mimeType != MimeType::ImageSvg) {
    limitRasterSize(services, W, H, fw, fh);
  }
  // The scaling above has enlarged the line's height as well, so its fixed thickness is set again.
  if (t.shapeType == kLineShape) fh = 1.55f;
  (void)operations::appendChild(services, place.parent, block);
  (void)operations::setPosition(services, block, operations::Axis::X,
                                static_cast<float>((pW - fw) * 0.5 + pW * (0.16 * tx - 0.08)));
  (void)operations::setPosition(services, block, operations::Axis::Y,
                                static_cast<float>((pH - fh) * 0.5 + pH * (0.16 * ty - 0.08)));
  (void)operations::setSize(services, block, operations::Axis::X, fw, false);
  // For a text fh is 0 here, and writing it would collapse the block.
  if (!size.autoHeight) (void)operations::setSize(services, block, operations::Axis::Y, fh, false);
}

void finishBlock(core::ServiceRegistry& services, const AssetBlockTypes& t, const assets::FindAssetResult& asset,
                 const Created& created, const Placement& place) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const ecs::Entity block = created.block;
  // The font needs all of these: the file's URI, the typeface and a callback from the caller. If
  // one is missing, the text keeps the font it has.
  if (t.blockType == kText && asset.meta.contains("uri") && asset.payload.typeface && t.setFont) {
    t.setFont(block, asset.meta.at("uri"), *asset.payload.typeface);
  }
  if (!t.kind.empty()) registry.emplaceOrReplace<db::DesignBlockKind>(block, db::DesignBlockKind{t.kind});
  if (place.duration) registry.emplaceOrReplace<db::Duration>(block, db::Duration{*place.duration});
  ecs::Entity loopTarget = ecs::nullEntity;
  // Looping belongs to whatever plays: the fill for video, the block itself for audio. Testing the
  // fill as well lets an audio block that was given a video fill type reach the second branch.
  if (t.fillType == kVideoFill && created.fill != ecs::nullEntity) {
    loopTarget = created.fill;
  } else if (t.blockType == kAudio) {
    loopTarget = block;
  }
  if (loopTarget != ecs::nullEntity && metaText(asset.meta, "looping") == "true") {
    // patch needs the component to exist, so it is created first where it is missing.
    registry.getOrEmplace<db::PlaybackControl>(loopTarget);
    registry.patch<db::PlaybackControl>(loopTarget, [](db::PlaybackControl& p) { p.looping = true; });
  }
  (void)operations::select(services, block);
  editor::setEditMode(services.get<entities::MainEntitiesService>().registry, registry, "Transform");
  // Comes last, so that creation, media, placement and these settings form one undo step. A
  // creation that failed earlier records none.
  recordApplicationUndoStep(services);
}

}  // namespace

// The types are taken by value, so the defaults chooseTypes fills in do not reach the caller's
// copy.
Result<ecs::Entity> createFromAsset(core::ServiceRegistry& services, AssetBlockTypes types,
                                    const assets::FindAssetResult& asset, ecs::Entity parent) {
  QOR_TRY_VOID(chooseTypes(types));
  // Kept unreduced next to the start size, because the vector path and the raster limit need the
  // asset's real dimensions.
  const float W = metaNumber<float>(asset.meta, "width").value_or(100.0f);
  const float H = metaNumber<float>(asset.meta, "height").value_or(100.0f);
  InitialSize size = initialSize(W, H);
  Placement place;
  place.parent = parent;
  if (parent != ecs::nullEntity) {
    // If the parent has no frame to report, an area of 1 x 1 keeps the divisions in placeBlock
    // away from zero.
    const auto frame = operations::getLastFrame(services, parent);
    place.pW = frame.hasValue() ? frame.value().dimensions.x : 1.0f;
    place.pH = frame.hasValue() ? frame.value().dimensions.y : 1.0f;
  }
  place.duration = metaNumber<double>(asset.meta, "duration");
  QOR_TRY(const Created created, createBlocks(services, types, asset, place, size));
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (created.fill != ecs::nullEntity) {
    const auto* shape = registry.tryGet<db::DesignBlockShape>(created.block);
    writeMedia(registry, types, asset, created, shape ? shape->value : ecs::nullEntity, W, H);
  }
  placeBlock(services, types, created.block, place, size, W, H);
  finishBlock(services, types, asset, created, place);
  return created.block;
}

}  // namespace qor::assetapply
