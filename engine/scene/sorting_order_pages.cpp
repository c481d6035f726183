#include "engine/scene/sorting_order_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/designblocks/systems/changed_pages.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/sorting_order.h"
#include "engine/scene/sorting_order_change_tracker.h"

namespace qor::scene {

namespace {

using PageRange = SortingOrderScratch::PageRange;
constexpr std::size_t kNoPage = static_cast<std::size_t>(-1);

// The number `e` holds, or -1.
std::int32_t numberOf(const ecs::Registry& registry, ecs::Entity e) {
  if (!registry.valid(e)) return -1;
  const auto* order = std::as_const(registry).tryGet<GlobalSortingOrder>(e);
  return order != nullptr ? order->value : -1;
}

// The index of the scene's child whose old numbers hold `value`, or kNoPage.
std::size_t pageIndexAt(const SortingOrderScratch& scratch, std::int32_t value) {
  if (value < 0 || value >= scratch.end) return kNoPage;
  const auto after = std::upper_bound(scratch.starts.begin(), scratch.starts.end(), value);
  if (after == scratch.starts.begin()) return kNoPage;
  return static_cast<std::size_t>(after - scratch.starts.begin() - 1);
}

// The index of `page` among the scene's children, or kNoPage.
std::size_t pageIndexOf(const ecs::Registry& registry, const SortingOrderScratch& scratch, ecs::Entity page) {
  const std::size_t index = pageIndexAt(scratch, numberOf(registry, page));
  if (index != kNoPage && scratch.pages[index] == page) return index;
  // A page that lost its number (made again under its id).
  const auto at = std::find(scratch.pages.begin(), scratch.pages.end(), page);
  return at != scratch.pages.end() ? static_cast<std::size_t>(at - scratch.pages.begin()) : kNoPage;
}

// Adds the scene's child at `index` to the pages to number again; false
// when the last numbering did not number it.
bool addPage(SortingOrderScratch& scratch, std::size_t index) {
  if (index == kNoPage) return false;
  const ecs::Entity page = scratch.pages[index];
  if (std::any_of(scratch.ranges.begin(), scratch.ranges.end(), [page](const PageRange& r) { return r.page == page; })) {
    return true;
  }
  if (!marked(scratch.numbered, page)) return false;
  PageRange range{page, index, scratch.starts[index], scratch.end, scratch.counts[index]};
  if (index + 1 < scratch.pages.size()) range.end = scratch.starts[index + 1];
  if (range.start < 0 || range.end <= range.start) return false;
  scratch.ranges.push_back(range);
  return true;
}

// The pages the tracker's changes touched: the page a changed block is on,
// and the page it was numbered in (by the number it holds or held).
bool collectPages(const ecs::Registry& registry, SortingOrderScratch& scratch,
                  const SortingOrderChangeTracker& tracker) {
  scratch.ranges.clear();
  const auto addAt = [&](std::int32_t value) { return addPage(scratch, pageIndexAt(scratch, value)); };
  for (const ecs::Entity e : tracker.changes) {
    bool isScene = false;
    const ecs::Entity below = designblocks::topBelowRoot(registry, scratch.scene, e, isScene);
    if (isScene) return false;
    if (below != ecs::nullEntity && !addPage(scratch, pageIndexOf(registry, scratch, below))) return false;
    if (!marked(scratch.numbered, e)) continue;
    if (const std::int32_t n = numberOf(registry, e); n >= 0 && !addAt(n)) return false;
  }
  for (const auto& dropped : tracker.dropped) {
    if (marked(scratch.numbered, dropped.entity) && !addAt(dropped.value)) return false;
  }
  std::sort(scratch.ranges.begin(), scratch.ranges.end(),
            [](const PageRange& a, const PageRange& b) { return a.start < b.start; });
  return true;
}

// Appends the page's blocks in the order of a numbering to scratch.fresh;
// false when one of them is always on top (deferred behind the scene's
// blocks).
bool orderOfPage(const ecs::Registry& registry, SortingOrderScratch& scratch, ecs::Entity page) {
  auto& stack = scratch.stack;
  stack.assign(1, page);
  while (!stack.empty()) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    scratch.fresh.push_back(e);
    const auto* children = std::as_const(registry).tryGet<Children>(e);
    if (children == nullptr) continue;
    scratch.bottomChildren.clear();
    for (auto it = children->value.rbegin(); it != children->value.rend(); ++it) {
      const auto* common = std::as_const(registry).tryGet<designblocks::CommonDesignBlockProps>(*it);
      if (common != nullptr && common->alwaysOnTop) return false;
      if (common != nullptr && common->alwaysOnBottom) {
        scratch.bottomChildren.push_back(*it);
      } else {
        stack.push_back(*it);
      }
    }
    stack.insert(stack.end(), scratch.bottomChildren.begin(), scratch.bottomChildren.end());
  }
  return true;
}

// The numbers a page of `count` blocks that outgrew its numbers takes:
// twice its count and a few, so that it grows as far again before it moves
// the numbers after it once more.
std::int64_t roomFor(std::size_t count) {
  constexpr std::int64_t kLeastRoom = 8;
  return 2 * static_cast<std::int64_t>(count) + kLeastRoom;
}

// Every page's blocks into scratch.fresh (marked in freshMarks), and how
// far the numbers after each page move: a page whose blocks outgrew its
// numbers takes more, one within them keeps them (the rest is room); false
// when the numbers would grow too large.
bool orderOfPages(const ecs::Registry& registry, SortingOrderScratch& scratch) {
  // Far below the largest number: a numbering of the whole scene starts
  // from 0 again.
  constexpr std::int64_t kMostNumbers = std::int64_t{1} << 30;
  scratch.fresh.clear();
  std::int64_t shift = 0;
  for (PageRange& range : scratch.ranges) {
    range.first = scratch.fresh.size();
    if (!orderOfPage(registry, scratch, range.page)) return false;
    range.count = scratch.fresh.size() - range.first;
    const std::int64_t width = range.end - range.start;
    if (static_cast<std::int64_t>(range.count) > width) shift += roomFor(range.count) - width;
    if (scratch.end + shift > kMostNumbers) return false;
    range.shiftAfter = static_cast<std::int32_t>(shift);
  }
  return true;
}

// The page whose old numbers hold `value`, or null.
const PageRange* rangeAt(const SortingOrderScratch& scratch, std::int32_t value) {
  const auto after = std::upper_bound(scratch.ranges.begin(), scratch.ranges.end(), value,
                                      [](std::int32_t v, const PageRange& r) { return v < r.start; });
  if (after == scratch.ranges.begin()) return nullptr;
  const PageRange& range = *(after - 1);
  return value < range.end ? &range : nullptr;
}

// How far an old number outside the pages moves.
std::int32_t shiftOf(const SortingOrderScratch& scratch, std::int32_t value) {
  const auto after = std::upper_bound(scratch.ranges.begin(), scratch.ranges.end(), value,
                                      [](std::int32_t v, const PageRange& r) { return v < r.start; });
  return after == scratch.ranges.begin() ? 0 : (after - 1)->shiftAfter;
}

// Clears the marks of scratch.seenMarks when it goes.
class SeenMarks {
 public:
  explicit SeenMarks(SortingOrderScratch& scratch) : scratch_(scratch) {}
  ~SeenMarks() {
    for (const ecs::Entity e : scratch_.seen) unmark(scratch_.seenMarks, e);
    scratch_.seen.clear();
  }
  SeenMarks(const SeenMarks&) = delete;
  SeenMarks& operator=(const SeenMarks&) = delete;
  void add(ecs::Entity e) {
    mark(scratch_.seenMarks, e);
    scratch_.seen.push_back(e);
  }

