/*
 * Publishes the common block components, the fill and border props and two movement-constraint
 * components to reflection under fixed string names. Each chain starts with a component's
 * published name, adds a base where one is linked, then its members. Where a member carries a
 * default, it is read from a default-initialized local of the same type, so the metadata follows
 * the struct's own initializers instead of repeating them. Statements run top to bottom, which
 * makes their order the order of registration.
 */
#include "engine/designblocks/registration/designblocks_reflection.h"

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/movement_constraint.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/solid_border_props.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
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
using member_limits::openLength;
using reflection::limits;
using reflection::MetaComponent;

void registerCommonBlockReflection() {
  // Built only to be read below: the flags' starting values become the published defaults, so
  // changing an initializer in the struct changes the metadata with it.
  const CommonDesignBlockProps common{};
  MetaComponent<CommonDesignBlockProps>("qor/designblocks/CommonDesignBlockProps")
      .member<&CommonDesignBlockProps::name>("name")
      .member<&CommonDesignBlockProps::exportable>("exportable", boolDefault(common.exportable))
      .member<&CommonDesignBlockProps::alwaysOnTop>("alwaysOnTop", boolDefault(common.alwaysOnTop));

  // The published names are longer than the fields: fill is registered as fillOverprint and stroke
  // as strokeOverprint. The string is the key reflection knows, so a field can be renamed without
  // touching it.
  const OverprintProps overprint{};
  MetaComponent<OverprintProps>("qor/designblocks/OverprintProps")
      .member<&OverprintProps::fill>("fillOverprint", boolDefault(overprint.fill))
      .member<&OverprintProps::stroke>("strokeOverprint", boolDefault(overprint.stroke));

  MetaComponent<DesignBlockFrame>("qor/designblocks/DesignBlockFrame")
      .member<&DesignBlockFrame::origin>("origin")
      .member<&DesignBlockFrame::dimensions>("dimensions");

  // Scope flags are reached through the scope operations, not by member.
  MetaComponent<DesignBlockScopes>{"qor/designblocks/DesignBlockScopes"};

  // Links the base but registers no member of its own.
  MetaComponent<BaseAlphaAffectingProps>("qor/designblocks/BaseAlphaAffectingProps").base<BaseDesignBlockProps>();

  const SolidColorFillProps fill{};
  MetaComponent<SolidColorFillProps>("qor/designblocks/SolidColorFillProps")
      .base<BaseDesignBlockProps>()
      .member<&SolidColorFillProps::color>("color")
      .member<&SolidColorFillProps::antialiased>("antialiased", boolDefault(fill.antialiased));

  // Two keys differ from their fields here: width is published as "thickness" and screenSpace as
  // "isScreenSpace". The width takes its metadata from openLength, being a length and not a flag.
  const SolidBorderProps border{};
  MetaComponent<SolidBorderProps>("qor/designblocks/SolidBorderProps")
      .base<BaseDesignBlockProps>()
      .member<&SolidBorderProps::color>("color")
      .member<&SolidBorderProps::width>("thickness", openLength(border.width))
      .member<&SolidBorderProps::screenSpace>("isScreenSpace", boolDefault(border.screenSpace));

  MetaComponent<OutOfPageTag>{"qor/designblocks/OutOfPageTag"};

  // No "default" is published for the constraint, though it starts at -1.
  MetaComponent<editor::BlockMovementConstraint>("qor/editor/BlockMovementConstraint")
      .member<&editor::BlockMovementConstraint::value>("value");
  // Registered by name alone, so its contents are not published as members, unlike the value of
  // the constraint above.
  MetaComponent<editor::MovementConstraintsByType>{"qor/editor/MovementConstraintsByType"};
}

}  // namespace qor::designblocks
