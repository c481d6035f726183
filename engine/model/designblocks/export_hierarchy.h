// The mark of the blocks an export is drawing: the exported block and every
// block below it carry it for the time of one export pass. While any block
// carries it, the playback frame leaves the blocks outside the marked
// hierarchy in the frame with their unclamped local time (an unmarked page
// then has no end), and the frame draws only the marked hierarchy.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::designblocks {

struct InExportHierarchyTag {};
// The page whose timeline an audio or video export renders; its sounds play
// for the export.
struct VideoExportPageTag {};
// The underlayer a PDF export draws over a page's content for the time of
// the page (engine/export/underlayer.h): its ink prints under everything
// and shows nothing, white as its look.
struct UnderlayerTag {
  // How far from the area it follows its outline may lie, in the outline's
  // units: the quarter of a render pixel within which its curves were
  // flattened (0 where none is known). A PDF writes its points on a grid
  // that moves each at most a quarter of it along each axis
  // (gfx/pdf/held_fill.h).
  float tolerance = 0.0f;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::InExportHierarchyTag>;
