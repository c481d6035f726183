/*
 * Makes fields of Text reachable by name through one chained registration that also links the base
 * props. The strings are the names used from outside and stand apart from the C++ identifiers, so
 * renaming a field in the struct does not by itself rename its property.
 */
#include "engine/designblocks/blocks/text/text_reflection.h"

#include "engine/designblocks/base/member_limits.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"

namespace qor::designblocks {

using member_limits::range;
using reflection::MetaComponent;

// The members of Text that the property API reaches; the style runs,
// paragraph overrides, direction, style tag and baseline path are edited
// through the text operations instead.
void registerTextReflection() {
  // A default-constructed Text supplies the last argument of each range, so the initial values are
  // written only in the struct and cannot drift from this table.
  const Text text{};
  // A member registered without a range gets no limits here: pathOffset, for one, is brought into
  // [-1, 1] by updateTextOnPath during layout.
  MetaComponent<Text>("qor/designblocks/Text")
      .base<BaseDesignBlockProps>()
      .member<&Text::text>("text")
      .member<&Text::fontFileUri>("fontFileUri")
      .member<&Text::typeface>("typeface")
      .member<&Text::externalReference>("externalReference")
      .member<&Text::fontSize>("fontSize", range(6.0f, 90.0f, 1.0f, text.fontSize))
      .member<&Text::horizontalAlignment>("horizontalAlignment")
      .member<&Text::verticalAlignment>("verticalAlignment")
      .member<&Text::lineHeight>("lineHeight", range(0.5f, 2.5f, 0.01f, text.lineHeight))
      .member<&Text::letterSpacing>("letterSpacing", range(-0.15f, 1.4f, 0.01f, text.letterSpacing))
      .member<&Text::paragraphSpacing>("paragraphSpacing", range(0.0f, 2.5f, 0.01f, text.paragraphSpacing))
      .member<&Text::clipLinesOutsideOfFrame>("clipLinesOutsideOfFrame")
      .member<&Text::useLigatures>("useLigatures")
      .member<&Text::useKerning>("useKerning")
      .member<&Text::useContextualLigatures>("useContextualLigatures")
      .member<&Text::useDiscretionaryLigatures>("useDiscretionaryLigatures")
      .member<&Text::automaticFontSizeEnabled>("automaticFontSizeEnabled")
      .member<&Text::minAutomaticFontSize>("minAutomaticFontSize")
      .member<&Text::maxAutomaticFontSize>("maxAutomaticFontSize")
      .member<&Text::pathOffset>("pathOffset")
      .member<&Text::pathFlipped>("pathFlipped")
      .member<&Text::pathExternalRef>("pathExternalRef");
}

}  // namespace qor::designblocks
