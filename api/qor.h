// The engine facade: the one object through which a host (the Node.js
// module, tests, tools) drives an engine. It owns the engine and its two
// registries, creates, loads and saves scenes and block documents, lets the
// host subscribe to block events and carries the block methods.
//
// Everything here runs on the engine thread: the thread that calls the
// facade and update(). Methods that finish through a callback call it
// exactly once on that thread, before they return or during a later update.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/qor_block_state.h"
#include "api/qor_geometry_types.h"
#include "engine/model/audio/audio_context_type.h"
#include "engine/model/export/export_options.h"
#include "engine/model/tracking/tracking_metadata.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor {
class QOREngine;
struct AudioTrackInfo;
}
namespace qor::core {
class ServiceRegistry;
}
namespace qor::entities {
struct TSceneRegistry;
template <typename Tag>
class EntitiesService;
using SceneEntitiesService = EntitiesService<TSceneRegistry>;
}  // namespace qor::entities
namespace qor::compute {
class IComputeContext;
// The kind of a compute context, the key of the context factory.
enum class ContextType : std::uint32_t;
}  // namespace qor::compute
namespace qor::audio {
class AudioContext;
}  // namespace qor::audio
namespace qor::settings {
struct QORSettings;
}
namespace qor::operations {
struct SplitOptions;
struct AudioFromVideoOptions;
}
namespace qor::editor {
enum class HistoryUpdate : std::uint8_t;
}
namespace qor::text {
enum class TextCase : std::uint8_t;
enum class FontWeight : std::uint16_t;
enum class FontStyle : std::uint8_t;
enum class ListStyle : std::uint8_t;
enum class TextDecorationLine : std::uint8_t;
struct TextDecorationConfig;
struct FontMetrics;
}  // namespace qor::text
namespace qor::types {
enum class HorizontalTextAlignment : std::uint8_t;
enum class SceneLayout : std::uint32_t;
struct Color;
enum class BlendMode : std::uint8_t;
enum class BooleanOperation : std::uint32_t;
enum class CutoutOperation : std::uint32_t;
enum class CutoutType : std::uint32_t;
enum class GlobalScopeState : std::uint8_t;
enum class StrokeStyle : std::uint32_t;
enum class StrokePosition : std::uint32_t;
enum class StrokeCornerGeometry : std::uint32_t;
enum class StrokeCap : std::uint32_t;
enum class ContentFillMode : std::uint8_t;
enum class HorizontalContentFillAlignment : std::uint8_t;
enum class VerticalContentFillAlignment : std::uint8_t;
}
namespace qor::types {
struct GradientColorStop;
struct OuterMargin2D;
struct Source;
struct CharacterInkBox;
struct RGBColor;
struct CMYKColor;
}  // namespace qor::types
namespace qor::reflection {
enum class PropertyType : std::uint8_t;
}
namespace qor::editor {
enum class ZoomAutoFitAxis : std::uint8_t;
}
namespace qor::animation {
enum class AnimationEasing : std::uint8_t;
}
namespace qor::inputs {
struct MouseWheelEvent;
}
namespace qor::assets {
struct FindAssetResult;
struct FindAssetsQuery;
struct FindAssetsResult;
struct FetchAssetQuery;
struct AssetDefinition;
struct AssetResultCredits;
struct AssetResultLicense;
struct AssetBooleanProperty;
struct AssetColorProperty;
struct AssetDoubleProperty;
struct AssetEnumProperty;
struct AssetFloatProperty;
struct AssetIntProperty;
struct AssetStringProperty;
using AssetProperty = std::variant<AssetBooleanProperty, AssetColorProperty, AssetDoubleProperty, AssetEnumProperty,
                                   AssetFloatProperty, AssetIntProperty, AssetStringProperty>;
struct Typeface;
}  // namespace qor::assets
namespace qor::ecs {
enum class Entity : std::uint32_t;
}
namespace qor {

class PropertyKeyCache;

// A design block as the host sees it: the id of its entity in the scene
// registry.
using Block = std::uint32_t;
// The id of an event subscription.
using Subscription = std::uint32_t;
// The options of the image and document export methods, as the host passes
// them.
using exports::ExportOptions;
using exports::ExportAudioOptions;
using exports::ExportVideoOptions;
// A history buffer as the host sees it: the id of its entity in the
// engine-global registry.
using History = std::uint32_t;

// Enumerations the engine API exchanges by name.
enum class PositionMode : std::uint8_t { Absolute = 0, Percent = 1, Auto = 2 };
enum class SizeMode : std::uint8_t { Absolute = 0, Percent = 1, Auto = 2 };
enum class GradientType : std::uint8_t { Linear = 0, Radial = 1, Conical = 2 };

enum class BlockEventType : std::uint8_t { Created = 0, Updated = 1, Destroyed = 2 };

// A loaded resource of the scene that is not fetched over HTTP.
struct TransientResource {
  std::string uri;
  std::uint32_t size = 0;
};

struct BlockEvent {
  Block block = 0;
  BlockEventType type = BlockEventType::Created;
};

// A thumbnail sequence request; 0 names a refused one.
using ThumbnailRequest = std::uint32_t;
// One frame of a video thumbnail sequence: RGBA pixels, not premultiplied,
// width × height × 4 bytes.
struct VideoThumbnailResult {
  std::int32_t frameIndex = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  types::Data data;
};
// One chunk of an audio waveform: values in [0, 1], interleaved by channel.
struct AudioThumbnailResult {
  std::int32_t chunkIndex = 0;
  std::vector<float> samples;
};

// Applies an asset to the scene and reports the created block.
using ApplyAssetFn =
    std::function<void(const assets::FindAssetResult&, std::function<void(const QORResult<Block>&)>)>;
// Applies an asset to an existing block.
using ApplyAssetToBlockFn =
    std::function<void(const assets::FindAssetResult&, Block, std::function<void(const QORResult<void>&)>)>;

// The functions of an asset source that the host implements. Only
// findAssets is required; each completion is called once, whenever the host
// answers (see addAssetSource for what the missing ones answer).
struct HostAssetSourceFunctions {
  std::function<void(const assets::FindAssetsQuery&,
                     std::function<void(const QORResult<assets::FindAssetsResult>&)>)>
      findAssets;
  std::function<void(const std::string&, const assets::FetchAssetQuery&,
                     std::function<void(const QORResult<std::optional<assets::FindAssetResult>>&)>)>
      fetchAsset;
  std::function<void(std::function<void(const QORResult<std::vector<std::string>>&)>)> getGroups;
  std::function<std::vector<std::string>()> getSupportedMimeTypes;
  std::function<assets::AssetResultCredits()> credits;
  std::function<assets::AssetResultLicense()> license;
  ApplyAssetFn applyAsset;
  ApplyAssetToBlockFn applyAssetToBlock;
  std::function<void(const assets::FindAssetResult&, const assets::AssetProperty&,
                     std::function<void(const QORResult<void>&)>)>
      applyAssetProperty;
  std::function<void(const assets::AssetDefinition&, std::function<void(const QORResult<void>&)>)> addAsset;
  std::function<void(const std::string&, std::function<void(const QORResult<void>&)>)> removeAsset;
};

// Called once per resource whose scheme a save does not allow: the URI, the
// Base64 SHA-256 of its bytes and the completion, which the host calls once
// with the reported URI and its replacement.
using DisallowedResourceFn = std::function<void(const std::string&, const std::string&,
                                                std::function<void(const std::string&, const std::string&)>)>;

struct SaveToStringOptions {
  // URI schemes (without ":") that may stay in the document.
  std::vector<std::string> allowedResourceSchemes;
  DisallowedResourceFn onDisallowedResource;
  struct Compression {
    std::uint8_t format = 0;
    std::uint8_t level = 0;
  } compression;
};

class QOR {
 public:
  struct Impl;

  // Creates the compute context of `contextType` from `contextArguments`,
  // an audio context of `audioContextType` and the facade.
  static QORResult<std::unique_ptr<QOR>> createEngine(compute::ContextType contextType, std::any contextArguments,
                                                      audio::AudioContextType audioContextType,
                                                      const settings::QORSettings& settings);

  QOR(std::shared_ptr<compute::IComputeContext> computeContext, std::shared_ptr<audio::AudioContext> audioContext,
      const settings::QORSettings& settings);
  ~QOR();
  QOR(const QOR&) = delete;
  QOR& operator=(const QOR&) = delete;

  // ---- Engine access ----
  QOREngine& getEngine();
  const std::shared_ptr<QOREngine>& getEngineShared() const;
  // Runs one engine frame; true when the frame changed something or work is
  // still outstanding.
  bool update();
  // The instance number this facade's engine was built with.
  int getInstanceNumber() const;