 private:
  SortingOrderScratch& scratch_;
};

// Accounts for the old blocks of the pages below `root`, a block the last
// numbering numbered that left the tree holding its number, into
// scratch.leavers; the count of them.
std::size_t accountLeavers(const ecs::Registry& registry, SortingOrderScratch& scratch, SeenMarks& seen,
                           ecs::Entity root) {
  std::size_t count = 0;
  auto& stack = scratch.stack;
  stack.assign(1, root);
  while (!stack.empty()) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    const std::int32_t n = numberOf(registry, e);
    if (n < 0 || !marked(scratch.numbered, e) || marked(scratch.seenMarks, e) || marked(scratch.freshMarks, e) ||
        rangeAt(scratch, n) == nullptr) {
      continue;
    }
    seen.add(e);
    scratch.leavers.push_back(e);
    ++count;
    if (const auto* children = std::as_const(registry).tryGet<Children>(e)) {
      stack.insert(stack.end(), children->value.begin(), children->value.end());
    }
  }
  return count;
}

// Whether the numbers outside the pages can move by a pass over the stored
// values alone: every old block of the pages is told apart (still on one of
// them, lost its number, or below a block that left the tree: those into
// scratch.leavers), and every holder of a number is a block the last
// numbering numbered, with its number, a known stray (pruned to those that
// still hold one and are not numbered), or a block of the pages.
bool accountedFor(const ecs::Registry& registry, SortingOrderScratch& scratch, const SortingOrderChangeTracker& tracker,
                  std::size_t holders) {
  scratch.leavers.clear();
  if (!scratch.straysKnown) return false;
  SeenMarks seen(scratch);
  std::size_t accounted = 0;
  const auto account = [&](ecs::Entity e, std::int32_t value) {
    if (!marked(scratch.numbered, e) || marked(scratch.seenMarks, e) || rangeAt(scratch, value) == nullptr) {
      return false;
    }
    seen.add(e);
    ++accounted;
    return true;
  };
  for (const ecs::Entity e : scratch.fresh) account(e, numberOf(registry, e));
  std::size_t lost = 0;  // blocks the last numbering numbered that hold no number now
  for (const auto& dropped : tracker.dropped) {
    const bool holds = numberOf(registry, dropped.entity) >= 0;
    // Out of the tree with a number from elsewhere: unknown.
    if (marked(scratch.numbered, dropped.entity) && holds && !marked(scratch.freshMarks, dropped.entity)) return false;
    if (account(dropped.entity, dropped.value) && !holds) ++lost;
  }
  for (const ecs::Entity e : tracker.changes) accounted += accountLeavers(registry, scratch, seen, e);
  std::size_t old = 0;
  for (const PageRange& range : scratch.ranges) old += static_cast<std::size_t>(range.oldCount);
  if (accounted != old) return false;
  std::erase_if(scratch.strays, [&](ecs::Entity e) {
    if (numberOf(registry, e) < 0 || marked(scratch.numbered, e) || marked(scratch.seenMarks, e)) return true;
    seen.add(e);
    return false;
  });
  std::size_t others = 0;  // blocks of the pages holding a number that are neither numbered nor strays
  for (const ecs::Entity e : scratch.fresh) {
    if (!marked(scratch.numbered, e) && !marked(scratch.seenMarks, e) && numberOf(registry, e) >= 0) ++others;
  }
  return holders + lost == static_cast<std::size_t>(scratch.total) + scratch.strays.size() + others;
}

