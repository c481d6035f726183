// The underlayer of a page exported to PDF: a graphic whose outline follows
// everything on the page (traced from what it draws), grown or shrunk by an
// offset and filled with a named spot colour, over all of the page's other
// children and multiplied onto them with white as the ink's look. Its ink
// prints under everything, every other ink prints as without it, and on
// screen the page shows as without it. (A copy behind the artwork in the
// ink's own look added nothing to the plates and showed on screen, over a
// page fill and through translucent draws.)
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::exports {

struct ExportOptions;

// Builds the underlayer of `page` from the options' spot colour name,
// offset, render ratio and tolerance and returns its graphic: always on
// top, its ink printed with white as its look and multiplied onto the page
// (designblocks::UnderlayerTag). The null entity when the outline is
// empty. The page's own fill never contributes and is as enabled
// afterwards as before.
ecs::Entity createUnderlayerForPage(core::ServiceRegistry& services, ecs::Entity page, const ExportOptions& options);

}  // namespace qor::exports