  // ---- Asset sources and tracking ----
  QORResult<void> addLocalAssetSource(const std::string& sourceId, const std::vector<std::string>& supportedMimeTypes,
                                      ApplyAssetFn applyAsset, ApplyAssetToBlockFn applyAssetToBlock);
  // Every source but the document's typefaces may be removed.
  QORResult<void> removeAssetSource(const std::string& sourceId);
  // The ids in byte order, without the document's typefaces.
  std::vector<std::string> findAllAssetSources();
  // A source whose operations the host supplies. An id in use gives
  // "ASSET.SOURCE_ALREADY_EXISTS", a missing findAssets
  // "ASSET.FIND_FN_REQUIRED". Missing functions answer: groups and MIME
  // types empty lists, credits and licence empty records, applying the
  // engine's default application, properties "ASSET.SOURCE_NO_PROPERTY_MOD",
  // additions "ASSET.SOURCE_ADD_DENIED", removals
  // "ASSET.SOURCE_REMOVE_DENIED" and fetches
  // "BINDING.ASSET_SOURCE_FETCH_UNSUPPORTED".
  QORResult<void> addAssetSource(const std::string& sourceId, HostAssetSourceFunctions functions);
  // The asset-source operations by id (engine/assets/asset_source_operations.h):
  // an unknown id gives "ASSET.SOURCE_NOT_EXISTS", through the callback
  // before the call returns where there is one; a source's answer passes
  // through unchanged.
  void findAssetSourceAssets(const std::string& sourceId, const assets::FindAssetsQuery& query,
                             std::function<void(const QORResult<assets::FindAssetsResult>&)> callback);
  void fetchAssetSourceAsset(const std::string& sourceId, const std::string& assetId,
                             const assets::FetchAssetQuery& query,
                             std::function<void(const QORResult<std::optional<assets::FindAssetResult>>&)> callback);
  void getAssetSourceGroups(const std::string& sourceId,
                            std::function<void(const QORResult<std::vector<std::string>>&)> callback);
  QORResult<std::vector<std::string>> getAssetSourceSupportedMimeTypes(const std::string& sourceId);
  QORResult<assets::AssetResultCredits> getAssetSourceCredits(const std::string& sourceId);
  QORResult<assets::AssetResultLicense> getAssetSourceLicense(const std::string& sourceId);
  // Answer once the source has made the change (a host source: once the
  // host has run it); a change is announced to the updated-subscribers.
  void addAssetToSource(const std::string& sourceId, const assets::AssetDefinition& asset,
                        std::function<void(const QORResult<void>&)> callback);
  void removeAssetFromSource(const std::string& sourceId, const std::string& assetId,
                             std::function<void(const QORResult<void>&)> callback);
  // An unknown id gives "ASSET.SOURCE_UNKNOWN".
  QORResult<void> assetSourceContentsChanged(const std::string& sourceId);
  void applyAssetSourceAsset(const std::string& sourceId, const assets::FindAssetResult& asset,
                             std::function<void(QORResult<Block>)> callback);
  void applyAssetSourceAssetToBlock(const std::string& sourceId, const assets::FindAssetResult& asset, Block block,
                                    std::function<void(QORResult<void>)> callback);
  void applyAssetSourceProperty(const std::string& sourceId, const assets::FindAssetResult& asset,
                                const assets::AssetProperty& property,
                                std::function<void(const QORResult<void>&)> callback);
  // The engine's own application of an asset (engine/assetapply/): a page
  // of a preset size or a new block in the current page, answered at once
  // or once the asset's resource has loaded; and new media or geometry for
  // an existing block, answered before the call returns.
  void defaultApplyAsset(const assets::FindAssetResult& asset, std::function<void(const QORResult<Block>&)> callback);
  void defaultApplyAssetToBlock(const assets::FindAssetResult& asset, Block block,
                                std::function<void(const QORResult<void>&)> callback);
  // Told a source id once per change, during the event delivery of update().
  Subscription subscribeToAssetSourceAdded(std::function<void(const std::string&)> callback);
  Subscription subscribeToAssetSourceRemoved(std::function<void(const std::string&)> callback);
  Subscription subscribeToAssetSourceUpdated(std::function<void(const std::string&)> callback);
  // A local source from a definition document (text, or loaded from a URI
  // whose base path is the folder above the document's). Without a base
  // path the "basePath" setting applies; a matcher keeps the entries whose
  // id matches one of its wildcard patterns.
  QORResult<std::string> addLocalAssetSourceFromJSONString(const std::string& json,
                                                           const std::optional<std::string>& basePath,
                                                           const std::optional<std::vector<std::string>>& matcher);
  void addLocalAssetSourceFromJSONURI(const std::string& uri, std::optional<std::vector<std::string>> matcher,
                                      std::function<void(QORResult<std::string>)> callback);
  // Makes this engine the sender of the process's usage events.
  void startTracking(const std::string& userId, const std::string& deviceId);
  // The base URL that usage events are posted to; unchecked here.
  void overrideTrackingEndpoint(const std::string& url);
  // "UTILS.TRACKING_NOT_ENABLED" until tracking has been started.
  QORResult<tracking::TrackingMetadata> getTrackingMetadata();
  // Replaces the metadata that usage events carry.
  void setTrackingMetadata(const tracking::TrackingMetadata& metadata);
  // Whether the compute context can render in Display P3; false, never an
  // error, when it cannot.
  QORResult<bool> supportsP3();

  // ---- Scenes ----
  QORResult<Block> createScene(types::SceneLayout layout);
  QORResult<Block> createVideoScene();
  void createSceneFromImage(const std::string& url, float dpi, float pixelScaleFactor, types::SceneLayout layout,
                            float spacing, bool spacingInScreenspace,
                            std::function<void(const QORResult<unsigned int>&)> callback);
  void createSceneFromVideo(const std::string& url, std::function<void(const QORResult<unsigned int>&)> callback);

  void loadSceneFromString(const std::string& content, std::function<void(QORResult<unsigned int>)> callback,
                           bool applyDocumentSettings = false, bool waitForResources = false);
  void loadSceneFromURL(const std::string& url, std::function<void(QORResult<unsigned int>)> callback,
                        bool applyDocumentSettings = false, bool waitForResources = false);
  void loadSceneFromArchiveURL(const std::string& url, std::function<void(QORResult<unsigned int>)> callback,
                               bool applyDocumentSettings = false, bool waitForResources = false);

  void saveSceneToString(Block scene, std::function<void(QORResult<std::string>)> callback,
                         const SaveToStringOptions& options);
  void saveSceneToArchive(Block scene, std::function<void(QORResult<types::Data>)> callback);

  void applyTemplateFromString(const std::string& content, std::function<void(QORResult<void>)> callback);
  void applyTemplateFromURL(const std::string& url, std::function<void(QORResult<void>)> callback);

  // ---- Block documents ----
  void loadBlocksFromString(const std::string& content, std::function<void(QORResult<std::vector<Block>>)> callback);
  void loadBlocksFromURL(const std::string& url, std::function<void(QORResult<std::vector<Block>>)> callback);
  void loadBlocksFromArchiveURL(const std::string& url, std::function<void(QORResult<std::vector<Block>>)> callback);

  void saveBlocksToString(std::vector<Block> blocks, std::function<void(QORResult<std::string>)> callback,
                          std::vector<std::string> allowedResourceSchemes, DisallowedResourceFn onDisallowedResource);
  void saveBlocksToArchive(std::vector<Block> blocks, std::function<void(QORResult<types::Data>)> callback);

  // ---- Events ----
  Subscription subscribe(const std::vector<Block>& blocks,
                         std::function<void(const std::vector<BlockEvent>&)> callback);
  QORResult<void> unsubscribe(Subscription subscription);
  // Calls `callback` once per update() with the blocks (of `blocks`, or any
  // when it is empty) whose pending or error state changed, in ascending
  // order. Ends through unsubscribe.
  Subscription subscribeToBlockState(const std::vector<Block>& blocks,
                                     std::function<void(const std::vector<Block>&)> callback);
  // Called once per update() in which the settings changed.
  Subscription subscribeToSettings(std::function<void()> callback);

  // The block sections below each belong to one source file group; their
  // definitions reach the engine through the facade's services (or the record
  // in api/qor_impl.h).
  // ---- Blocks: creation, lookup, hierarchy, scopes, state (qor_blocks.cpp) ----
  // A new block of a type key ("graphic" or "//velmar.qor/graphic"), attached
  // to nothing, at position 0, 0 (and 100 x 100 unless its type sizes it).
  QORResult<Block> create(const std::string& type);
  QORResult<Block> createFill(const std::string& type);
  // A copy of the block with its subtree; with `attach` it stands right
  // after the block in the block's parent.
  QORResult<Block> duplicate(Block block, bool attach = true);
  QORResult<void> destroy(Block block);
  // Whether the id names a live, non-generated block.
  bool isValid(Block block);

  // Searches over the whole scene registry, sorted by id.
  std::vector<Block> findAll();
  std::vector<Block> findAllPlaceholders();
  std::vector<Block> findAllUnused();
  std::vector<Block> findByName(const std::string& name);
  QORResult<std::vector<Block>> findByType(const std::string& type);
  std::vector<Block> findByKind(const std::string& kind);
  QORResult<Block> getCurrentPage(Block scene);
  // Nearest to the centre of the scene camera's viewport first.
  QORResult<std::vector<Block>> findNearestToViewPortCenterByType(Block scene, const std::string& type);
  QORResult<std::vector<Block>> findNearestToViewPortCenterByKind(Block scene, const std::string& kind);
  QORResult<std::string> getType(Block block);
  QORResult<std::string> getKind(Block block);
  QORResult<void> setKind(Block block, const std::string& kind);
  // The pages of the root scene in child order.
  std::vector<Block> getPages();
  int subscribeToCarouselPageChange(std::function<void(unsigned int)> callback);

  // The block tree.
  QORResult<bool> hasParent(Block block);
  QORResult<Block> getParent(Block block);
  QORResult<std::vector<Block>> getChildren(Block block);
  QORResult<void> insertChild(Block parent, Block child, std::uint32_t index);
  QORResult<void> appendChild(Block parent, Block child);

  // Host metadata: free key/value texts.
  QORResult<void> setMetadata(Block block, const std::string& key, const std::string& value);
  QORResult<std::string> getMetadata(Block block, const std::string& key);
  QORResult<bool> hasMetadata(Block block, const std::string& key);
  QORResult<void> removeMetadata(Block block, const std::string& key);
  QORResult<std::vector<std::string>> findAllMetadata(Block block);

