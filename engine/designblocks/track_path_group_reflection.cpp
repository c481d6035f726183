/*
 * Registers the track, vector path, cutout, group, audio and selection-tag types with the
 * reflection layer, all from one function that keeps no state of its own. Components that have
 * reflected fields chain their base props first and then their members. Numeric defaults are read
 * from default-constructed instances instead of being repeated here, so changing a struct's
 * initialiser also changes its registered default.
 */
#include "engine/designblocks/designblocks_reflection.h"

#include "engine/designblocks/components.h"
#include "engine/designblocks/cutout_paths.h"
#include "engine/designblocks/group_block.h"
#include "engine/designblocks/member_limits.h"
#include "engine/designblocks/more_block_props.h"
#include "engine/designblocks/shape_props.h"
#include "engine/designblocks/timeline_props.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"
#include "engine/shells/designblocks_systems.h"

namespace qor::designblocks {

using member_limits::boolDefault;
using member_limits::openLength;
using reflection::limits;
using reflection::MetaComponent;
using reflection::MetaEnum;

void registerTrackPathAndGroupReflection() {
  MetaComponent<Track>("qor/designblocks/Track")
      .base<BaseDesignBlockProps>()
      .member<&Track::automaticallyManageBlockOffsets>("automaticallyManageBlockOffsets");

  // The strings are the reflected names of the values, separate from the C++ enumerators, so
  // renaming an enumerator leaves them as they are.
  MetaEnum<FillRule>("qor/designblocks/FillRule")
      .value<FillRule::EvenOdd>("EvenOdd")
      .value<FillRule::NonZero>("NonZero");

  // useLegacyRounding stays out of reflection: only the block's documents
  // carry it.
  const VectorPath vectorPath{};
  MetaComponent<VectorPath>("qor/designblocks/VectorPath")
      .base<BaseDesignBlockProps>()
      .member<&VectorPath::path>("path")
      .member<&VectorPath::width>("width", openLength(vectorPath.width))
      .member<&VectorPath::height>("height", openLength(vectorPath.height))
      .member<&VectorPath::cornerRadius>("cornerRadius", openLength(vectorPath.cornerRadius))
      .member<&VectorPath::fillRule>("fillRule");

  // Smoothing comes before the type, unlike the fields.
  const Cutout cutout{};
  // The offset has a lower bound of 0 but no upper one, while smoothing is held between 0 and 100
  // in steps of 1.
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

  // Constructing this temporary is the whole registration, as no base or member call follows.
  MetaComponent<DisableSelectionTag>{"qor/designblocks/DisableSelectionTag"};
}

}  // namespace qor::designblocks
