// The linear and radial gradient, image, pixel-stream and video fill block
// types: render blocks that supply the paint of their owner's inside.
#pragma once

#include <cstdint>

#include "engine/designblocks/blocks/fills/gradient_block.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

// Adds RenderBlockTag and FillBlockTag (when absent) and an empty
// RenderBlockConnections (replacing one) to a new fill block.
void addFillRenderBlockComponents(SceneEntitiesService& entities, Entity entity);

// The engine's render mode: 0 editor, 1 export, 2 thumbnails.
std::uint32_t engineRenderMode(core::ServiceRegistry& services);

class LinearGradientBlock : public GradientBlock<LinearGradientBlock, LinearGradient> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/fill/gradient/linear";
  static constexpr std::span<const GradientField<LinearGradient>> kFields{kLinearGradientFields};
};

class RadialGradientBlock : public GradientBlock<RadialGradientBlock, RadialGradient> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/fill/gradient/radial";
  static constexpr std::span<const GradientField<RadialGradient>> kFields{kRadialGradientFields};
};

// Instantiated in gradient_block.cpp.
extern template class GradientBlock<LinearGradientBlock, LinearGradient>;
extern template class GradientBlock<RadialGradientBlock, RadialGradient>;

class ImageFillBlock : public DesignBlock<ImageFillBlock, ImageFill> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/fill/image";
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void iterateResources(SceneEntitiesService& entities, Entity entity,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override;
  // The legacy asset lookup of a fill carrying NeedsLegacyImageAssetLookupTag.
  static void performLegacyAssetLookups(core::ServiceRegistry& services, Entity entity);
};

class PixelStreamFillBlock : public DesignBlock<PixelStreamFillBlock, PixelStreamFill> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/fill/pixelStream";
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  std::shared_ptr<compute::IImage> getFillImage(core::ServiceRegistry& services, Entity entity,
                                                FillRenderContext& context) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

class VideoFillBlock : public DesignBlock<VideoFillBlock, VideoFill> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/fill/video";
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  // Keeps the fill's VideoFillSource in step with its source set and the
  // render mode.
  void prepareFillImage(core::ServiceRegistry& services, Entity entity, FillRenderContext& context) const override;
  // The frame of the owner's playback time: drawn by the container itself
  // for frame sequences, else the frame the block's decoder has ready (the
  // last one shown while none is).
  std::shared_ptr<compute::IImage> getFillImage(core::ServiceRegistry& services, Entity entity,
                                                FillRenderContext& context) const override;
  // The video's stored transform (rotation and scaling), except while
  // thumbnails render.
  glm::mat3 getFillImageTransform(core::ServiceRegistry& services, Entity entity,
                                  FillRenderContext& context) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void iterateResources(SceneEntitiesService& entities, Entity entity,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override;
};

// What the video fill's source selection needs to know about a video: loaded
// or not and its duration.
struct VideoSourceState {
  bool loaded = false;
  double duration = 0.0;
};

// Settings and state the source selection reads.
struct VideoSourceSelectionInputs {
  std::uint32_t renderMode = 0;
  bool forceLowQualityPreview = false;
  bool matchThumbnailSourceToFill = false;
  float onScreenWidth = 0.0f;  // device pixels
};

// One step of choosing the shown source, the thumbnail source and a pending
// switch of encoding. Returns whether the caller should mark the fill
// pending (the shown source changed to a non-empty one); `overlay` is set to
// true or false when the loading overlay is to be suppressed or restored.
struct VideoSourceSelectionResult {
  bool markPending = false;
  std::optional<bool> suppressOverlay;
};
VideoSourceSelectionResult selectVideoSource(const VideoFill& fill, VideoFillSource& source,
                                             const VideoSourceSelectionInputs& inputs,
                                             const std::function<std::optional<VideoSourceState>(const std::string&)>& probe);

}  // namespace qor::designblocks
