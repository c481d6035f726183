// Storing a block's crop and fitting it to a content fill mode.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::layout {

// The pixel size of a fill's content, which Cover and Contain fit into the
// frame: an image fill's loaded picture, else the widest source of its
// source set, else its loaded preview; a video fill's opened video (its
// source set's widest source until then); a pixel stream's current image,
// turned with its orientation; the frame's size for any other fill. Nothing
// while the content is not loaded; asking starts the load of a picture or
// a video.
std::optional<glm::vec2> fillSourceDimensions(core::ServiceRegistry& services,
                                              const entities::SceneEntitiesService& entities, ecs::Entity fill,
                                              const designblocks::DesignBlockFrame& frame);

// Whether every number of the crop is finite.
bool cropIsFinite(const types::Crop& c);

// The crop that places content of `source` pixels in a frame of `frame`
// size by the fit: Cover covers the frame, Contain fits inside it, Crop
// (with `force`) takes the Contain size without the rotation step, and Crop
// without `force` keeps the template. The template's rotation and flips
// carry over; leftover space goes by the alignments.
types::Crop contentFillCrop(const types::Crop& templateCrop, types::ContentFillMode fit, glm::vec2 frame,
                            glm::vec2 source, bool force, types::HorizontalContentFillAlignment horizontal,
                            types::VerticalContentFillAlignment vertical);

// How a page's children follow the content of its fill when the page's crop
// changes (installed by the editor, which owns that routine; without it the
// children stay where they are).
using PageChildrenFollowCrop = void (*)(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                                        ecs::Entity page, const types::Crop& before, const types::Crop& after,
                                        glm::vec2 size);
void setPageChildrenFollowCrop(PageChildrenFollowCrop function);

}  // namespace qor::layout

namespace qor::editor {

// Stores a new crop for the block (adding Crop when missing); a page whose
// settings ask for it first moves its children with the content. Crops
// with a number that is not finite are refused.
// The page's frame is read in the laid-out scene; without one, as the pass
// in progress has laid it out so far (the systems' call).
void setCropValue(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                  const designblocks::LaidOutScene& laidOut, ecs::Entity block, const types::Crop& previous,
                  const types::Crop& next);
void setCropValue(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity block,
                  const types::Crop& previous, const types::Crop& next);

// Fits the block's crop to the mode for its frame and its fill's source
// size, then stores the mode. With `keepFlip` and `keepRotation` the
// previous crop's mirroring and rotation carry over. The frame is read in
// the laid-out scene; without one, as the pass in progress has laid it out
// so far (the systems' call).
void applyContentFillMode(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                          const designblocks::LaidOutScene& laidOut, ecs::Entity block, types::ContentFillMode mode,
                          bool keepFlip, bool keepRotation);
void applyContentFillMode(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                          ecs::Entity block, types::ContentFillMode mode, bool keepFlip, bool keepRotation);

}  // namespace qor::editor