// Whether one of the values is `from` or more; and moves those `beyond`
// or more by `shift`: passes without a way out midway, which the compiler
// makes wide (kept out of line: inlined, they were left narrow).
[[gnu::noinline]] bool reaches(const GlobalSortingOrder* values, std::size_t count, std::int32_t from) {
  std::int32_t reached = 0;
  for (std::size_t i = 0; i < count; ++i) reached |= values[i].value >= from ? 1 : 0;
  return reached != 0;
}

[[gnu::noinline]] void shiftFrom(GlobalSortingOrder* values, std::size_t count, std::int32_t beyond, std::int32_t shift) {
  for (std::size_t i = 0; i < count; ++i) values[i].value += values[i].value >= beyond ? shift : 0;
}

// Moves every stored number outside the pages by as many as the pages
// before it gained or lost, page by page of the storage; the strays keep
// theirs.
void shiftOutside(ecs::Registry& registry, ecs::Storage<GlobalSortingOrder>& storage, SortingOrderScratch& scratch) {
  if (std::all_of(scratch.ranges.begin(), scratch.ranges.end(), [](const PageRange& r) { return r.shiftAfter == 0; })) {
    return;
  }
  scratch.kept.clear();
  for (const ecs::Entity e : scratch.strays) {
    if (!marked(scratch.freshMarks, e)) scratch.kept.push_back({e, numberOf(registry, e)});
  }
  const std::int32_t from = scratch.ranges.front().end;  // no number below it moves
  const std::int32_t beyond = scratch.ranges.back().end;  // every number from it on moves as far
  const std::int32_t shift = scratch.ranges.back().shiftAfter;
  constexpr std::size_t kPage = ecs::Storage<GlobalSortingOrder>::kPageSize;
  const std::size_t size = storage.size();
  for (std::size_t first = 0; first < size; first += kPage) {
    const std::size_t count = std::min(kPage, size - first);
    if (!reaches(std::as_const(storage).pageData(first / kPage), count, from)) continue;
    GlobalSortingOrder* writable = storage.pageData(first / kPage);
    if (from == beyond) {
      shiftFrom(writable, count, beyond, shift);
      continue;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t value = writable[i].value;
      if (value >= beyond) {
        writable[i].value = value + shift;
      } else if (value >= from && rangeAt(scratch, value) == nullptr) {
        writable[i].value = value + shiftOf(scratch, value);
      }
    }
  }
  for (const auto& [e, value] : scratch.kept) registry.get<GlobalSortingOrder>(e).value = value;
}