  // Scopes: the 25 keys, the block's own flags and the permission decision.
  std::vector<std::string> findAllScopes();
  QORResult<void> setScopeEnabled(Block block, const std::string& scope, bool enabled);
  QORResult<bool> isScopeEnabled(Block block, const std::string& scope);
  QORResult<bool> isAllowedByScope(Block block, const std::string& scope);
  // The engine-wide state of a scope key (a compound key: of the keys it
  // stands for), kept in the settings.
  QORResult<types::GlobalScopeState> getGlobalScope(const std::string& scope);
  QORResult<void> setGlobalScope(const std::string& scope, types::GlobalScopeState state);

  // The editing role by its name ("Creator", "Adopter", "Viewer",
  // "Presenter"); setting it resets the global scopes to the role's defaults
  // (qor_editor_role.cpp).
  QORResult<void> setRole(const std::string& role);
  std::string getRole();
  // Told the new role's name once per role change, during update().
  Subscription subscribeToRoleChange(std::function<void(const std::string&)> callback);

  // The state the host reports for a block it provides content for.
  QORResult<void> setState(Block block, BlockState state);
  QORResult<BlockState> getState(Block block);
  // ---- end of blocks: creation, lookup, hierarchy, scopes, state ----

  // ---- Blocks: geometry, stacking, scene properties (qor_geometry.cpp) ----
  // Position and size. Positions are the left and top edges in the parent;
  // the modes say how a value is read (design units, a fraction of the
  // parent, or automatic). The setters check lock, placement and the scopes
  // "layer/move" and "layer/resize"; with `maintainCrop` a croppable block
  // keeps its content in place while it is resized.
  QORResult<void> setPositionX(Block block, float x);
  QORResult<void> setPositionY(Block block, float y);
  QORResult<void> setPositionXMode(Block block, PositionMode mode);
  QORResult<void> setPositionYMode(Block block, PositionMode mode);
  QORResult<float> getPositionX(Block block);
  QORResult<float> getPositionY(Block block);
  QORResult<PositionMode> getPositionXMode(Block block);
  QORResult<PositionMode> getPositionYMode(Block block);
  QORResult<void> setWidth(Block block, float width, bool maintainCrop = false);
  QORResult<void> setHeight(Block block, float height, bool maintainCrop = false);
  QORResult<float> getWidth(Block block);
  QORResult<float> getHeight(Block block);
  QORResult<void> setWidthMode(Block block, SizeMode mode);
  QORResult<void> setHeightMode(Block block, SizeMode mode);
  QORResult<SizeMode> getWidthMode(Block block);
  QORResult<SizeMode> getHeightMode(Block block);

  // Whole-block resizing. The anchor of scale is relative to the laid-out
  // frame ((0, 0) top left, (1, 1) bottom right).
  QORResult<void> scale(Block block, float factor, float anchorX, float anchorY);
  QORResult<void> fillParent(Block block);
  QORResult<void> resizeContentAware(std::vector<Block> blocks, float width, float height);

  // Stacking order among the block's siblings.
  QORResult<void> bringToFront(Block block);
  QORResult<void> sendToBack(Block block);
  QORResult<void> bringForward(Block block);
  QORResult<void> sendBackward(Block block);

  // Scene properties of a scene block. setDesignUnit converts the root
  // scene (the block only has to be valid).
  QORResult<types::SceneMode> getSceneMode(Block scene);
  QORResult<void> setSceneMode(Block scene, types::SceneMode mode);
  QORResult<types::SceneLayout> getSceneLayout(Block scene);
  QORResult<void> setSceneLayout(Block scene, types::SceneLayout layout);
  QORResult<types::DesignUnit> getDesignUnit(Block scene);
  QORResult<void> setDesignUnit(Block scene, types::DesignUnit unit);
  QORResult<types::FontUnit> getFontSizeUnit(Block scene);
  QORResult<void> setFontSizeUnit(Block scene, types::FontUnit unit);

  // Rotation (radians, about the frame's centre) and flip.
  QORResult<void> setRotation(Block block, float angle);
  QORResult<float> getRotation(Block block);
  QORResult<void> setFlipHorizontal(Block block, bool flip);
  QORResult<void> setFlipVertical(Block block, bool flip);
  QORResult<Flip> getFlip(Block block);

  // The frame of the last layout pass, the world bounding box, and the box
  // around several blocks in screen units as the root camera shows them
  // (x, y, width, height).
  QORResult<float> getLastFrameX(Block block);
  QORResult<float> getLastFrameY(Block block);
  QORResult<float> getLastFrameWidth(Block block);
  QORResult<float> getLastFrameHeight(Block block);
  QORResult<float> getGlobalBoundingBoxX(Block block);
  QORResult<float> getGlobalBoundingBoxY(Block block);
  QORResult<float> getGlobalBoundingBoxWidth(Block block);
  QORResult<float> getGlobalBoundingBoxHeight(Block block);
  QORResult<std::array<float, 4>> getScreenSpaceBoundingBoxXYWH(std::vector<Block> blocks);

  // Alignment and distribution of several blocks (one block aligns within
  // its parent).
  QORResult<bool> isAlignable(const std::vector<Block>& blocks);
  QORResult<void> alignHorizontally(const std::vector<Block>& blocks, types::HorizontalBlockAlignment alignment);
  QORResult<void> alignVertically(const std::vector<Block>& blocks, types::VerticalBlockAlignment alignment);
  QORResult<bool> isDistributable(const std::vector<Block>& blocks);
  QORResult<void> distributeHorizontally(const std::vector<Block>& blocks);
  QORResult<void> distributeVertically(const std::vector<Block>& blocks);
  // ---- end of blocks: geometry, stacking, scene properties ----

  // ---- Blocks: shapes, visibility, selection, placeholders, grouping, fills, effects, blur (qor_appearance.cpp, qor_fill.cpp, qor_effects.cpp, qor_blur.cpp) ----
  // Shapes (qor_shapes.cpp).
  QORResult<Block> createShape(const std::string& type);
  QORResult<bool> supportsShape(Block block);
  QORResult<Block> getShape(Block block);
  QORResult<void> setShape(Block block, Block shape);
  QORResult<bool> isLineOrigin(Block block);

  // Visibility, clipping, transform lock and highlighting (qor_appearance.cpp).
  QORResult<void> setVisible(Block block, bool visible);
  QORResult<bool> isVisible(Block block);
  QORResult<void> setClipped(Block block, bool clipped);
  QORResult<bool> isClipped(Block block);
  QORResult<void> setTransformLocked(Block block, bool locked);
  QORResult<bool> isTransformLocked(Block block);
  QORResult<void> setHighlightingEnabled(Block block, bool enabled);
  QORResult<bool> isHighlightingEnabled(Block block);

  // Selection (qor_selection.cpp).
  QORResult<void> setSelectionEnabled(Block block, bool enabled);
  QORResult<bool> isSelectionEnabled(Block block);
  QORResult<void> select(Block block);
  QORResult<void> setSelected(Block block, bool selected);
  QORResult<bool> isSelected(Block block);
  std::vector<Block> findAllSelected();

  // Placeholders (qor_placeholders.cpp).
  QORResult<void> setPlaceholderEnabled(Block block, bool enabled);
  QORResult<bool> isPlaceholderEnabled(Block block);
  QORResult<bool> supportsPlaceholderBehavior(Block block);
  QORResult<bool> isPlaceholderBehaviorEnabled(Block block);
  QORResult<void> setPlaceholderBehaviorEnabled(Block block, bool enabled);
  QORResult<bool> supportsPlaceholderControls(Block block);
  QORResult<void> setPlaceholderControlsOverlayEnabled(Block block, bool enabled);
  QORResult<bool> isPlaceholderControlsOverlayEnabled(Block block);
  QORResult<void> setPlaceholderControlsButtonEnabled(Block block, bool enabled);
  QORResult<bool> isPlaceholderControlsButtonEnabled(Block block);

  // Blur (qor_blur.cpp).
  QORResult<Block> createBlur(const std::string& type);
  QORResult<bool> supportsBlur(Block block);
  QORResult<void> setBlur(Block block, Block blur);
  QORResult<Block> getBlur(Block block);
  QORResult<void> setBlurEnabled(Block block, bool enabled);
  QORResult<bool> isBlurEnabled(Block block);

  // Grouping (qor_grouping.cpp).
  QORResult<bool> isGroupable(const std::vector<Block>& blocks);
  QORResult<Block> group(const std::vector<Block>& blocks);
  QORResult<void> ungroup(Block block);
  QORResult<void> enterGroup(Block block);
  QORResult<void> exitGroup(Block block);

  // Boolean combination (qor_combine.cpp): the outlines of graphic and text
  // blocks of one page merged into one new vector-path graphic block that
  // takes the lead block's place and look; the inputs are destroyed where
  // their scopes allow it.
  QORResult<bool> isCombinable(const std::vector<Block>& blocks);
  QORResult<Block> combine(const std::vector<Block>& blocks, types::BooleanOperation operation);

  // Cut-outs (qor_cutouts.cpp): new unattached cut-out blocks from SVG path
  // data or from a boolean operation over existing cut-out blocks.
  QORResult<Block> createCutoutFromPath(const std::string& path);
  QORResult<Block> createCutoutFromOperation(const std::vector<Block>& blocks, types::CutoutOperation operation);
  QORResult<Block> createCutoutFromBlocks(const std::vector<Block>& blocks, float contourTolerance,
                                         float curveFitTolerance, bool useShapeData);

