// The legacy block types of older documents: the sticker and the legacy
// image (the five legacy shapes and the legacy vector path are in
// legacy_shape_blocks.h). They are only read; after loading, the migrations
// below turn every such block into a graphic block with shape, fill, effect
// and blur render blocks. Writing one is a broken invariant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/designblocks/blocks/legacy/legacy_props.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::designblocks {

class StickerBlock final : public DesignBlock<StickerBlock, LegacySticker> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/sticker";
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  // The outline of its SVG image.
  std::optional<gfx::Path> cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                         glm::vec2 size) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void iterateResources(SceneEntitiesService& entities, Entity entity,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override;
};

class LegacyImageBlock final : public DesignBlock<LegacyImageBlock, LegacyImage> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/image";
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void iterateResources(SceneEntitiesService& entities, Entity entity,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override;
};

// Turns a block's legacy types::Fill value into a fill render block (colour,
// linear, radial or conical gradient) attached through its Fill, with the
// value's enabled flag, and removes the value. Nothing without one.
void migrateLegacyFillValue(core::ServiceRegistry& services, Entity block);

// The conversions the scene loader runs after a document is read, in this
// order: images, stickers, then the shapes and vector paths
// (legacy_shape_blocks.h).
void migrateLegacyImageBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities);
void migrateStickerBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities);

// The names under which documents of version 7 or lower stored the
// properties of an effect or blur, by the effect's current name.
const std::unordered_map<std::string, std::string>& legacyEffectPropertyNames();

// The effect names of the legacy identifiers 0 … 23 ("" for none).
std::string_view legacyEffectName(std::uint32_t identifier);
// The blur names of the legacy identifiers 0 … 5 ("" for none).
std::string_view legacyBlurName(std::uint32_t identifier);

// Creates the effect and blur render blocks of an old image's filters for
// `block`: appends effects to `effects` and may set the blur block of
// `blur`. Render block types this build does not register are skipped.
void migrateLegacyImageFilters(Entity block, core::ServiceRegistry& services, SceneEntitiesService& entities,
                               RenderBlockCreationContext& context, const LegacyImageFilters& filters,
                               std::vector<Entity>& effects, Blur& blur);

}  // namespace qor::designblocks
