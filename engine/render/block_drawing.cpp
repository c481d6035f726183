#include "engine/render/block_drawing.h"

#include "engine/render/tree_drawer.h"

namespace qor::render {

void drawBlockTree(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity root,
                   const BlockDrawOptions& options) {
  // Drawing sets the canvas matrix; the save gives the caller's back.
  const int saveCount = canvas.save();
  tree_drawing::TreeDrawer(services, canvas, options).drawRoot(root, options.withChildren);
  canvas.restoreToCount(saveCount);
}

}  // namespace qor::render
