// Marks the blocks that lie off their page with OutOfPageTag: a block in
// groups is judged, and marked, by its outermost group; pages and generated
// blocks never are. Boxes that only touch count as on the page.
//
// The marks are kept from pass to pass: a pass judges again only the blocks
// whose world transform or frame changed, the leaves that joined the tree
// or a page (with the group they joined) and the marks that others added or
// removed; a page whose world transform or frame was written judges every
// block unless its box is still the one they were judged against (a layout
// pass writes a page where it stood). A block destroyed and made again
// under its id (as a restored step of history makes its blocks) with the
// same parent and page, and as much a group, a page or a generated block as
// before, counts as moved; a leaf that goes leaves its own judgement only.
// Any other change of the tree, of a block's page, of a page, of the group
// or generated marks, or a block with children or a page going, has the
// next pass judge every block.
#pragma once

#include <memory>

#include "engine/ecs/fwd.h"
#include "engine/entities/system.h"

namespace qor::editor {

struct OutOfPageWatch;

class OutOfPageSystem final : public entities::System<OutOfPageSystem> {
 public:
  OutOfPageSystem();
  ~OutOfPageSystem() override;
  void update(core::ServiceRegistry& registry) const override;

 private:
  void watch(ecs::Registry& reg) const;
  std::shared_ptr<OutOfPageWatch> watch_;
};

}  // namespace qor::editor
