// What pages and the blocks they generate carry besides the page props:
// the page's number among its siblings, its expanded title, the request to
// place a new page, and the marks of the duration source and of the
// generated title, border and margin blocks.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::designblocks {

// The 0-based position of a page among the pages of its parent; written by
// the page's update when the pages were reordered, added or removed.
struct PageSortIndex {
  std::int32_t index = 0;
  bool operator==(const PageSortIndex&) const = default;
};

// The expanded page title and the key of the inputs it came from.
struct CachedPageTitle {
  std::uint64_t cacheKey = 0;
  std::string title;
  bool operator==(const CachedPageTitle&) const = default;
};

// On a page just created: place it next to `referencePage` (or the page
// nearest to the camera) at its first update, in free layout only.
struct NeedsFreeLayoutAutoPositionTag {
  ecs::Entity referencePage = ecs::nullEntity;
  bool operator==(const NeedsFreeLayoutAutoPositionTag&) const = default;
};

// The block whose duration is its page's duration.
struct PageDurationSourceTag {};
// The blocks a page generates for itself (title, borders, margin blocks).
struct PageDecorationTag {};
// The generated page title.
struct TitleTag {};
// On the temporary text block in which a page's title is edited: the page,
// whether the edit was handed to the text edit mode (`started`) and whether
// that mode edits it now (`active`), the text last seen, and the height the
// block had when the edit began (0 until it has a frame).
struct PageTitleEditing {
  ecs::Entity page = ecs::nullEntity;
  bool started = false;
  bool active = false;
  std::string text;
  float initialHeight = 0.0f;
  bool operator==(const PageTitleEditing&) const = default;
};
// The generated margin fill and margin frame of a page.
struct MarginFillTag {};
struct FrameOuterTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::PageDurationSourceTag>;
extern template class qor::ecs::Storage<qor::designblocks::PageDecorationTag>;
extern template class qor::ecs::Storage<qor::designblocks::NeedsFreeLayoutAutoPositionTag>;
