/*
 * Publishes block components to the reflection layer under fixed string names, so that their
 * members can be reached by name. Defaults are read from a freshly constructed component rather
 * than typed in again, which keeps the published value equal to the one in the struct. Components
 * registered without members are known by name alone.
 */
#include "engine/designblocks/designblocks_reflection.h"

#include "engine/designblocks/components.h"
#include "engine/designblocks/member_limits.h"
#include "engine/designblocks/more_block_props.h"
#include "engine/designblocks/movement_constraint.h"
#include "engine/designblocks/solid_border.h"
#include "engine/designblocks/solid_color_fill.h"
#include "engine/reflection/component_registration.h"
#include "engine/shells/components_editor.h"
#include "engine/shells/designblocks_systems.h"

namespace qor::designblocks {

using member_limits::boolDefault;
using member_limits::openLength;
using reflection::limits;
using reflection::MetaComponent;

void registerCommonBlockReflection() {
  // Serves only as the source of the defaults below; changing an initial value in the struct
  // changes the published default with it.
  const CommonDesignBlockProps common{};
  MetaComponent<CommonDesignBlockProps>("qor/designblocks/CommonDesignBlockProps")
      .member<&CommonDesignBlockProps::name>("name")
      .member<&CommonDesignBlockProps::exportable>("exportable", boolDefault(common.exportable))
      .member<&CommonDesignBlockProps::alwaysOnTop>("alwaysOnTop", boolDefault(common.alwaysOnTop));

  // The published names carry a suffix the fields lack, so `fill` is found as "fillOverprint" and
  // not as "fill".
  const OverprintProps overprint{};
  MetaComponent<OverprintProps>("qor/designblocks/OverprintProps")
      .member<&OverprintProps::fill>("fillOverprint", boolDefault(overprint.fill))
      .member<&OverprintProps::stroke>("strokeOverprint", boolDefault(overprint.stroke));

  MetaComponent<DesignBlockFrame>("qor/designblocks/DesignBlockFrame")
      .member<&DesignBlockFrame::origin>("origin")
      .member<&DesignBlockFrame::dimensions>("dimensions");

  // Scope flags are reached through the scope operations, not by member.
  MetaComponent<DesignBlockScopes>{"qor/designblocks/DesignBlockScopes"};

  // Adds no members, but links the effects that name it as their base to BaseDesignBlockProps.
  MetaComponent<BaseAlphaAffectingProps>("qor/designblocks/BaseAlphaAffectingProps").base<BaseDesignBlockProps>();

  const SolidColorFillProps fill{};
  MetaComponent<SolidColorFillProps>("qor/designblocks/SolidColorFillProps")
      .base<BaseDesignBlockProps>()
      .member<&SolidColorFillProps::color>("color")
      .member<&SolidColorFillProps::antialiased>("antialiased", boolDefault(fill.antialiased));

  // Two names differ from their fields: `width` is published as "thickness" and `screenSpace` as
  // "isScreenSpace". Lookups depend on the strings, so a field can be renamed freely but a string
  // cannot.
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
  MetaComponent<editor::MovementConstraintsByType>{"qor/editor/MovementConstraintsByType"};
}

}  // namespace qor::designblocks
