// The registry's entity list in its kept states (kept_state.h): noted as
// it changes, passed on as states go, and read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/ecs/kept_state.h"
#include "engine/ecs/registry.h"

namespace qor::ecs {

namespace {

// What a position past the list holds: none (every such place is noted).
constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;

std::size_t listBytes(const KeptState::EntityList& list) {
  if (list.whole) return (list.entities.size() + list.positions.size()) * sizeof(std::uint32_t);
  return list.entityNotes.size() * sizeof(PlaceNote<Entity>) +
         list.positionNotes.size() * sizeof(PlaceNote<std::uint32_t>);
}

// Whether the notes would take more memory than the lists they stand for.
bool notesOutgrowLists(const KeptState::EntityList& list) {
  return list.entityNotes.size() * sizeof(PlaceNote<Entity>) +
             list.positionNotes.size() * sizeof(PlaceNote<std::uint32_t>) >
         (list.entityCount + list.positionCount + 16) * sizeof(std::uint32_t);
}

// The lists whole, from those of the next state (or the registry): the
// notes put back in them.
void makeWhole(KeptState::EntityList& list, std::vector<Entity> entities, std::vector<std::uint32_t> positions) {
  putBackNotes(entities, list.entityCount, list.entityNotes, nullEntity);
  putBackNotes(positions, list.positionCount, list.positionNotes, kNoPosition);
  list.entities = std::move(entities);
  list.positions = std::move(positions);
  list.entityNotes = {};
  list.positionNotes = {};
  list.whole = true;
}

}  // namespace

void Registry::keepEntities() {
  KeptState& newest = *kept_.back();
  if (newest.entities_ == nullptr) {
    // The counts alone: each place gives its value as it changes.
    auto list = std::make_unique<KeptState::EntityList>();
    list->alive = alive_;
    list->entityCount = entities_.size();
    list->positionCount = positions_.size();
    newest.entities_ = std::move(list);
  }
  entitiesKept_ = newestKept_;
}

void Registry::noteEntityList(bool entity, std::uint32_t pos) {
  KeptState::EntityList* list = kept_.back()->entities_.get();
  if (list == nullptr || list->whole) return;
  const std::size_t before = listBytes(*list);
  if (entity) {
    noteBefore(list->entityNotes, entities_, pos, nullEntity);
  } else {
    noteBefore(list->positionNotes, positions_, pos, kNoPosition);
  }
  if (notesOutgrowLists(*list)) makeWhole(*list, entities_, positions_);
  recountNewest(before, listBytes(*list));
}

void Registry::holdEntityListWhole() {
  if (!keeping_) return;
  KeptState::EntityList* list = kept_.back()->entities_.get();
  if (list == nullptr || list->whole) return;
  const std::size_t before = listBytes(*list);
  makeWhole(*list, entities_, positions_);
  recountNewest(before, listBytes(*list));
}

void Registry::dropUnchangedEntityList(KeptState& state) {
  KeptState::EntityList* list = state.entities_.get();
  if (list == nullptr) return;
  const std::size_t before = listBytes(*list);
  bool same = false;
  if (list->whole) {
    same = list->alive == alive_ && list->entities == entities_ && list->positions == positions_;
  } else {
    keepFirstNotes(list->entityNotes);
    keepFirstNotes(list->positionNotes);
    same = list->alive == alive_ && notesLeaveAsIs(list->entityCount, list->entityNotes, entities_) &&
           notesLeaveAsIs(list->positionCount, list->positionNotes, positions_);
  }
  const std::size_t after = same ? 0 : listBytes(*list);
  if (same) state.entities_.reset();
  state.bytes_ -= before - after;
  keptBytes_ -= before - after;
}

void Registry::passEntityListOn(KeptState& state, KeptState* before) {
  if (state.entities_ == nullptr) return;
  if (before != nullptr && before->entities_ == nullptr) {
    // Unchanged while the earlier state was the newest.
    before->entities_ = std::move(state.entities_);
    return;
  }
  KeptState::EntityList& later = *state.entities_;
  keptBytes_ -= listBytes(later);
  if (before != nullptr) {
    KeptState::EntityList& earlier = *before->entities_;
    const std::size_t was = listBytes(earlier);
    if (!earlier.whole && later.whole) {
      makeWhole(earlier, std::move(later.entities), std::move(later.positions));
    } else if (!earlier.whole) {
      // A place the earlier state left as it was held in this state what it
      // held in the earlier one: the later notes follow the earlier.
      earlier.entityNotes.insert(earlier.entityNotes.end(), later.entityNotes.begin(), later.entityNotes.end());
      earlier.positionNotes.insert(earlier.positionNotes.end(), later.positionNotes.begin(), later.positionNotes.end());
    }
    keptBytes_ = keptBytes_ - was + listBytes(earlier);
  }
  state.entities_.reset();
}

std::optional<Registry::KeptEntities> Registry::keptEntities(std::vector<KeptState*>::const_iterator at) const {
  auto first = at;
  while (first != kept_.cend() && (*first)->entities_ == nullptr) ++first;
  if (first == kept_.cend()) return std::nullopt;
  const KeptState::EntityList& own = *(*first)->entities_;
  KeptEntities found;
  found.alive = own.alive;
  found.entityCount = own.entityCount;
  found.positionCount = own.positionCount;
  // The notes up to the first whole list of a later state (else the
  // registry's lists).
  const KeptState::EntityList* whole = nullptr;
  for (auto later = first; later != kept_.cend() && whole == nullptr; ++later) {
    const KeptState::EntityList* list = (*later)->entities_.get();
    if (list == nullptr) continue;
    if (list->whole) {
      whole = list;
      break;
    }
    found.entityNotes.insert(found.entityNotes.end(), list->entityNotes.begin(), list->entityNotes.end());
    found.positionNotes.insert(found.positionNotes.end(), list->positionNotes.begin(), list->positionNotes.end());
  }
  keepFirstNotes(found.entityNotes);
  keepFirstNotes(found.positionNotes);
  if (whole != nullptr) {
    found.whole = true;
    if (own.whole) {
      found.entities = own.entities;
      found.positions = own.positions;
    } else {
      found.entities = whole->entities;
      found.positions = whole->positions;
      putBackNotes(found.entities, found.entityCount, found.entityNotes, nullEntity);
      putBackNotes(found.positions, found.positionCount, found.positionNotes, kNoPosition);
    }
    found.entityNotes = {};
    found.positionNotes = {};
  }
  return found;
}

void Registry::appendChangedEntities(const KeptEntities& kept, std::vector<Entity>& changed) const {
  const auto entityThen = [&](std::uint32_t pos) {
    return kept.whole ? kept.entities[pos] : notedOr(kept.entityNotes, entities_, pos, nullEntity);
  };
  const auto heldThen = [&](Entity e) {
    const std::uint32_t index = entityIndex(e);
    if (index >= (kept.whole ? kept.positions.size() : kept.positionCount)) return false;
    const std::uint32_t pos =
        kept.whole ? kept.positions[index] : notedOr(kept.positionNotes, positions_, index, kNoPosition);
    return pos < kept.alive && entityThen(pos) == e;
  };
  // The places whose entity may differ: those of a whole list that hold
  // another entity now, else the noted ones, and those alive on one side
  // only. A place alive either side that holds the same entity either side
  // holds one in use either side.
  std::vector<std::uint32_t> places;
  const std::uint32_t common = std::min(kept.alive, alive_);
  if (kept.whole) {
    const auto then = kept.entities.begin();
    for (auto from = then; from != then + common; ++from) {
      from = std::mismatch(from, then + common, entities_.begin() + (from - then)).first;
      if (from == then + common) break;
      places.push_back(static_cast<std::uint32_t>(from - then));
    }
  } else {
    for (const PlaceNote<Entity>& note : kept.entityNotes) {
      if (note.pos < common && note.value != entities_[note.pos]) places.push_back(note.pos);
    }
  }
  for (std::uint32_t pos = common; pos < std::max(kept.alive, alive_); ++pos) places.push_back(pos);
  for (const std::uint32_t pos : places) {
    if (pos < kept.alive && !valid(entityThen(pos))) changed.push_back(entityThen(pos));
    if (pos < alive_ && !heldThen(entities_[pos])) changed.push_back(entities_[pos]);
  }
}

void Registry::exchangeEntityList(KeptEntities& kept) {
  if (kept.whole) {
    entities_.swap(kept.entities);
    positions_.swap(kept.positions);
  } else {
    exchangeAtNotes(entities_, kept.entityNotes, kept.entityCount, nullEntity);
    exchangeAtNotes(positions_, kept.positionNotes, kept.positionCount, kNoPosition);
  }
  std::swap(alive_, kept.alive);
}

}  // namespace qor::ecs