  // Fills (qor_fill.cpp).
  QORResult<bool> supportsFill(Block block);
  QORResult<void> setFillEnabled(Block block, bool enabled);
  QORResult<bool> isFillEnabled(Block block);
  // A colour of its own, or a solid-colour fill block.
  QORResult<bool> hasFillColor(Block block);
  // setFillEnabled, then the flag goes to the blocks that sync "fill/enabled".
  QORResult<void> setFillColorEnabled(Block block, bool enabled);
  QORResult<void> setFillOverprint(Block block, bool overprint);
  QORResult<bool> getFillOverprint(Block block);
  QORResult<Block> getFill(Block block);
  QORResult<void> setFill(Block block, Block fill);
  QORResult<void> setNativePixelBuffer(Block block, void* buffer);
  // Solid colour fills in sRGB (qor_fill.cpp).
  QORResult<void> setFillSolidColor(Block block, float r, float g, float b, float a);
  QORResult<std::array<float, 4>> getFillSolidColor(Block block);

  // Effects (qor_effects.cpp).
  QORResult<Block> createEffect(const std::string& type);
  static QORResult<bool> supportsEffects(const entities::SceneEntitiesService& entities, Block block);
  QORResult<bool> supportsEffects(Block block);
  QORResult<std::vector<Block>> getEffects(Block block);
  QORResult<void> insertEffect(Block block, Block effect, std::uint32_t index);
  QORResult<void> appendEffect(Block block, Block effect);
  QORResult<void> removeEffect(Block block, std::uint32_t index);
  QORResult<bool> hasEffectEnabled(Block block);
  QORResult<void> setEffectEnabled(Block effect, bool enabled);
  QORResult<bool> isEffectEnabled(Block effect);
  // ---- end of blocks: shapes, visibility, selection, placeholders, grouping, fills, effects, blur ----

  // ---- Blocks: identity, stacking flags, opacity, blend mode, stroke (qor_identity.cpp, qor_opacity.cpp, qor_stroke.cpp) ----
  // Name, export inclusion and the always-on flags of the block's common
  // properties, and its UUID. Setting one always-on flag clears the other.
  QORResult<void> setAlwaysOnTop(Block block, bool value);
  QORResult<bool> isAlwaysOnTop(Block block);
  QORResult<void> setAlwaysOnBottom(Block block, bool value);
  QORResult<bool> isAlwaysOnBottom(Block block);
  QORResult<void> setIncludedInExport(Block block, bool value);
  QORResult<bool> isIncludedInExport(Block block);
  QORResult<void> setName(Block block, const std::string& name);
  QORResult<std::string> getName(Block block);
  QORResult<std::string> getUUID(Block block);

  // Opacity (finite, in [0, 1]; scope "layer/opacity") and blend mode (scope
  // "layer/blendMode", synchronised as "blend/mode"). The scene forms of the
  // support tests take the scene's entity service.
  QORResult<bool> supportsOpacity(Block block);
  QORResult<float> getOpacity(Block block);
  QORResult<void> setOpacity(Block block, float opacity);
  QORResult<bool> supportsBlendMode(Block block);
  QORResult<types::BlendMode> getBlendMode(Block block);
  QORResult<void> setBlendMode(Block block, types::BlendMode mode);

  // Stroke of the block's own entity. Every write checks the scope
  // "stroke/change" and synchronises its "stroke/..." key; the overprint
  // flag lives with the fill's in OverprintProps.
  static QORResult<bool> hasStroke(const entities::SceneEntitiesService& entities, Block block);
  QORResult<bool> hasStroke(Block block);
  QORResult<bool> getStrokeEnabled(Block block);
  QORResult<void> setStrokeEnabled(Block block, bool enabled);
  QORResult<types::Color> getStrokeColor(Block block);
  QORResult<std::array<float, 4>> getStrokeColorRGBA(Block block);
  QORResult<void> setStrokeColor(Block block, const types::Color& color);
  QORResult<float> getStrokeWidth(Block block);
  QORResult<void> setStrokeWidth(Block block, float width);
  QORResult<types::StrokeStyle> getStrokeStyle(Block block);
  QORResult<void> setStrokeStyle(Block block, types::StrokeStyle style);
  QORResult<types::StrokePosition> getStrokePosition(Block block);
  QORResult<void> setStrokePosition(Block block, types::StrokePosition position);
  QORResult<types::StrokeCornerGeometry> getStrokeCornerGeometry(Block block);
  QORResult<void> setStrokeCornerGeometry(Block block, types::StrokeCornerGeometry geometry);
  QORResult<types::StrokeCap> getStrokeCap(Block block);
  QORResult<void> setStrokeCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeStartCap(Block block);
  QORResult<void> setStrokeStartCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeEndCap(Block block);
  QORResult<void> setStrokeEndCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeDashStartCap(Block block);
  QORResult<void> setStrokeDashStartCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeDashEndCap(Block block);
  QORResult<void> setStrokeDashEndCap(Block block, types::StrokeCap cap);
  QORResult<std::vector<float>> getStrokeDashArray(Block block);
  QORResult<void> setStrokeDashArray(Block block, std::vector<float> dashArray);
  QORResult<float> getStrokeDashOffset(Block block);
  QORResult<void> setStrokeDashOffset(Block block, float offset);
  QORResult<void> setStrokeOverprint(Block block, bool overprint);
  QORResult<bool> getStrokeOverprint(Block block);

  // Drop shadow (qor_drop_shadow.cpp): offsets finite, blur radii finite and
  // not negative; scope "appearance/shadow"; keys "dropShadow/...".
  QORResult<bool> supportsDropShadow(Block block);
  QORResult<bool> isDropShadowEnabled(Block block);
  QORResult<void> setDropShadowEnabled(Block block, bool enabled);
  QORResult<types::Color> getDropShadowColor(Block block);
  QORResult<void> setDropShadowColor(Block block, const types::Color& color);
  QORResult<std::array<float, 4>> getDropShadowColorRGBA(Block block);
  QORResult<void> setDropShadowColorRGBA(Block block, float r, float g, float b, float a);
  QORResult<float> getDropShadowOffsetX(Block block);
  QORResult<void> setDropShadowOffsetX(Block block, float offset);
  QORResult<float> getDropShadowOffsetY(Block block);
  QORResult<void> setDropShadowOffsetY(Block block, float offset);
  QORResult<float> getDropShadowBlurRadiusX(Block block);
  QORResult<void> setDropShadowBlurRadiusX(Block block, float radius);
  QORResult<float> getDropShadowBlurRadiusY(Block block);
  QORResult<void> setDropShadowBlurRadiusY(Block block, float radius);
  QORResult<bool> getDropShadowClip(Block block);
  QORResult<void> setDropShadowClip(Block block, bool clip);

  // Background colour flag and sRGB colour (qor_background_color.cpp; the
  // other members through api/qor_background_color.h). Flag and colour
  // check the scope "fill/change".
  QORResult<bool> supportsBackgroundColor(Block block);
  QORResult<bool> isBackgroundColorEnabled(Block block);
  QORResult<void> setBackgroundColorEnabled(Block block, bool enabled);
  QORResult<std::array<float, 4>> getBackgroundColorRGBA(Block block);
  QORResult<void> setBackgroundColorRGBA(Block block, float r, float g, float b, float a);
  // ---- end of blocks: identity, stacking flags, opacity, blend mode, stroke ----

  // ---- Blocks: crop and content fill (qor_crop.cpp, qor_crop_fitting.cpp, qor_content_fill.cpp) ----
  // The crop places the fill's content in the frame: scales (negative
  // mirrors), rotation in radians, translation as a fraction of the frame.
  // A block without a Crop reads as scales 1, rotation 0, translation 0; the
  // setters create it. Setters check the block, the scope "layer/crop" and
  // that the value is finite, in that order; the scale and translation
  // setters switch a present content fill mode to Crop.
  QORResult<bool> supportsCrop(Block block);
  QORResult<float> getCropScaleX(Block block);
  QORResult<float> getCropScaleY(Block block);
  QORResult<float> getCropRotation(Block block);
  QORResult<float> getCropTranslationX(Block block);
  QORResult<float> getCropTranslationY(Block block);
  QORResult<float> getCropScaleRatio(Block block);
  QORResult<void> setCropScaleX(Block block, float scaleX);
  QORResult<void> setCropScaleY(Block block, float scaleY);
  QORResult<void> setCropTranslationX(Block block, float translationX);
  QORResult<void> setCropTranslationY(Block block, float translationY);
  QORResult<void> setCropScaleRatio(Block block, float ratio);
  QORResult<void> setCropRotation(Block block, float angle);
  // The crop's aspect-ratio lock ("BLOCK.NOT_VALID" for an invalid block).
  QORResult<bool> isCropAspectRatioLocked(Block block);
  QORResult<void> setCropAspectRatioLocked(Block block, bool locked);
  // Whole-crop changes (qor_crop_fitting.cpp): zoom so the content just
  // fills the frame (never below the minimum ratio), back to the covering
  // crop in Cover mode, and mirroring in place (no scope; asks for an undo
  // step).
  QORResult<void> adjustCropToFillFrame(Block block, float minScaleRatio);
  QORResult<void> resetCrop(Block block);
  QORResult<void> flipCropHorizontal(Block block);
  QORResult<void> flipCropVertical(Block block);
  // Content fill mode and alignments (qor_content_fill.cpp). Setters check
  // the scope "layer/crop" and never add the component.
  QORResult<bool> supportsContentFillMode(Block block);
  QORResult<types::ContentFillMode> getContentFillMode(Block block);
  QORResult<void> setContentFillMode(Block block, types::ContentFillMode mode);
  QORResult<types::HorizontalContentFillAlignment> getContentFillHorizontalAlignment(Block block);
  QORResult<void> setContentFillHorizontalAlignment(Block block, types::HorizontalContentFillAlignment alignment);
  QORResult<types::VerticalContentFillAlignment> getContentFillVerticalAlignment(Block block);
  QORResult<void> setContentFillVerticalAlignment(Block block, types::VerticalContentFillAlignment alignment);
  // ---- end of blocks: crop and content fill ----