// Notes a block that left the tree holding its number among the strays.
void addStray(SortingOrderScratch& scratch, ecs::Entity e) {
  unmark(scratch.numbered, e);
  if (!scratch.straysKnown) return;
  if (scratch.strays.size() >= SortingOrderScratch::kMostStrays) {
    scratch.straysKnown = false;
    scratch.strays.clear();
    return;
  }
  scratch.strays.push_back(e);
}

// The block by block way: moves the numbers outside the pages of the blocks
// the last numbering numbered, but those of the pages' blocks; one of the
// pages' old numbers not among them left the tree (it keeps its number).
void shiftNumbered(ecs::Storage<GlobalSortingOrder>& storage, SortingOrderScratch& scratch) {
  for (std::size_t pos = 0; pos < storage.size(); ++pos) {
    const ecs::Entity e = storage.at(pos);
    if (marked(scratch.freshMarks, e) || !marked(scratch.numbered, e)) continue;
    const std::int32_t value = std::as_const(storage).valueRef(pos).value;
    if (rangeAt(scratch, value) != nullptr) {
      addStray(scratch, e);
    } else if (const std::int32_t shift = shiftOf(scratch, value); shift != 0) {
      storage.valueRef(pos).value = value + shift;
    }
  }
}

// Numbers the pages' blocks from their pages' new starts.
void numberFresh(ecs::Registry& registry, SortingOrderScratch& scratch) {
  std::int32_t before = 0;
  for (const PageRange& range : scratch.ranges) {
    std::int32_t n = range.start + before;
    for (std::size_t i = range.first; i < range.first + range.count; ++i) {
      const ecs::Entity e = scratch.fresh[i];
      registry.getOrEmplace<GlobalSortingOrder>(e);
      // Straight into the storage: renumbering raises no update signal.
      registry.get<GlobalSortingOrder>(e).value = n++;
      mark(scratch.numbered, e);
    }
    scratch.total += static_cast<std::int32_t>(range.count) - range.oldCount;
    scratch.counts[range.index] = static_cast<std::int32_t>(range.count);
    before = range.shiftAfter;
  }
  // The pages' starts from the first that moves on.
  std::int32_t* starts = scratch.starts.data();
  const std::size_t pages = scratch.starts.size();
  before = 0;
  for (std::size_t k = 0; k < scratch.ranges.size(); ++k) {
    const PageRange& range = scratch.ranges[k];
    const std::size_t stop = k + 1 < scratch.ranges.size() ? scratch.ranges[k + 1].index : pages;
    starts[range.index] += before;
    before = range.shiftAfter;
    if (before == 0) continue;
    for (std::size_t i = range.index + 1; i < stop; ++i) starts[i] += before;
  }
  scratch.end += before;
}

}  // namespace

