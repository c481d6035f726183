// Hands every block the page it belongs to (PageRef) and the page-decoration
// mark down the block trees, breadth first from each root. A page is walked
// again only after the tree, its page or its mark changed since its last
// walk; a page outside the viewport (while culling is in effect) then
// updates only its direct children.
// The tree's roots and its changes come from the page tree watch
// (page_tree_watch.h) when the engine has one. Its writes raise no
// component events.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class PageSystem final : public entities::System<PageSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