  // ---- Properties by key (qor_properties.cpp, qor_property_queries.cpp) ----
  // A key of the property table is served by its record; any other key names
  // a member of the block type's props component ("text/fontSize"). Reads
  // and writes of another type than the key's answer the getter or setter
  // mismatch error naming the key's type; unknown keys on a valid block
  // answer "BLOCK.PROPERTY_NOT_FOUND_WITH_HINT" listing the block's keys.
  QORResult<std::vector<std::string>> findAllProperties(Block block);
  QORResult<reflection::PropertyType> getPropertyType(const std::string& key);
  QORResult<bool> isPropertyReadable(const std::string& key);
  QORResult<bool> isPropertyWritable(const std::string& key);
  QORResult<std::vector<std::string>> getEnumValues(const std::string& key);

  QORResult<bool> getBool(Block block, const std::string& key);
  QORResult<void> setBool(Block block, const std::string& key, bool value);
  QORResult<int> getInt(Block block, const std::string& key);
  QORResult<void> setInt(Block block, const std::string& key, int value);
  // Font sizes are stored in points and exchanged in pixels when the root
  // scene's font size unit is Pixel.
  QORResult<float> getFloat(Block block, const std::string& key);
  QORResult<void> setFloat(Block block, const std::string& key, float value);
  QORResult<double> getDouble(Block block, const std::string& key);
  QORResult<void> setDouble(Block block, const std::string& key, double value);
  QORResult<std::string> getString(Block block, const std::string& key);
  QORResult<void> setString(Block block, const std::string& key, const std::string& value);
  QORResult<types::Color> getColor(Block block, const std::string& key);
  QORResult<void> setColor(Block block, const std::string& key, const types::Color& value);
  QORResult<std::string> getEnum(Block block, const std::string& key);
  QORResult<void> setEnum(Block block, const std::string& key, const std::string& value);
  QORResult<std::vector<types::GradientColorStop>> getGradientColorStops(Block block, const std::string& key);
  QORResult<void> setGradientColorStops(Block block, const std::string& key,
                                        const std::vector<types::GradientColorStop>& stops);
  // Colour conveniences by key (qor_color_accessors.cpp): a colour outside
  // [0, 1] is refused before the key is looked at; reads of another colour
  // space answer "BLOCK.COLOR_NOT_IN_COLOR_SPACE".
  QORResult<void> setColorRGBA(Block block, const std::string& key, float r, float g, float b, float a);
  QORResult<std::array<float, 4>> getColorRGBA(Block block, const std::string& key);
  QORResult<void> setColorSpot(Block block, const std::string& key, const std::string& name, float tint);
  QORResult<std::string> getColorSpotName(Block block, const std::string& key);
  QORResult<float> getColorSpotTint(Block block, const std::string& key);
  // The set keeps the first source of each width, ordered by width; it is
  // read widest first.
  QORResult<std::vector<types::Source>> getSourceSet(Block block, const std::string& key);
  QORResult<void> setSourceSet(Block block, const std::string& key, const std::vector<types::Source>& sources);
  // The engine's cache of resolved property keys.
  PropertyKeyCache& propertyKeys();
  // ---- end of properties by key ----

  // ---- Animation slots (qor_animations.cpp) ----
  // A new animation block of a type ("fade" or "//velmar.qor/animation/fade"),
  // attached to nothing.
  QORResult<Block> createAnimation(const std::string& type);
  // False for cameras, scenes and render blocks.
  QORResult<bool> supportsAnimation(Block block);
  // The animation in a slot, or the null id when the slot is empty.
  QORResult<Block> getInAnimation(Block block);
  QORResult<Block> getLoopAnimation(Block block);
  QORResult<Block> getOutAnimation(Block block);
  // Fill a slot (scope "appearance/animation"); the animation that was there
  // stays alive, connected to nothing.
  QORResult<void> setInAnimation(Block block, Block animation);
  QORResult<void> setLoopAnimation(Block block, Block animation);
  QORResult<void> setOutAnimation(Block block, Block animation);
  // ---- end of animation slots ----

  // ---- Export (qor_export.cpp) ----
  // Exports a block (a page, a scene, a group or any other block) as the
  // MIME type's file: PNG, JPEG, WebP, TGA, raw RGBA pixels, SVG or PDF (a
  // scene gives one PDF page per page). The callback runs once, before the
  // call returns or in a later update when the export waits for loading
  // blocks; the scene is as before when it runs.
  void exportToBuffer(Block block, const std::string& mimeType, std::function<void(QORResult<types::Data>)> callback,
                      const ExportOptions& options);
  // The export and a colour mask of it: pixels the mask colour (each
  // component in [0, 1]) paints become that colour in the mask, all others
  // white. The callback receives the image, then the mask; on failure both
  // carry the error. The mask colour setting is as before when it runs.
  void exportWithColorMaskToBuffer(Block block, const std::string& mimeType, float maskColorR, float maskColorG,
                                   float maskColorB,
                                   std::function<void(QORResult<types::Data>, QORResult<types::Data>)> callback,
                                   const ExportOptions& options);
  // ---- end of export ----

  // ---- Audio (qor_audio.cpp) ----
  // The sound of a page, track, group or block (a scene: its first page)
  // from timeOffset for duration seconds (0: the whole target) as a WAV file
  // of 32-bit float samples ("audio/wav") or an M4A file ("audio/mp4",
  // "audio/x-m4a"), at 48000 Hz in two channels. progress gets (rendered,
  // encoded, total) 10-ms frames; result runs once, in a later update (at
  // once when the export is refused).
  void exportAudioToBuffer(Block block, double timeOffset, double duration, const std::string& mimeType,
                           std::function<void(std::int32_t, std::int32_t, std::int32_t)> progress,
                           std::function<void(QORResult<types::Data>)> result, const ExportAudioOptions& options);
  // An MP4 file (H.264 and AAC) of a page from timeOffset for duration
  // seconds at options.framerate, rendered one frame per update. progress
  // gets (rendered, in the file, total) frames; result runs once, in a later
  // update (at once when the export is refused).
  void exportVideoToBuffer(Block block, double timeOffset, double duration, const std::string& mimeType,
                           std::function<void(std::int32_t, std::int32_t, std::int32_t)> progress,
                           std::function<void(QORResult<types::Data>)> result, const ExportVideoOptions& options);
  // Thumbnail sequences, advanced in later updates: a video's frames (or a
  // block's renderings) between two times, and an audio waveform in chunks.
  // The completion runs once per result; an error ends the request. A
  // refused request gets its error through the completion and returns 0.
  // The completion is destroyed when its request ends.
  ThumbnailRequest generateVideoThumbnailSequence(Block block, std::int32_t thumbnailHeight, double timeBegin,
                                                  double timeEnd, std::int32_t numberOfFrames,
                                                  std::function<void(QORResult<VideoThumbnailResult>)> completion);
  ThumbnailRequest generateAudioThumbnailSequence(Block block, std::int32_t samplesPerChunk, double timeBegin,
                                                  double timeEnd, std::int32_t numberOfSamples,
                                                  std::int32_t numberOfChannels,
                                                  std::function<void(QORResult<AudioThumbnailResult>)> completion);
  // Either kind of request; unknown handles are ignored.
  void cancelThumbnailSequence(ThumbnailRequest request);
  // JPEG images, the completion called once: a video fill's thumbnail, an
  // atlas of its frames, an atlas of a page at evenly spaced times.
  void getVideoFillThumbnail(Block fill, std::int32_t thumbnailHeight,
                             std::function<void(QORResult<types::Data>)> completion);
  void getVideoFillThumbnailAtlas(Block fill, std::int32_t columns, std::int32_t rows, std::int32_t thumbnailHeight,
                                  std::function<void(QORResult<types::Data>)> completion);
  void getPageThumbnailAtlas(Block page, std::int32_t columns, std::int32_t rows, std::int32_t thumbnailHeight,
                             std::function<void(QORResult<types::Data>)> completion);
  // Starts the audio output device of an engine that plays to one; nothing
  // while the application is paused or for an offline engine.
  QORResult<void> startAudioOutputDevice();
  // While paused the engine leaves audio alone: the output device stops and
  // every block's sound and video decoder is released.
  void setAppIsPaused(bool paused);
  // ---- end of audio ----

  // ---- Settings by key path (qor_settings_by_key.cpp, qor_setting_discovery.cpp) ----
  // A key path names a setting through its groups ("page/title/color"); the
  // accessors drop one leading "qor://" or "dravik://". Each write announces
  // a settings change. The key "role" of the enumeration accessors reaches
  // setRole and getRole.
  QORResult<void> setSettingBool(const std::string& keypath, bool value);
  QORResult<bool> getSettingBool(const std::string& keypath);
  QORResult<void> setSettingInt(const std::string& keypath, int value);
  QORResult<int> getSettingInt(const std::string& keypath);
  QORResult<void> setSettingFloat(const std::string& keypath, float value);
  QORResult<float> getSettingFloat(const std::string& keypath);
  QORResult<void> setSettingString(const std::string& keypath, const std::string& value);
  QORResult<std::string> getSettingString(const std::string& keypath);
  QORResult<void> setSettingColor(const std::string& keypath, const types::Color& value);
  QORResult<types::Color> getSettingColor(const std::string& keypath);
  // Replaces only the four components of the stored colour.
  QORResult<void> setSettingColorRGBA(const std::string& keypath, float r, float g, float b, float a);
  QORResult<std::array<float, 4>> getSettingColorRGBA(const std::string& keypath);
  QORResult<void> setSettingEnum(const std::string& keypath, const std::string& value);
  QORResult<std::string> getSettingEnum(const std::string& keypath);
  // Discovery works on the record type alone and takes key paths as given.
  std::vector<std::string> findAllSettings();
  QORResult<reflection::PropertyType> getSettingType(const std::string& keypath);
  QORResult<std::vector<std::string>> getSettingEnumOptions(const std::string& keypath);
  // ---- end of settings by key path ----

