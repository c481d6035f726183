// The underlayer of a page exported to PDF: one graphic behind the page's
// other children whose outline follows everything on the page (traced from
// what it draws), grown or shrunk by an offset and filled with a named spot
// colour.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::exports {

struct ExportOptions;

// Builds the underlayer of `page` from the options' spot colour name,
// offset, render ratio and tolerance and returns its graphic; the null
// entity when the outline is empty. The page's own fill never contributes
// and is as enabled afterwards as before.
ecs::Entity createUnderlayerForPage(core::ServiceRegistry& services, ecs::Entity page, const ExportOptions& options);

}  // namespace qor::exports
