/*
 * Publishes the track, vector path, cutout, group, audio and selection-disabling components to
 * reflection, one after another. The vector path is delegated to its block's own function; the
 * others are described inline. Only the cutout carries numeric limits, with defaults taken from a
 * default-initialized local so that they match the struct.
 */
#include "engine/designblocks/registration/designblocks_reflection.h"

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/movement_constraint.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/blocks/shapes/vector_path_shape_block.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"

namespace qor::designblocks {

using member_limits::boolDefault;
using reflection::limits;
using reflection::MetaComponent;

void registerTrackPathAndGroupReflection() {
  // The flag is registered without a default, so no starting value is published for it.
  MetaComponent<Track>("qor/designblocks/Track")
      .base<BaseDesignBlockProps>()
      .member<&Track::automaticallyManageBlockOffsets>("automaticallyManageBlockOffsets");

  // The fill rule's enumeration and the vector path's props, from its block.
  reflectVectorPath();

  // Smoothing comes before the type, unlike the fields.
  const Cutout cutout{};
  // The offset has a lower bound of 0 and a step of 0.01 but no upper bound, while smoothing is
  // bounded on both sides: from 0 to 100 in steps of 1. These entries are metadata attached to the
  // members; nothing here clamps a stored value. Members are registered in the order of this
  // chain, so moving a line changes that order.
  MetaComponent<Cutout>("qor/designblocks/Cutout")
      .base<BaseDesignBlockProps>()
      .member<&Cutout::path>("path")
      .member<&Cutout::offset>("offset", limits<float>({{"min", 0.0f}, {"step", 0.01f}, {"default", cutout.offset}}))
      .member<&Cutout::smoothing>(
          "smoothing", limits<float>({{"min", 0.0f}, {"max", 100.0f}, {"step", 1.0f}, {"default", cutout.smoothing}}))
      .member<&Cutout::type>("type");

  // Group and the selection tag register no base.
  MetaComponent<Group>{"qor/designblocks/Group"};

  // The language stays out of reflection: only the block's documents carry it.
  MetaComponent<Audio>("qor/designblocks/Audio").base<BaseDesignBlockProps>().member<&Audio::fileURI>("fileURI");

  // A tag without members: its name is all that is registered.
  MetaComponent<DisableSelectionTag>{"qor/designblocks/DisableSelectionTag"};
}

}  // namespace qor::designblocks
