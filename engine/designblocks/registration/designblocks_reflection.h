// Reflection data of the design-block and editor components that the
// design-blocks module makes known, by group, each group in its fixed
// order. The effect and blur components and the text have their own
// registration beside their blocks (blocks/effects/effect_reflection.h,
// blocks/text/text_reflection.h); the module runs the groups in turn.
#pragma once

namespace qor::designblocks {

// The common block components, the page decoration props, the out-of-page
// tag and the two movement-constraint components.
void registerCommonBlockReflection();

// Stack, ellipse and line shapes, the page-guide source, page guides, page,
// and the polygon, rectangle and star shapes.
void registerShapeAndPageReflection();

// Track, fill rule, vector path, cutout, group, audio and the
// selection-disabling tag.
void registerTrackPathAndGroupReflection();

}  // namespace qor::designblocks