bool numberChangedPages(ecs::Registry& registry, SortingOrderScratch& scratch,
                        const SortingOrderChangeTracker& tracker) {
  if (scratch.culled || scratch.deferred || !registry.valid(scratch.scene)) return false;
  const auto* scenes = registry.findStorage<SceneTag>();
  if (scenes == nullptr || scenes->size() != 1 || scenes->at(0) != scratch.scene) return false;
  const auto* sceneChildren = std::as_const(registry).tryGet<Children>(scratch.scene);
  if (sceneChildren == nullptr || registry.findStorage<GlobalSortingOrder>() == nullptr) return false;
  // A change of the scene's children is told by their signals; the pages
  // found stand where they stood.
  const auto& pages = sceneChildren->value;
  if (pages.size() != scratch.pages.size() || !collectPages(registry, scratch, tracker)) return false;
  if (std::any_of(scratch.ranges.begin(), scratch.ranges.end(),
                  [&](const PageRange& r) { return pages[r.index] != r.page; })) {
    return false;
  }
  if (scratch.ranges.empty()) return true;
  if (!orderOfPages(registry, scratch)) return false;
  for (const ecs::Entity e : scratch.fresh) mark(scratch.freshMarks, e);
  struct FreshMarks {
    SortingOrderScratch& scratch;
    ~FreshMarks() {
      for (const ecs::Entity e : scratch.fresh) unmark(scratch.freshMarks, e);
    }
  } freshMarks{scratch};
  auto& storage = registry.storage<GlobalSortingOrder>();
  if (accountedFor(registry, scratch, tracker, storage.size())) {
    shiftOutside(registry, storage, scratch);
    for (const ecs::Entity e : scratch.leavers) addStray(scratch, e);
  } else {
    shiftNumbered(storage, scratch);
  }
  // The blocks that lost their numbers and are on none of the pages now.
  for (const auto& dropped : tracker.dropped) {
    if (!marked(scratch.freshMarks, dropped.entity)) unmark(scratch.numbered, dropped.entity);
  }
  numberFresh(registry, scratch);
  return true;
}

void noteNumbering(const ecs::Registry& registry, SortingOrderScratch& scratch) {
  scratch.strays.clear();
  scratch.straysKnown = false;
  scratch.pages.clear();
  scratch.starts.clear();
  scratch.counts.clear();
  scratch.end = scratch.total;
  if (scratch.culled || scratch.scene == ecs::nullEntity) return;
  if (const auto* children = std::as_const(registry).tryGet<Children>(scratch.scene)) scratch.pages = children->value;
  for (const ecs::Entity page : scratch.pages) scratch.starts.push_back(numberOf(registry, page));
  // Numbered one after another: each page's blocks reach the next page's start.
  for (std::size_t i = 0; i < scratch.starts.size(); ++i) {
    const std::int32_t next = i + 1 < scratch.starts.size() ? scratch.starts[i + 1] : scratch.total;
    scratch.counts.push_back(next - scratch.starts[i]);
  }
  const auto* storage = registry.findStorage<GlobalSortingOrder>();
  if (storage != nullptr && storage->size() != static_cast<std::size_t>(scratch.total)) {
    for (const ecs::Entity e : *storage) {
      if (marked(scratch.numbered, e)) continue;
      if (scratch.strays.size() >= SortingOrderScratch::kMostStrays) {
        scratch.strays.clear();
        return;
      }
      scratch.strays.push_back(e);
    }
  }
  scratch.straysKnown = true;
}

}  // namespace qor::scene