  // ---- History handles and text variables (qor_history_handles.cpp, qor_text_variables.cpp) ----
  // A new history is not made active.
  History createHistory();
  QORResult<void> destroyHistory(History history);
  QORResult<void> setActiveHistory(History history);
  // ---- Undo and redo (qor_history.cpp) ----
  // The active history, created on first use.
  History getActiveHistory();
  // Queue one step back or forward when the active history has one; the
  // scene changes in the next update.
  QORResult<void> undo();
  QORResult<void> redo();
  QORResult<bool> canUndo();
  QORResult<bool> canRedo();
  // Records the scene's present state as an undo step in the next update.
  QORResult<void> addUndoStep();
  // Drops the current undo step; the scene keeps its state.
  QORResult<void> removeUndoStep();
  // Called after an update in which a history changed (Changed) or another
  // history became active (Activated).
  Subscription subscribeToHistoryWithKind(std::function<void(editor::HistoryUpdate)> callback);
  // ---- end of undo and redo ----

  // ---- Editor environment (qor_editor_environment.cpp) ----
  // Distances from the viewport edges that framing keeps free; finite and
  // not negative.
  QORResult<void> setSafeAreaInsets(const types::OuterMargin2D& insets);
  types::OuterMargin2D getSafeAreaInsets();
  // The process's virtual memory size and the system's free memory, bytes.
  QORResult<std::int64_t> getUsedMemory();
  QORResult<std::int64_t> getAvailableMemory();
  // The largest side of an export, in pixels.
  QORResult<std::int32_t> getMaxExportSize();
  // The cursor the editor asks the host to show (editor::CursorType) and
  // its rotation.
  std::uint32_t getCursorType();
  float getCursorRotation();
  // Whether the user is in the middle of a crop, transform, move, drag
  // selection or touch gesture.
  bool unstable_isInteractionHappening();
  // Changes of the editor state, of the selection and clicks on blocks,
  // delivered after the update in which they happened.
  Subscription subscribeToEditorState(std::function<void()> callback);
  Subscription subscribeToSelectionChange(std::function<void()> callback);
  Subscription subscribeToBlockClicked(std::function<void(Block)> callback);
  // ---- end of editor environment ----

  // ---- Movement constraints (qor_movement_constraints.cpp) ----
  // Targets are blocks and block types ("graphic" or "//velmar.qor/graphic");
  // an empty list means the scene. The getter answers -1 for no constraint.
  QORResult<void> setMovementConstraint(const std::vector<std::variant<Block, std::string>>& targets, float value);
  QORResult<float> getMovementConstraint(Block block);
  QORResult<void> removeMovementConstraint(const std::vector<std::variant<Block, std::string>>& targets);
  // ---- end of movement constraints ----
  QORResult<void> setVariableString(const std::string& name, const std::string& value);
  QORResult<std::string> getVariableString(const std::string& name);
  std::vector<std::string> findAllVariables();
  QORResult<void> removeVariable(const std::string& name);
  // Whether the block's text holds a "{{" with a "}}" after it; false for a
  // block without text.
  QORResult<bool> referencesAnyVariables(Block block);
  // ---- end of history handles and text variables ----

  // ---- Spot colours (qor_spot_colors.cpp) ----
  // The names of the spot colour table, in the table's order.
  std::vector<std::string> findAllSpotColors();
  // The name's approximations; none for an unknown name, which a read does
  // not create.
  std::optional<types::RGBColor> getSpotColorRGB(const std::string& name);
  std::optional<types::CMYKColor> getSpotColorCMYK(const std::string& name);
  // Sets one approximation, creating the name (the other one unknown).
  void setSpotColorRGB(const std::string& name, const types::RGBColor& rgb);
  void setSpotColorCMYK(const std::string& name, const types::CMYKColor& cmyk);
  // Forgets the name's approximations; an unknown name is no error.
  QORResult<void> removeSpotColor(const std::string& name);
  // The spot colour a kind of cut-out line is printed with.
  std::string getSpotColorForCutoutType(types::CutoutType type);
  void setSpotColorForCutoutType(types::CutoutType type, const std::string& name);

  // ---- Timing capabilities (qor_timeline_capabilities.cpp) ----
  static QORResult<bool> supportsDuration(const entities::SceneEntitiesService& entities, Block block);
  static QORResult<bool> supportsTimeOffset(const entities::SceneEntitiesService& entities, Block block);
  static QORResult<bool> supportsTrim(const entities::SceneEntitiesService& entities, Block block);
  static QORResult<bool> supportsPlaybackTime(const entities::SceneEntitiesService& entities, Block block);
  // The same questions about the engine's scene.
  QORResult<bool> supportsDuration(Block block);
  QORResult<bool> supportsTimeOffset(Block block);
  QORResult<bool> supportsTrim(Block block);
  QORResult<bool> supportsPlaybackTime(Block block);
  // "BLOCK.NOT_VALID" for an id that names no live design block.
  QORResult<bool> supportsPlaybackControl(Block block);
  // ---- end of timing capabilities ----

  // ---- Playback state (qor_playback.cpp) ----
  // Start or stop playback: a page stops single blocks (and solo playback),
  // a single block stops pages. "EDITOR.BLOCK_NO_PLAYBACK_SUPPORT" without
  // a playback time.
  QORResult<bool> isPlaying(Block block);
  QORResult<void> setPlaying(Block block, bool playing);
  // The playback head in seconds: set to max(seconds, 0) (NaN gives 0), no
  // upper bound; the local times of the blocks follow at once.
  QORResult<void> setPlaybackTime(Block block, double seconds);
  QORResult<double> getPlaybackTime(Block block);
  // False while the block lies outside the current playback frame.
  QORResult<bool> isVisibleAtCurrentPlaybackTime(Block block);
  // At most one block plays solo; disabling on any block clears it.
  QORResult<void> setSoloPlaybackEnabled(Block block, bool enabled);
  QORResult<bool> isSoloPlaybackEnabled(Block block);
  // ---- end of playback state ----

  // ---- Page duration source (qor_page_duration_source.cpp) ----
  // Whether `block` may define the duration of `page`: false for a block
  // without a finite duration; an error when `page` is no page or the block
  // belongs to another page.
  QORResult<bool> supportsPageDurationSource(Block page, Block block);
  // Makes `source` the only duration source of its page.
  QORResult<void> setPageDurationSource(Block page, Block source);
  // On a scene or a page: clears every duration source below it; in every
  // case clears the block's own mark.
  QORResult<void> removePageDurationSource(Block block);
  QORResult<bool> isPageDurationSource(Block block);
  // ---- end of page duration source ----

  // ---- Adding a loaded file to a source set (qor_source_set_loading.cpp) ----
  // `key` must name a readable source set of the block. The image is loaded
  // (or taken from the image cache) to learn its pixel size; the new source
  // replaces one of the same width. `completion` runs exactly once, possibly
  // before the call returns, else during a later update().
  // The returned result is always success; the outcome goes to `completion`.
  QORResult<void> addImageFileURIToSourceSet(Block block, const std::string& key, const std::string& uri,
                                             std::function<void(const QORResult<void>&)> completion);
  // The video is opened to learn its display size; a file without a video
  // track answers "BLOCK.VIDEO_LOAD_FAILED" and a block that is not a video
  // fill "BLOCK.TARGET_NOT_A_VIDEO_FILL".
  QORResult<void> addVideoFileURIToSourceSet(Block block, const std::string& key, const std::string& uri,
                                             std::function<void(const QORResult<void>&)> completion);
  // ---- end of adding a loaded file to a source set ----

  // ---- text ranges ----
  // Ranges are grapheme indices of the block's text, [from, to); -1 leaves a
  // bound open. replaceText: both open = the whole text, only `to` open =
  // insert at `from`, only `from` open = from the start (scope "text/edit").
  QORResult<void> replaceText(Block block, const std::string& text, std::int32_t from, std::int32_t to);
  // Removes [from, to); an open `from` is 0, an open `to` the text end; an
  // empty range removes the grapheme before it (scope "text/edit").
  QORResult<void> removeText(Block block, std::int32_t from, std::int32_t to);
  // Colour of a range (scope "fill/change"); both open = the whole text.
  QORResult<void> setTextColor(Block block, const types::Color& color, std::int32_t from, std::int32_t to);
  // The distinct colours of a range, in text order.
  QORResult<std::vector<types::Color>> getTextColors(Block block, std::int32_t from, std::int32_t to);
  // Case of a range (scope "text/character"); text no run covers reads Normal.
  QORResult<void> setTextCase(Block block, text::TextCase textCase, std::int32_t from, std::int32_t to);
  QORResult<std::vector<text::TextCase>> getTextCases(Block block, std::int32_t from, std::int32_t to);
  // Kerning of a range (finite, checked first; scope "text/character"); a
  // range no run covers reads [0].
  QORResult<void> setTextKerning(Block block, float kerning, std::int32_t from, std::int32_t to);
  QORResult<std::vector<float>> getTextKernings(Block block, std::int32_t from, std::int32_t to);
  // ---- end of text ranges ----

