#include "engine/ecs/kept_state.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/ecs/registry.h"

namespace qor::ecs {

namespace {

std::size_t entityListBytes(const KeptState::EntityList& list) {
  return (list.entities.size() + list.positions.size()) * sizeof(std::uint32_t);
}

// Beyond a few notes for each entity either side holds, the whole index is
// read as cheaply.
std::size_t placeLimit(const KeptState::StorageIndex& index, const StorageBase& live) {
  return 4 * (index.packed.size() + live.size()) + 1024;
}

// Whether the copy's packed entities are `now`: where its places are noted,
// the others hold the same entities either side.
bool samePacked(const KeptState::StorageCopy& copy, const std::vector<Entity>& now) {
  const std::vector<Entity>& then = copy.index->packed;
  if (copy.everyPlace || then.size() != now.size()) return then == now;
  return std::all_of(copy.places.begin(), copy.places.end(),
                     [&](std::uint32_t pos) { return pos >= then.size() || then[pos] == now[pos]; });
}

void addPlaces(KeptState::StorageCopy& earlier, const KeptState::StorageCopy& later, std::size_t limit) {
  if (earlier.everyPlace) return;
  if (later.everyPlace || earlier.places.size() + later.places.size() > limit) {
    earlier.everyPlace = true;
    earlier.places = {};
    return;
  }
  earlier.places.insert(earlier.places.end(), later.places.begin(), later.places.end());
}

}  // namespace

KeptState::KeptState(Registry& owner, std::uint64_t serial, std::size_t storageCount)
    : owner_(&owner), serial_(serial), storageCount_(storageCount) {}

KeptState::~KeptState() {
  if (owner_ != nullptr) owner_->forgetState(*this);
}

const KeptState* Registry::keptState(std::uint64_t serial) const {
  const auto at = std::find_if(kept_.begin(), kept_.end(), [&](const KeptState* state) { return state->serial_ == serial; });
  return at == kept_.end() ? nullptr : *at;
}

std::shared_ptr<KeptState> Registry::keepState() {
  if (keeping_ && !kept_.empty()) dropUnchangedCopies(*kept_.back());
  std::shared_ptr<KeptState> state(new KeptState(*this, ++keptSerials_, storages_.size()));
  kept_.push_back(state.get());
  newestKept_ = state->serial_;
  setKeeping(true);
  return state;
}

void Registry::guardAll() {
  for (const std::unique_ptr<StorageBase>& s : storages_) keepAll(*s);
  guardEntities();
}

KeptState::StorageCopy* Registry::newestCopyOf(const StorageBase& s) {
  KeptState& newest = *kept_.back();
  if (s.order_ >= newest.storageCount_) return nullptr;
  if (newest.storages_.size() <= s.order_) newest.storages_.resize(newest.storageCount_);
  return &newest.storages_[s.order_];
}

void Registry::meetUncopyable() {
  // The state cannot keep this storage: its users are asked to finish with
  // every kept state before the storage changes.
  if (uncopyable_) uncopyable_();
  if (!kept_.empty()) spoilKeptStates();
}

std::size_t Registry::indexBytes(const KeptState::StorageIndex& index) { return index.packed.size() * sizeof(Entity); }

void Registry::dropUnchangedCopies(KeptState& state) {
  const auto release = [&](std::size_t bytes) {
    state.bytes_ -= bytes;
    keptBytes_ -= bytes;
  };
  for (std::size_t pos = 0; pos < state.storages_.size(); ++pos) {
    StorageBase& live = *storages_[pos];
    KeptState::StorageCopy& copy = state.storages_[pos];
    if (copy.index != nullptr && samePacked(copy, live.packed_)) {
      release(indexBytes(*copy.index));
      copy.index.reset();
      copy.places = {};
      copy.everyPlace = false;
    }
    // The state reads its values by place (its own entities, or the live
    // ones, at each): a page whose places hold the same values now, byte
    // for byte, is read from the registry, or from the copy the next state
    // makes of it.
    for (std::size_t page = 0; live.comparesBytes() && page < copy.pages.size(); ++page) {
      KeptState::PageCopy& values = copy.pages[page];
      const std::size_t first = page << StorageBase::kValuePageBits;
      if (values.values == nullptr || live.size() < first + values.count) continue;
      // Values compared byte for byte: the page's at once.
      if (live.storesValues_ &&
          std::memcmp(values.values, live.valuePage(page), values.count * live.valueSize_) != 0) {
        continue;
      }
      release(values.count * live.valueSize_);
      live.releasePageCopy(std::exchange(values.values, nullptr), values.count);
      values.count = 0;
    }
    // The pages held end with the last copy: a read looks at no more.
    while (!copy.pages.empty() && copy.pages.back().values == nullptr) copy.pages.pop_back();
  }
  const KeptState::EntityList* list = state.entities_.get();
  if (list != nullptr && list->alive == alive_ && list->entities == entities_ && list->positions == positions_) {
    release(entityListBytes(*list));
    state.entities_.reset();
  }
}

void Registry::keepIndex(StorageBase& s) {
  if (KeptState::StorageCopy* copy = newestCopyOf(s); copy != nullptr && copy->index == nullptr) {
    // The packed entities alone: a read of the state builds the index from
    // them.
    auto index = std::make_unique<KeptState::StorageIndex>();
    index->packed = s.packed_;
    const std::size_t bytes = indexBytes(*index);
    copy->index = std::move(index);
    kept_.back()->bytes_ += bytes;
    keptBytes_ += bytes;
  }
  s.indexKept_ = keptSerial_;
}

void Registry::keepPage(StorageBase& s, std::size_t page) {
  KeptState::StorageCopy* copy = newestCopyOf(s);
  const std::size_t first = page << StorageBase::kValuePageBits;
  const std::size_t count = s.size() > first ? std::min(StorageBase::kValuePageSize, s.size() - first) : 0;
  // A page without values in the state needs no copy: the state's size
  // leaves it out.
  if (copy != nullptr && count > 0 && (copy->pages.size() <= page || copy->pages[page].values == nullptr)) {
    void* values = s.copyPage(page, count);
    if (values == nullptr) {
      meetUncopyable();
      return;
    }
    if (copy->pages.size() <= page) copy->pages.resize(page + 1);
    copy->pages[page] = KeptState::PageCopy{values, count};
    const std::size_t bytes = count * s.valueSize_;
    kept_.back()->bytes_ += bytes;
    keptBytes_ += bytes;
  }
  s.pageKept_[page] = keptSerial_;
}

void Registry::keepAll(StorageBase& s) {
  s.touchIndex();
  if (keeping_) noteEveryPlace(s);
  for (std::size_t page = 0; page < s.pageKept_.size() && keeping_; ++page) s.touchPage(page);
}

void Registry::notePlace(StorageBase& s, std::size_t pos) {
  KeptState::StorageCopy* copy = newestCopyOf(s);
  if (copy == nullptr || copy->index == nullptr || copy->everyPlace) return;
  copy->places.push_back(static_cast<std::uint32_t>(pos));
  if (copy->places.size() > placeLimit(*copy->index, s)) noteEveryPlace(s);
}

void Registry::noteEveryPlace(StorageBase& s) {
  KeptState::StorageCopy* copy = newestCopyOf(s);
  if (copy == nullptr) return;
  copy->everyPlace = true;
  copy->places = {};
}

void Registry::keepEntities() {
  KeptState& newest = *kept_.back();
  if (newest.entities_ == nullptr) {
    auto list = std::make_unique<KeptState::EntityList>();
    list->entities = entities_;
    list->positions = positions_;
    list->alive = alive_;
    const std::size_t bytes = entityListBytes(*list);
    newest.entities_ = std::move(list);
    newest.bytes_ += bytes;
    keptBytes_ += bytes;
  }
  entitiesKept_ = newestKept_;
}

void Registry::forgetState(KeptState& state) {
  const auto at = std::find(kept_.begin(), kept_.end(), &state);
  if (at == kept_.end()) return;
  // What this state holds is the state before it too, where that one holds
  // nothing of its own (it changed nowhere in between).
  KeptState* before = at == kept_.begin() ? nullptr : *(at - 1);
  for (std::size_t pos = 0; pos < state.storages_.size(); ++pos) {
    KeptState::StorageCopy& copy = state.storages_[pos];
    KeptState::StorageCopy* earlier = nullptr;
    if (before != nullptr && pos < before->storageCount_) {
      if (before->storages_.size() <= pos) before->storages_.resize(before->storageCount_);
      earlier = &before->storages_[pos];
    }
    if (copy.index != nullptr) {
      if (earlier != nullptr && earlier->index == nullptr) {
        earlier->index = std::move(copy.index);
        earlier->places = std::move(copy.places);
        earlier->everyPlace = copy.everyPlace;
      } else {
        keptBytes_ -= indexBytes(*copy.index);
        copy.index.reset();
        // The places that changed since the earlier state's index are
        // these too.
        if (earlier != nullptr) addPlaces(*earlier, copy, placeLimit(*earlier->index, *storages_[pos]));
      }
    }
    for (std::size_t page = 0; page < copy.pages.size(); ++page) {
      KeptState::PageCopy& values = copy.pages[page];
      if (values.values == nullptr) continue;
      if (earlier != nullptr && (earlier->pages.size() <= page || earlier->pages[page].values == nullptr)) {
        if (earlier->pages.size() <= page) earlier->pages.resize(page + 1);
        earlier->pages[page] = std::exchange(values, KeptState::PageCopy{});
      } else {
        keptBytes_ -= values.count * storages_[pos]->valueSize_;
        storages_[pos]->releasePageCopy(std::exchange(values.values, nullptr), values.count);
      }
    }
  }
  state.storages_.clear();
  if (state.entities_ != nullptr) {
    if (before != nullptr && before->entities_ == nullptr) {
      before->entities_ = std::move(state.entities_);
    } else {
      keptBytes_ -= entityListBytes(*state.entities_);
      state.entities_.reset();
    }
  }
  state.owner_ = nullptr;
  kept_.erase(at);
  newestKept_ = kept_.empty() ? 0 : kept_.back()->serial_;
  setKeeping(!kept_.empty());
}

void Registry::releaseCopies(KeptState& state) {
  for (std::size_t pos = 0; pos < state.storages_.size(); ++pos) {
    for (KeptState::PageCopy& values : state.storages_[pos].pages) {
      if (values.values != nullptr) storages_[pos]->releasePageCopy(std::exchange(values.values, nullptr), values.count);
    }
  }
  state.storages_.clear();
  state.entities_.reset();
}

void Registry::spoilKeptStates() {
  for (KeptState* state : kept_) {
    state->spoiled_ = true;
    state->owner_ = nullptr;
    releaseCopies(*state);
  }
  kept_.clear();
  keptBytes_ = 0;
  newestKept_ = 0;
  setKeeping(false);
}

bool Registry::notedPlaces(std::vector<KeptState*>::const_iterator at, std::size_t pos,
                           std::vector<std::uint32_t>& places) const {
  places.clear();
  bool indexed = false;
  for (auto later = at; later != kept_.cend(); ++later) {
    const auto& copies = (*later)->storages_;
    if (pos >= copies.size()) continue;
    const KeptState::StorageCopy& copy = copies[pos];
    indexed = indexed || copy.index != nullptr;
    if (!indexed) continue;
    if (copy.everyPlace) return false;
    places.insert(places.end(), copy.places.begin(), copy.places.end());
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return true;
}

// What a kept state holds of one storage, put in place of the live
// storage's contents and back: the index and the value pages.
struct Registry::KeptExchange {
  StorageBase* live = nullptr;
  KeptState::StorageIndex* index = nullptr;
  std::vector<void*> pages;
  // For a storage made after the state: an empty one.
  std::unique_ptr<StorageBase> empty;
  // Where the places whose entity changed since the state are noted (the
  // others hold the same entities either side): the live index, changed at
  // those places for the read and back after it, in place of an index
  // built of every kept entity.
  bool patches = false;
  std::vector<std::uint32_t> places;
  SparseBounds liveBounds;
  bool exchanged = false;

  // The index of the kept packed entities, made for the read: its sparse
  // pages where patched.
  void buildIndex() {
    if (index == nullptr) return;
    if (patches) {
      for (const std::uint32_t pos : places) {
        if (pos < index->packed.size()) live->sparseEntry(entityIndex(index->packed[pos]));
      }
      return;
    }
    auto& sparse = index->sparse;
    for (std::size_t pos = 0; pos < index->packed.size(); ++pos) {
      const std::uint32_t entity = entityIndex(index->packed[pos]);
      const std::size_t page = entity >> StorageBase::kSparsePageBits;
      if (sparse.size() <= page) sparse.resize(page + 1);
      if (!sparse[page]) {
        sparse[page] = StorageBase::newSparsePage();
      }
      sparse[page][entity & (StorageBase::kSparsePageSize - 1)] = static_cast<std::uint32_t>(pos);
      index->bounds.include(entity);
    }
  }
  void dropIndex() {
    if (index == nullptr || patches) return;
    index->sparse.clear();
    index->bounds.reset();
  }
  // The entries of the entities at the noted places: those of `from` go,
  // those of `to` come (the packed entities either side).
  void patchEntries(const std::vector<Entity>& from, const std::vector<Entity>& to) {
    for (const std::uint32_t pos : places) {
      if (pos < from.size()) live->sparseEntry(entityIndex(from[pos])) = StorageBase::kNoPos;
    }
    for (const std::uint32_t pos : places) {
      if (pos < to.size()) live->sparseEntry(entityIndex(to[pos])) = pos;
    }
  }
  void exchange() {
    if (empty != nullptr) {
      live->exchangeContents(*empty);
      return;
    }
    if (index != nullptr && patches) {
      if (!exchanged) {
        liveBounds = live->bounds_;
        patchEntries(live->packed_, index->packed);
        for (const std::uint32_t pos : places) {
          if (pos < index->packed.size()) live->bounds_.include(entityIndex(index->packed[pos]));
        }
      } else {
        patchEntries(live->packed_, index->packed);
        live->bounds_ = liveBounds;
      }
      live->packed_.swap(index->packed);
    } else if (index != nullptr) {
      live->packed_.swap(index->packed);
      live->sparse_.swap(index->sparse);
      std::swap(live->bounds_, index->bounds);
    }
    exchanged = !exchanged;
    live->valuePages_.swap(pages);
    ++live->packedChanges_;
    ++*live->changes_;
  }
};

std::optional<Registry::KeptExchange> Registry::keptExchange(std::vector<KeptState*>::const_iterator at,
                                                             std::size_t pos) {
  StorageBase& live = *storages_[pos];
  KeptExchange found;
  found.live = &live;
  if (pos >= (*at)->storageCount_) {
    if (live.empty()) return std::nullopt;
    found.empty = live.makeEmpty(*this);
    return found;
  }
  // Each part of the state: its own copy, else the copy of the first later
  // state that has one, else the registry's own (unchanged since).
  const auto copyIn = [&](auto later) -> KeptState::StorageCopy* {
    auto& copies = (*later)->storages_;
    return pos < copies.size() ? &copies[pos] : nullptr;
  };
  for (auto later = at; later != kept_.cend() && found.index == nullptr; ++later) {
    if (KeptState::StorageCopy* copy = copyIn(later)) found.index = copy->index.get();
  }
  if (found.index != nullptr) found.patches = notedPlaces(at, pos, found.places);
  const std::size_t size = found.index != nullptr ? found.index->packed.size() : live.size();
  const std::size_t pageCount =
      live.storesValues_ ? (size + StorageBase::kValuePageSize - 1) >> StorageBase::kValuePageBits : 0;
  bool copied = found.index != nullptr;
  keptPages(at, pos, pageCount, found.pages);
  for (std::size_t page = 0; page < pageCount; ++page) {
    if (found.pages[page] != nullptr) {
      copied = true;
    } else {
      found.pages[page] = live.valuePage(page);
    }
  }
  if (!copied) return std::nullopt;
  return found;
}

void Registry::keptPages(std::vector<KeptState*>::const_iterator at, std::size_t pos, std::size_t pageCount,
                         std::vector<void*>& pages) const {
  pages.assign(pageCount, nullptr);
  // The copy nearest the state is found first; once every page has one, no
  // later state is looked at.
  std::size_t found = 0;
  for (auto later = at; later != kept_.cend() && found < pageCount; ++later) {
    const auto& copies = (*later)->storages_;
    if (pos >= copies.size()) continue;
    const std::vector<KeptState::PageCopy>& copied = copies[pos].pages;
    for (std::size_t page = 0; page < std::min(pageCount, copied.size()); ++page) {
      if (pages[page] == nullptr && copied[page].values != nullptr) {
        pages[page] = copied[page].values;
        ++found;
      }
    }
  }
}

namespace {

bool listHolds(const KeptState::EntityList& list, Entity e) {
  const std::uint32_t index = entityIndex(e);
  if (index >= list.positions.size()) return false;
  const std::uint32_t pos = list.positions[index];
  return pos < list.alive && list.entities[pos] == e;
}

}  // namespace

// One storage as a kept state holds it, next to the storage now.
struct Registry::KeptView {
  const StorageBase& live;
  // The state's packed entities: its copy, else the live ones.
  const std::vector<Entity>& packed;
  bool indexCopied;
  // Per value page: the state's values, and whether they are a copy.
  std::vector<const void*> pages;
  std::vector<bool> copied;
  // With a copied index: the packed places whose entity changed since, in
  // order, once each (every other place holds the same entity either side),
  // unless every place may have.
  std::vector<std::uint32_t> places;
  bool everyPlace = false;

  const void* value(std::size_t pos) const {
    return static_cast<const std::byte*>(pages[pos >> StorageBase::kValuePageBits]) +
           (pos & (StorageBase::kValuePageSize - 1)) * live.valueSize_;
  }
  bool pageCopied(std::size_t pos) const { return copied[pos >> StorageBase::kValuePageBits]; }
  // Whether a page's values that stand at the same places either side are
  // the same byte for byte, for a type compared so (the rest are at noted
  // places): one comparison of the page, in place of one for each value.
  bool samePageBytes(std::size_t page) const {
    if (!live.storesValues_ || !live.comparesBytes()) return false;
    const std::size_t first = page << StorageBase::kValuePageBits;
    const std::size_t end = std::min({first + StorageBase::kValuePageSize, packed.size(), live.size()});
    return end > first && std::memcmp(pages[page], live.valuePage(page), (end - first) * live.valueSize_) == 0;
  }
  // Whether the entity at the state's position `pos` holds another value now.
  bool valueDiffers(std::size_t pos, std::size_t now) const {
    if (!live.storesValues_ || (pos == now && !pageCopied(pos))) return false;
    return !live.sameValues(value(pos), const_cast<StorageBase&>(live).valueAt(now));
  }
};

std::optional<Registry::KeptView> Registry::keptView(std::vector<KeptState*>::const_iterator at,
                                                     std::size_t pos) const {
  const StorageBase& live = *storages_[pos];
  const KeptState::StorageIndex* index = nullptr;
  bool anyPage = false;
  for (auto later = at; later != kept_.cend(); ++later) {
    const auto& copies = (*later)->storages_;
    if (pos >= copies.size()) continue;
    if (index == nullptr) index = copies[pos].index.get();
    const auto& pages = copies[pos].pages;
    anyPage = anyPage || std::any_of(pages.begin(), pages.end(),
                                     [](const KeptState::PageCopy& page) { return page.values != nullptr; });
  }
  if (index == nullptr && !anyPage) return std::nullopt;
  KeptView view{live, index != nullptr ? index->packed : live.packed_, index != nullptr, {}, {}, {}, false};
  if (index != nullptr) view.everyPlace = !notedPlaces(at, pos, view.places);
  const std::size_t pageCount = (view.packed.size() + StorageBase::kValuePageSize - 1) >> StorageBase::kValuePageBits;
  if (!live.storesValues_) return view;
  std::vector<void*> pages;
  keptPages(at, pos, pageCount, pages);
  view.pages.resize(pageCount, nullptr);
  view.copied.resize(pageCount, false);
  for (std::size_t page = 0; page < pageCount; ++page) {
    view.copied[page] = pages[page] != nullptr;
    view.pages[page] = view.copied[page] ? pages[page] : live.valuePage(page);
  }
  return view;
}

void Registry::appendChanged(const KeptView& view, std::vector<std::uint32_t>& keptPlace,
                             std::vector<Entity>& changed) const {
  const StorageBase& live = view.live;
  if (!view.indexCopied || !view.everyPlace) {
    // The same entities at the same places (but the noted ones): the values
    // of copied pages.
    auto noted = view.places.begin();
    for (std::size_t page = 0; page < view.copied.size(); ++page) {
      if (!view.copied[page] || view.samePageBytes(page)) continue;
      const std::size_t first = page << StorageBase::kValuePageBits;
      for (std::size_t pos = first; pos < std::min(first + StorageBase::kValuePageSize, view.packed.size()); ++pos) {
        while (noted != view.places.end() && *noted < pos) ++noted;
        if (noted != view.places.end() && *noted == pos) continue;
        if (view.valueDiffers(pos, pos)) changed.push_back(view.packed[pos]);
      }
    }
    if (view.indexCopied) appendChangedAtPlaces(view, changed);
    return;
  }
  // Entities compared wherever they stand: a storage put in another order
  // holds the same.
  for (std::size_t pos = 0; pos < view.packed.size(); ++pos) {
    const Entity e = view.packed[pos];
    const std::uint32_t index = entityIndex(e);
    if (keptPlace.size() <= index) keptPlace.resize(index + 1, StorageBase::kNoPos);
    keptPlace[index] = static_cast<std::uint32_t>(pos);
    if (!live.contains(e) || view.valueDiffers(pos, live.index(e))) changed.push_back(e);
  }
  for (const Entity e : live.packed_) {
    const std::uint32_t index = entityIndex(e);
    const std::uint32_t pos = index < keptPlace.size() ? keptPlace[index] : StorageBase::kNoPos;
    if (pos == StorageBase::kNoPos || view.packed[pos] != e) changed.push_back(e);
  }
  for (const Entity e : view.packed) keptPlace[entityIndex(e)] = StorageBase::kNoPos;
}

void Registry::appendChangedAtPlaces(const KeptView& view, std::vector<Entity>& changed) const {
  const StorageBase& live = view.live;
  // An entity of the state stands at a noted place now, if anywhere else
  // than it stood: those of the state at the noted places, by entity.
  std::vector<std::pair<Entity, std::uint32_t>> kept;
  for (const std::uint32_t pos : view.places) {
    if (pos < view.packed.size()) kept.emplace_back(view.packed[pos], pos);
  }
  std::sort(kept.begin(), kept.end());
  for (const auto& [e, pos] : kept) {
    if (!live.contains(e) || view.valueDiffers(pos, live.index(e))) changed.push_back(e);
  }
  for (const std::uint32_t pos : view.places) {
    if (pos >= live.size()) continue;
    const Entity e = live.packed_[pos];
    const auto found = std::lower_bound(kept.begin(), kept.end(), std::pair{e, std::uint32_t{0}});
    if (found == kept.end() || found->first != e) changed.push_back(e);
  }
}

std::optional<std::vector<Entity>> Registry::changedSince(const KeptState& state,
                                                         std::span<const TypeId> ignored) const {
  return changedWhere(state, true, [&](TypeId type) {
    return std::find(ignored.begin(), ignored.end(), type) == ignored.end();
  });
}

std::optional<std::vector<Entity>> Registry::changedSinceIn(const KeptState& state,
                                                           std::span<const TypeId> only) const {
  return changedWhere(state, false, [&](TypeId type) {
    return std::find(only.begin(), only.end(), type) != only.end();
  });
}

void Registry::appendChangedEntities(const KeptState::EntityList& list, std::vector<Entity>& changed) const {
  // A place that holds the same entity either side holds one in use either
  // side: only the places that differ are looked at (made or released
  // entities move a few others).
  const std::size_t common = std::min<std::size_t>(list.alive, alive_);
  std::size_t pos = 0;
  while (pos < common) {
    const auto differ = std::mismatch(list.entities.begin() + static_cast<std::ptrdiff_t>(pos),
                                      list.entities.begin() + static_cast<std::ptrdiff_t>(common),
                                      entities_.begin() + static_cast<std::ptrdiff_t>(pos));
    pos = static_cast<std::size_t>(differ.first - list.entities.begin());
    if (pos == common) break;
    if (!valid(list.entities[pos])) changed.push_back(list.entities[pos]);
    if (!listHolds(list, entities_[pos])) changed.push_back(entities_[pos]);
    ++pos;
  }
  for (std::size_t at = common; at < list.alive; ++at) {
    if (!valid(list.entities[at])) changed.push_back(list.entities[at]);
  }
  for (std::size_t at = common; at < alive_; ++at) {
    if (!listHolds(list, entities_[at])) changed.push_back(entities_[at]);
  }
}

std::optional<std::vector<Entity>> Registry::changedWhere(const KeptState& state, bool withEntities,
                                                         const std::function<bool(TypeId)>& looked) const {
  const auto at = std::find(kept_.cbegin(), kept_.cend(), &state);
  if (!state.usable() || state.owner_ != this || at == kept_.cend()) return std::nullopt;
  std::vector<Entity> changed;
  const KeptState::EntityList* list = nullptr;
  for (auto later = at; later != kept_.cend() && list == nullptr && withEntities; ++later) {
    list = (*later)->entities_.get();
  }
  if (list != nullptr) appendChangedEntities(*list, changed);
  std::vector<std::uint32_t> keptPlace;
  for (std::size_t pos = 0; pos < storages_.size(); ++pos) {
    if (!looked(storages_[pos]->type())) continue;
    if (pos >= state.storageCount_) {
      changed.insert(changed.end(), storages_[pos]->packed_.begin(), storages_[pos]->packed_.end());
    } else if (const std::optional<KeptView> view = keptView(at, pos)) {
      appendChanged(*view, keptPlace, changed);
    }
  }
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  return changed;
}

std::optional<std::vector<std::uint32_t>> Registry::placesChangedSince(const KeptState& state, TypeId type) const {
  const auto at = std::find(kept_.cbegin(), kept_.cend(), &state);
  if (!state.usable() || state.owner_ != this || at == kept_.cend()) return std::nullopt;
  std::vector<std::uint32_t> places;
  const StorageBase* live = storage(type);
  if (live == nullptr) return places;
  // A storage made after the state is empty there.
  if (live->order_ >= state.storageCount_) {
    if (!live->empty()) return std::nullopt;
    return places;
  }
  if (!notedPlaces(at, live->order_, places)) return std::nullopt;
  return places;
}

std::optional<bool> Registry::samePackedSince(const KeptState& state, TypeId type) const {
  const auto at = std::find(kept_.cbegin(), kept_.cend(), &state);
  if (!state.usable() || state.owner_ != this || at == kept_.cend()) return std::nullopt;
  const StorageBase* live = storage(type);
  if (live == nullptr) return true;
  if (live->order_ >= state.storageCount_) return live->empty();
  const KeptState::StorageIndex* index = nullptr;
  for (auto later = at; later != kept_.cend() && index == nullptr; ++later) {
    const auto& copies = (*later)->storages_;
    if (live->order_ < copies.size()) index = copies[live->order_].index.get();
  }
  if (index == nullptr) return true;
  std::vector<std::uint32_t> places;
  if (index->packed.size() != live->size() || !notedPlaces(at, live->order_, places)) {
    return index->packed == live->packed_;
  }
  return std::all_of(places.begin(), places.end(),
                     [&](std::uint32_t pos) { return pos >= live->size() || index->packed[pos] == live->packed_[pos]; });
}

void Registry::readUnkept(const std::function<void()>& read) {
  const bool wasKeeping = keeping_;
  setKeeping(false);
  try {
    read();
  } catch (...) {
    setKeeping(wasKeeping);
    throw;
  }
  setKeeping(wasKeeping);
}

bool Registry::withKeptState(const KeptState& state, const std::function<void()>& read) {
  const auto at = std::find(kept_.cbegin(), kept_.cend(), &state);
  if (!state.usable() || state.owner_ != this || at == kept_.cend()) return false;
  std::vector<KeptExchange> exchanges;
  for (std::size_t pos = 0; pos < storages_.size(); ++pos) {
    if (auto found = keptExchange(at, pos)) exchanges.push_back(std::move(*found));
  }
  struct IndicesDropped {
    std::vector<KeptExchange>& exchanges;
    ~IndicesDropped() {
      for (KeptExchange& e : exchanges) e.dropIndex();
    }
  } dropped{exchanges};
  for (KeptExchange& e : exchanges) e.buildIndex();
  KeptState::EntityList* list = nullptr;
  for (auto later = at; later != kept_.cend() && list == nullptr; ++later) list = (*later)->entities_.get();

  const bool wasKeeping = keeping_;
  auto exchange = [&] {
    for (KeptExchange& e : exchanges) e.exchange();
    if (list != nullptr) {
      entities_.swap(list->entities);
      positions_.swap(list->positions);
      std::swap(alive_, list->alive);
    }
  };
  setKeeping(false);
  exchange();
  try {
    SignalHold hold(*this);
    read();
  } catch (...) {
    exchange();
    setKeeping(wasKeeping);
    throw;
  }
  exchange();
  setKeeping(wasKeeping);
  return true;
}

}  // namespace qor::ecs
