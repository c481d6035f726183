// The underlayer of a page exported to PDF: a graphic whose outline follows
// everything on the page (traced from what it draws), grown or shrunk by an
// offset and filled with a named spot colour, behind the page's other
// children in the ink's look, and its plate: the same over all of them,
// multiplied onto them in white. Its ink prints under everything, every
// other ink prints as without it, and on screen the page shows it where
// nothing covers it.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::exports {

struct ExportOptions;

struct Underlayer {
  // Behind the page's other children; its fill overprints.
  ecs::Entity block = ecs::nullEntity;
  // Over all of them, always on top, in the Multiply blend mode, its ink
  // printed with white as its look (designblocks::UnderlayerTag).
  ecs::Entity plate = ecs::nullEntity;
};

// Builds the underlayer of `page` from the options' spot colour name,
// offset, render ratio and tolerance and returns its graphics; null
// entities when the outline is empty. The page's own fill never contributes
// and is as enabled afterwards as before.
Underlayer createUnderlayerForPage(core::ServiceRegistry& services, ecs::Entity page, const ExportOptions& options);

}  // namespace qor::exports
