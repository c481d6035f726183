// The sorting-order system's work lists and what its last numbering left,
// kept on an entity of the engine-global registry so that they keep their
// capacity from pass to pass; and the marks by entity index it keeps its
// sets of blocks in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_slots.h"

namespace qor::scene {

struct SortingOrderScratch {
  std::vector<ecs::Entity> stack;           // back: the next entity to number
  std::vector<ecs::Entity> topChildren;     // always-on-top children of the current parent
  std::vector<ecs::Entity> bottomChildren;  // always-on-bottom children of the current parent
  // The pages in view when the blocks were last numbered with culling on;
  // a change of them asks for a new numbering.
  bool culled = false;
  std::vector<ecs::Entity> visiblePages;
  // What the last numbering left, for numbering some pages again: the scene
  // it numbered when it was the only one (else null), how many blocks it
  // numbered, the number after the last it may give, whether it deferred
  // always-on-top ones, and the blocks it numbered by entity index.
  ecs::Entity scene = ecs::nullEntity;
  std::int32_t total = 0;
  std::int32_t end = 0;
  bool deferred = false;
  ecs::EntitySlots<ecs::Entity> numbered{ecs::nullEntity};
  // The scene's children it numbered, the numbers they start at and how
  // many blocks each holds. A page's numbers run up to the next page's
  // start (the last page's to `end`); those its blocks do not take are
  // room for more, so that a page numbered again within its numbers moves
  // no number of another page. Only the order of the numbers counts.
  std::vector<ecs::Entity> pages;
  std::vector<std::int32_t> starts;
  std::vector<std::int32_t> counts;
  // The holders of a number the last numbering did not number (blocks that
  // left the scene's tree keep theirs), when they are known and few.
  static constexpr std::size_t kMostStrays = 256;
  bool straysKnown = false;
  std::vector<ecs::Entity> strays;

  // The work of numbering some pages again (their contents mean nothing
  // between passes): the pages with their old numbers [start, end), how
  // many blocks held them, and their blocks in order, at [first, first +
  // count) of `fresh`.
  struct PageRange {
    ecs::Entity page = ecs::nullEntity;
    std::size_t index = 0;  // among the scene's children
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t oldCount = 0;
    std::size_t first = 0;
    std::size_t count = 0;
    std::int32_t shiftAfter = 0;  // how far the numbers after it move: the room it and the pages before gained
  };
  std::vector<PageRange> ranges;
  std::vector<ecs::Entity> fresh;
  ecs::EntitySlots<ecs::Entity> freshMarks{ecs::nullEntity};  // the blocks of `fresh`
  ecs::EntitySlots<ecs::Entity> seenMarks{ecs::nullEntity};  // old blocks of the pages accounted for, and the strays
  std::vector<ecs::Entity> seen;        // what seenMarks marks
  std::vector<ecs::Entity> leavers;     // old blocks of the pages that left the tree holding their number
  struct Kept {
    ecs::Entity entity;
    std::int32_t value;
  };
  std::vector<Kept> kept;  // the strays' numbers across a shift
};

inline void mark(ecs::EntitySlots<ecs::Entity>& marks, ecs::Entity e) { marks.at(ecs::entityIndex(e)) = e; }

inline bool marked(const ecs::EntitySlots<ecs::Entity>& marks, ecs::Entity e) {
  const ecs::Entity* at = marks.find(ecs::entityIndex(e));
  return at != nullptr && *at == e;
}

inline void unmark(ecs::EntitySlots<ecs::Entity>& marks, ecs::Entity e) {
  if (ecs::Entity* at = marks.find(ecs::entityIndex(e)); at != nullptr && *at == e) *at = ecs::nullEntity;
}

}  // namespace qor::scene
