// On a page: the decoration plan, the title and the scene its decoration
// and title blocks were last generated from. A page whose plan, title and
// scene are the same in the next frame keeps those blocks rather than
// generating them anew, so that its list of children, and the layout of its
// contents, stay as they are.
#pragma once

#include <optional>

#include "engine/designblocks/blocks/decorations/page_decorations.h"
#include "engine/designblocks/blocks/decorations/page_title_look.h"
#include "engine/ecs/entity.h"

namespace qor::designblocks {

struct PageDecorationsRecord {
  PageDecorationsPlan plan;
  std::optional<PageTitleLook> title;
  ecs::Entity scene = ecs::nullEntity;
  bool operator==(const PageDecorationsRecord&) const = default;
};

}  // namespace qor::designblocks