  // ---- text styles, typefaces, paragraphs and lines ----
  // (qor_text_fonts.cpp, qor_text_typefaces.cpp, qor_text_decorations.cpp,
  // qor_text_paragraphs.cpp, qor_text_lines.cpp, qor_font_metrics.cpp)
  // Ranges as for the text ranges above. Fonts come from the typefaces of
  // the document typeface source: a weight or slant the run's typeface has
  // no font for is an error ("BLOCK.TEXT_UNSUPPORTED_FONT_WEIGHT" / "..._STYLE")
  // after the runs that have one were changed.
  QORResult<void> setTextFontWeight(Block block, text::FontWeight weight, std::int32_t from, std::int32_t to);
  QORResult<std::vector<text::FontWeight>> getTextFontWeights(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> setTextFontStyle(Block block, text::FontStyle style, std::int32_t from, std::int32_t to);
  QORResult<std::vector<text::FontStyle>> getTextFontStyles(Block block, std::int32_t from, std::int32_t to);
  // Sizes in the scene's font size unit (pixels when the root scene's unit
  // is Pixel, else points); positive and finite, checked first. Over the
  // whole text the block's own size changes too.
  QORResult<void> setTextFontSize(Block block, float size, std::int32_t from, std::int32_t to);
  QORResult<std::vector<float>> getTextFontSizes(Block block, std::int32_t from, std::int32_t to);
  // Bold (weight 700 against 400) and italic toggles of a range, decided by
  // the fonts of the range; can-toggle answers false where the scope
  // "text/character" is denied.
  QORResult<bool> canToggleBoldFont(Block block, std::int32_t from, std::int32_t to);
  QORResult<bool> canToggleItalicFont(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> toggleBoldFont(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> toggleItalicFont(Block block, std::int32_t from, std::int32_t to);
  // The whole block in the font file of the typeface; runs lose their own.
  QORResult<void> setFont(Block block, const std::string& fontFileUri, const assets::Typeface& typeface);
  // The typeface on a range, each run keeping its weight and slant where the
  // typeface has them (else the nearest font).
  QORResult<void> setTypeface(Block block, const assets::Typeface& typeface, std::int32_t from, std::int32_t to);
  QORResult<assets::Typeface> getTypeface(Block block);
  QORResult<std::vector<assets::Typeface>> getTypefaces(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> setTextDecoration(Block block, const text::TextDecorationConfig& config, std::int32_t from,
                                    std::int32_t to);
  QORResult<std::vector<text::TextDecorationConfig>> getTextDecorations(Block block, std::int32_t from,
                                                                       std::int32_t to);
  // Paragraphs are the pieces of the text between line feeds. A negative
  // index addresses every paragraph (setters) or is refused (getters).
  QORResult<void> setTextListStyle(Block block, text::ListStyle style, std::int32_t paragraphIndex,
                                   std::optional<std::int32_t> listLevel);
  QORResult<text::ListStyle> getTextListStyle(Block block, std::int32_t paragraphIndex);
  QORResult<void> setTextListLevel(Block block, std::int32_t listLevel, std::int32_t paragraphIndex);
  QORResult<std::int32_t> getTextListLevel(Block block, std::int32_t paragraphIndex);
  QORResult<void> setTextHorizontalAlignment(Block block, std::optional<types::HorizontalTextAlignment> alignment,
                                             std::int32_t paragraphIndex);
  QORResult<std::optional<types::HorizontalTextAlignment>> getTextHorizontalAlignment(Block block,
                                                                                      std::int32_t paragraphIndex);
  QORResult<void> setTextLineHeight(Block block, std::optional<float> lineHeight, std::int32_t paragraphIndex);
  QORResult<float> getTextLineHeight(Block block, std::int32_t paragraphIndex);
  QORResult<std::vector<std::int32_t>> getTextParagraphIndices(Block block, std::int32_t from, std::int32_t to);
  // The drawn lines of the block's text as laid out in its frame: line i is
  // the i-th line that is not hidden outside the frame, for all three.
  QORResult<std::int32_t> getTextVisibleLineCount(Block block);
  QORResult<std::array<float, 4>> getTextVisibleLineGlobalBoundingBoxXYWH(Block block, std::int32_t lineIndex);
  QORResult<std::string> getTextVisibleLineContent(Block block, std::int32_t lineIndex);
  QORResult<types::HorizontalTextAlignment> getTextEffectiveHorizontalAlignment(Block block);
  // Whether the text cursor lies in the input method's composition; false
  // while no text block is edited.
  bool unstable_isTextCursorInCompositionRange();
  // The vertical metrics of a font file in font units; `callback` runs once,
  // at once when the font is loaded, else during a later update().
  void getFontMetrics(const std::string& fontFileUri, std::function<void(QORResult<text::FontMetrics>)> callback);
  // ---- end of text styles, typefaces, paragraphs and lines ----

  // ---- Durations and time offsets (qor_timeline_durations.cpp) ----
  // setDuration: "EDITOR.BLOCK_NO_DURATION_SUPPORT" without Duration,
  // "EDITOR.NEGATIVE_DURATION" below 0 (0 and infinity are durations, NaN is
  // refused); a page becomes its own duration source again; the block's
  // animations are fitted to the new duration. getDuration refreshes the
  // timing first; a scene's is the sum of its pages' durations and offsets.
  QORResult<void> setDuration(Block block, double seconds);
  QORResult<double> getDuration(Block block);
  // Start relative to the parent, unbounded.
  QORResult<void> setTimeOffset(Block block, double seconds);
  QORResult<double> getTimeOffset(Block block);
  // "EDITOR.NO_SCENE_AVAILABLE" for an id that is no scene.
  QORResult<double> getTotalSceneDuration(Block scene);
  // ---- end of durations and time offsets ----

  // ---- Buffers (qor_buffers.cpp) ----
  // In-memory byte buffers addressed as "buffer://<id>" (the rules are
  // engine/resources/buffer_operations.h).
  std::string createBuffer();
  QORResult<void> destroyBuffer(const std::string& uri);
  QORResult<void> setBufferData(const std::string& uri, std::uint32_t offset, const types::Data& data);
  QORResult<types::Data> getBufferData(const std::string& uri, std::uint32_t offset, std::uint32_t length);
  QORResult<void> setBufferLength(const std::string& uri, std::uint32_t length);
  QORResult<std::uint32_t> getBufferLength(const std::string& uri);
  QORResult<std::vector<std::pair<std::string, types::Data>>> cloneBuffers();
  QORResult<void> restoreBuffers(const std::vector<std::pair<std::string, types::Data>>& buffers);
  // ---- end of buffers ----

  // ---- URIs, MIME types and colour spaces (qor_uri_resolution.cpp) ----
  // A resolver the host supplies; an empty function brings back the
  // "basePath" rule. A synchronous resolver runs in a command during the
  // next update, an asynchronous one at once with a completion.
  QORResult<void> setURIResolver(const std::function<std::string(const std::string&)>& resolver);
  QORResult<void> setURIResolverAsync(
      const std::function<void(const std::string&, std::function<void(QORResult<std::string>)>)>& resolver);
  // The URI as the engine loads it: through the host's resolver, else
  // joined onto the "basePath" setting (at once).
  void getAbsoluteURI(const std::string& uri, std::function<void(QORResult<std::string>)> callback);
  // The "basePath" rule alone, without the host's resolver.
  std::string defaultURIResolver(const std::string& uri);
  // The MIME type the resource registry found for the loaded resource
  // ("unknown" when none); "FETCH.URL_PARSE_FAILED" for a text that is no
  // URI, "FETCH.RESOURCE_FAILED" when it does not load.
  void getMimeType(const std::string& uri, std::function<void(QORResult<std::string>)> callback);
  // 0 sRGB, 2 refused ("BLOCK.COLOR_SPACE_CONVERSION_NOT_SUPPORTED"),
  // any other value CMYK; spot colours through the scene's approximations.
  QORResult<types::Color> convertColorToColorSpace(const types::Color& color, std::uint8_t colorSpace);
  // ---- end of URIs ----

  // ---- The resources a scene uses (qor_scene_resources.cpp) ----
  // The loaded resources that blocks and the font settings use whose URI
  // is not an HTTP(S) one, by URI and size, sorted.
  QORResult<std::vector<TransientResource>> findAllTransientResources();
  // The http, https and file URIs of image fills, video fills and audio.
  QORResult<std::vector<std::string>> findAllMediaURIs();
  // Every block and document typeface using `currentUri` uses
  // `relocatedUri` instead; both are loaded afresh. Both are parsed first:
  // a text that is no URI changes nothing.
  QORResult<void> relocateResource(const std::string& currentUri, const std::string& relocatedUri);
  // The bytes of a transient resource in chunks of `chunkSize` (0: all at
  // once) until `onChunk` answers false.
  QORResult<void> getResourceData(const std::string& uri, std::uint32_t chunkSize,
                                  const std::function<bool(types::Data)>& onChunk);
  // Loads again the resources the blocks (and what is below them; all
  // blocks for an empty list) use; an invalid block gives its error at once.
  void forceLoadResources(const std::vector<Block>& blocks, std::function<void(QORResult<void>)> callback);
  // ---- end of scene resources ----

  // ---- Media playback settings (qor_playback_control.cpp) ----
  // "EDITOR.BLOCK_NO_PLAYBACK_CONTROL_SUPPORT" without PlaybackControl.
  // The volume is clamped to [0, 1]; a video fill faster than 3 reads muted.
  QORResult<void> setLooping(Block block, bool looping);
  QORResult<bool> isLooping(Block block);
  QORResult<void> setMuted(Block block, bool muted);
  QORResult<bool> isMuted(Block block);
  QORResult<bool> isForceMuted(Block block);
  QORResult<void> setVolume(Block block, float volume);
  QORResult<float> getVolume(Block block);
  QORResult<float> getPlaybackSpeed(Block block);
  // "EDITOR.PLAYBACK_SPEED_TOO_LOW" below 0.25, "EDITOR.PLAYBACK_SPEED_OUT_OF_RANGE"
  // above 3 unless the block is a video fill. The speed is stored, then the
  // blocks showing a medium that does not loop are refitted (errors of the
  // medium's total duration come after the store).
  QORResult<void> setPlaybackSpeed(Block block, float speed);
  // ---- end of media playback settings ----

  // ---- Media resources and trim (qor_media_resources.cpp) ----
  // The total duration of the medium behind a video fill or audio block.
  QORResult<double> getAVResourceTotalDuration(Block block);
  QORResult<void> setTrimOffset(Block block, double seconds);
  QORResult<double> getTrimOffset(Block block);
  QORResult<void> setTrimLength(Block block, double seconds);
  QORResult<double> getTrimLength(Block block);
  // Display size of a video fill's loaded video ("EDITOR.AV_OPERATION_VIDEO_ONLY"
  // for other blocks, "EDITOR.VIDEO_NOT_LOADED" while it loads).
  QORResult<std::int32_t> getVideoWidth(Block block);
  QORResult<std::int32_t> getVideoHeight(Block block);
  // Loads (a failed one again) the medium of a video fill or audio block;
  // the completion is called once.
  void forceLoadAVResource(Block block, std::function<void(const QORResult<void>&)> completion);
  QORResult<bool> unstable_isAVResourceLoaded(Block block);
  // The audio tracks of the video behind a video fill (or a block with one).
  QORResult<std::int32_t> getAudioTrackCountFromVideo(Block block);
  QORResult<std::vector<AudioTrackInfo>> getAudioInfoFromVideo(Block block);
  // ---- end of media resources and trim ----

  // ---- Timeline editing and media into blocks (qor_media_blocks.cpp) ----
  // Cuts a timed block at `time` seconds from its start; the new block holds
  // the second part (engine/operations/block_split.h).
  QORResult<Block> split(Block block, double time, const operations::SplitOptions& options);
  // Audio blocks playing audio tracks of the video behind a video fill (or a
  // block with one), each an M4A file in a new buffer.
  QORResult<Block> createAudioFromVideo(Block block, std::int32_t trackIndex,
                                        const operations::AudioFromVideoOptions& options);
  QORResult<std::vector<Block>> createAudiosFromVideo(Block block, const operations::AudioFromVideoOptions& options);
  // Caption blocks, one per cue of a SubRip or WebVTT file, unattached; the
  // completion is called once.
  void createCaptionsFromURI(const std::string& uri, std::function<void(QORResult<std::vector<Block>>)> completion);
  // ---- end of timeline editing and media into blocks ----

  // ---- Edit mode (qor_edit_mode.cpp) ----
  // The host name of the current mode ("Transform", "Playback", ... or the
  // custom name). Setting a mode other than playback stops playback; an
  // empty base is no base.
  std::string getEditMode();
  void setEditMode(const std::string& mode, const std::string& base);
  // ---- end of edit mode ----

  // ---- Text on a path (qor_text_on_path.cpp) ----
  // The path is SVG path data of exactly one contour with a length
  // ("BLOCK.TEXT_ON_PATH_INVALID_SVG_PATH" for empty or malformed data,
  // "BLOCK.TEXT_ON_PATH_NO_MEASURABLE_CONTOUR", "..._MULTIPLE_SUBPATHS");
  // setting one sizes the block to the path's extent where it has both a
  // width and a height. No value lays the text out in lines again. The
  // offset moves the text along the path by a fraction of its length,
  // within [-1, 1]; flipped runs the text the other way along the path.
  QORResult<void> setTextOnPath(Block block, std::optional<std::string> svgPath);
  QORResult<std::optional<std::string>> getTextOnPath(Block block);
  QORResult<void> setTextOnPathOffset(Block block, float offset);
  QORResult<float> getTextOnPathOffset(Block block);
  QORResult<void> setTextOnPathFlipped(Block block, bool flipped);
  QORResult<bool> getTextOnPathFlipped(Block block);
  // ---- end of text on a path ----

  // ---- Text cursor of the text edit mode (qor_text_cursor.cpp) ----
  // The caret or selection of the block being edited, in grapheme indices;
  // none while no block is edited.
  std::optional<std::array<std::int32_t, 2>> getTextCursorRange();
  // Queues the selection of the block being edited (-1: the text's start or
  // end); applied in the next update. "BLOCK.TEXT_NO_BLOCK_BEING_EDITED"
  // while none is edited, "BLOCK.TEXT_RANGE_NEGATIVE" and
  // "BLOCK.TEXT_RANGE_INVALID_ORDER" for bad bounds; a `to` past the end is
  // clamped.
  QORResult<void> setTextCursorRange(std::int32_t from, std::int32_t to);
  // The screen position of the top of the text caret, as the last editing
  // pass left it.
  float getTextCursorPositionInScreenSpaceX();
  float getTextCursorPositionInScreenSpaceY();
  // The caret range and the composition range of the edit, answered by the
  // text edit mode in one update; {0, 0} while no block is edited.
  std::array<float, 2> unstable_getCursorPosition();
  std::array<float, 2> unstable_getCompositionRange();
  // The global ink box of each grapheme of the range (all zero for one
  // without ink, such as a space).
  QORResult<std::vector<types::CharacterInkBox>> getTextCharacterInkBoxes(Block block, std::int32_t from,
                                                                          std::int32_t to);
  // ---- end of text cursor ----

  // ---- The camera: zoom, framing, auto-fit (qor_camera.cpp) ----
  // The zoom of a scene's camera (or of a camera) per design unit of the
  // scene; setting it switches the scene's auto-fit off.
  QORResult<float> getZoomLevel(Block block);
  QORResult<void> setZoomLevel(Block block, float zoomLevel);
  // Called once per update() in which a camera changed, or in which the
  // active scene changed.
  Subscription subscribeToZoomLevel(std::function<void()> callback);
  Subscription subscribeToActiveSceneChange(std::function<void()> callback);
  // Zooms or scrolls the root scene's camera; whether the event was used.
  bool mouseWheel(const inputs::MouseWheelEvent& event);
  // Frames the block, as a command answered in a later update(), at once, or
  // as a camera animation whose completion runs when it ends, is
  // interrupted or is replaced. Paddings are screen points.
  void zoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight, float paddingBottom,
                   std::function<void(QORResult<void>)> callback);
  QORResult<void> immediateZoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight,
                                       float paddingBottom, bool updateFirst, bool withPageDecorations);
  QORResult<void> zoomToBlockWithAnimation(Block block, std::function<void()> onFinished, bool interruptible,
                                           float paddingLeft, float paddingTop, float paddingRight,
                                           float paddingBottom, double duration, animation::AnimationEasing easing,
                                           bool withPageDecorations);
  // Keeps the block fitted into the view (one block per scene).
  QORResult<void> enableZoomAutoFit(Block block, editor::ZoomAutoFitAxis axis, float paddingLeft, float paddingTop,
                                    float paddingRight, float paddingBottom);
  QORResult<void> disableZoomAutoFit(Block block);
  QORResult<bool> isZoomAutoFitEnabled(Block block);
  // ---- end of the camera ----

  // ---- Camera clamping (qor_camera_clamping.cpp) ----
  // Holds the camera of the blocks' scene on the blocks (paddings: four
  // screen paddings, then four that grow with the zoom) or its zoom between
  // the limits, as multiples of the zoom that fits the blocks (0 or less:
  // no limit on that side).
  QORResult<void> unstable_enableCameraPositionClamping(std::vector<Block> blocks, float paddingLeft,
                                                        float paddingTop, float paddingRight, float paddingBottom,
                                                        float scaledPaddingLeft, float scaledPaddingTop,
                                                        float scaledPaddingRight, float scaledPaddingBottom);
  QORResult<bool> unstable_isCameraPositionClampingEnabled(Block block);
  QORResult<void> unstable_disableCameraPositionClamping(Block block);
  QORResult<void> unstable_enableCameraZoomClamping(std::vector<Block> blocks, float minZoomLimit, float maxZoomLimit,
                                                    float paddingLeft, float paddingTop, float paddingRight,
                                                    float paddingBottom);
  QORResult<bool> unstable_isCameraZoomClampingEnabled(Block block);
  QORResult<void> unstable_disableCameraZoomClamping(Block block);
  // ---- end of camera clamping ----

 private:
  friend class QORInternal;

  // The engine's services, for the facade's own sources (api/qor_services.h).
  core::ServiceRegistry& getServices();
  // The asset sources every engine starts with.
  void addDefaultAssetSources();
  // The scene-colours and animations sources.
  void addBuiltInSceneSources();

  std::unique_ptr<Impl> impl_;
};

// Loads a scene document, replacing the current scene, and hands the new
// scene (or the error) to the continuation, at once or in a later update.
using SceneLoadingWrapper = std::function<void(std::function<void(Result<ecs::Entity>)>)>;

// Replaces the content of the current scene by the scene the loader loads,
// keeping the current scene's design unit, page size and scene properties.
void applyTemplate(QOR& qor, SceneLoadingWrapper loader, std::function<void(QORResult<void>)> callback);

// Switches the lines of `line` on over [from, to) of a text block's text, or
// off when every run of the range already has them (scope "text/character").
QORResult<void> toggleTextDecorationLine(QOR& api, Block block, text::TextDecorationLine line, std::int32_t from,
                                         std::int32_t to);

}  // namespace qor
