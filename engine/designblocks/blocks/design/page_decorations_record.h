// On a page: the decoration plan and the scene its decoration blocks were
// last generated from. A page whose plan and scene are the same in the next
// frame keeps those blocks rather than generating them anew, so that its
// list of children, and the layout of its contents, stay as they are.
#pragma once

#include "engine/designblocks/blocks/design/page_decorations.h"
#include "engine/ecs/entity.h"

namespace qor::designblocks {

struct PageDecorationsRecord {
  PageDecorationsPlan plan;
  ecs::Entity scene = ecs::nullEntity;
};

}  // namespace qor::designblocks
