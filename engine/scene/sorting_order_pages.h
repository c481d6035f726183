// Numbering again only the pages of a scene (its children) that the changes
// since the last numbering touched, in the order a numbering of the whole
// scene would give: a page a block of which changed, left the tree or lost
// its number, is numbered again within the numbers it had, up to the next
// page's start. Only a page that outgrew them takes more (twice what it
// needs), and the numbers after it move by as many. Blocks that left the
// tree keep their numbers, as a whole numbering leaves them.
#pragma once

#include "engine/scene/sorting_order_scratch.h"

namespace qor::ecs {
class Registry;
}

namespace qor::scene {

class SortingOrderChangeTracker;

// False (having written nothing) when the changes cannot be told by page:
// more than one scene, culling on, always-on-top blocks, a change of the
// scene's own children, a block whose page is unknown.
bool numberChangedPages(ecs::Registry& registry, SortingOrderScratch& scratch,
                        const SortingOrderChangeTracker& tracker);

// After a numbering of the whole scene: notes its pages and the numbers
// they start at, and the holders of a number it did not number
// (scratch.strays), when they are few.
void noteNumbering(const ecs::Registry& registry, SortingOrderScratch& scratch);

}  // namespace qor::scene
