#include "engine/ecs/kept_state.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/ecs/registry.h"

namespace qor::ecs {

namespace {

// Beyond a few notes for each entity either side holds, the whole index is
// read as cheaply.
std::size_t placeLimit(std::size_t kept, const StorageBase& live) { return 4 * (kept + live.size()) + 1024; }

// Beyond this many notes, the packed entities they stand for take less
// memory whole.
std::size_t noteLimit(std::size_t kept) { return (kept + 16) * sizeof(Entity) / sizeof(KeptState::PlaceWas); }

// Whether the copy's packed entities are `now`: where its places are noted,
// the others hold the same entities either side. Notes without a whole
// copy are the first of each place.
bool samePacked(const KeptState::StorageCopy& copy, const std::vector<Entity>& now) {
  if (copy.index == nullptr) return notesLeaveAsIs(copy.size, copy.places, now);
  const std::vector<Entity>& then = copy.index->packed;
  if (copy.everyPlace || then.size() != now.size()) return then == now;
  return std::all_of(copy.places.begin(), copy.places.end(), [&](const KeptState::PlaceWas& note) {
    return note.pos >= then.size() || then[note.pos] == now[note.pos];
  });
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

// Where the copy of `page` stands among a state's copies of a storage, or
// would stand.
std::vector<KeptState::PageCopy>::iterator copyPlace(std::vector<KeptState::PageCopy>& copies, std::size_t page) {
  if (copies.empty() || copies.back().page < page) return copies.end();
  return std::lower_bound(copies.begin(), copies.end(), page,
                          [](const KeptState::PageCopy& copy, std::size_t p) { return copy.page < p; });
}

void forgetPacked(KeptState::StorageCopy& copy) {
  copy.packedKept = false;
  copy.size = 0;
  copy.index.reset();
  copy.places = {};
  copy.everyPlace = false;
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
  holdEntityListWhole();
}

KeptState::StorageCopy* Registry::newestCopyOf(const StorageBase& s) {
  KeptState& newest = *kept_.back();
  if (s.order_ >= newest.storageCount_) return nullptr;
  return &newest.copyToHold(s.order_);
}

void Registry::meetUncopyable() {
  // The state cannot keep this storage: its users are asked to finish with
  // every kept state before the storage changes.
  if (uncopyable_) uncopyable_();
  if (!kept_.empty()) spoilKeptStates();
}

std::size_t Registry::packedBytes(const KeptState::StorageCopy& copy) {
  // The places noted beside a whole copy are what reads look at first,
  // not a part of the state.
  return copy.index != nullptr ? copy.index->packed.size() * sizeof(Entity)
                               : copy.places.size() * sizeof(KeptState::PlaceWas);
}

void Registry::recountNewest(std::size_t before, std::size_t after) {
  KeptState& newest = *kept_.back();
  newest.bytes_ = newest.bytes_ - before + after;
  keptBytes_ = keptBytes_ - before + after;
}

void Registry::dropUnchangedCopies(KeptState& state) {
  const auto release = [&](std::size_t bytes) {
    state.bytes_ -= bytes;
    keptBytes_ -= bytes;
  };
  for (std::size_t pos = 0; pos < state.storages_.size(); ++pos) {
    StorageBase& live = *storages_[pos];
    KeptState::StorageCopy& copy = state.storages_[pos];
    if (copy.packedKept) {
      const std::size_t before = packedBytes(copy);
      if (copy.index == nullptr) keepFirstNotes(copy.places);
      if (samePacked(copy, live.packed_)) forgetPacked(copy);
      release(before - packedBytes(copy));
    }
    // The state reads its values by place (its own entities, or the live
    // ones, at each): a page whose places hold the same values now, byte
    // for byte, is read from the registry, or from the copy the next state
    // makes of it.
    if (!live.comparesBytes()) continue;
    for (KeptState::PageCopy& values : copy.pages) {
      const std::size_t first = values.page << StorageBase::kValuePageBits;
      if (live.size() < first + values.count) continue;
      // Values compared byte for byte: the page's at once.
      if (live.storesValues_ &&
          std::memcmp(values.values, live.valuePage(values.page), values.count * live.valueSize_) != 0) {
        continue;
      }
      release(values.count * live.valueSize_);
      live.releasePageCopy(std::exchange(values.values, nullptr), values.count);
      values.count = 0;
    }
    std::erase_if(copy.pages, [](const KeptState::PageCopy& values) { return values.values == nullptr; });
  }
  dropUnchangedEntityList(state);
}

void Registry::keepIndex(StorageBase& s) {
  KeptState::StorageCopy* copy = newestCopyOf(s);
  if (copy != nullptr && !copy->packedKept) {
    // The count alone: each place gives its entity as it changes
    // (notePlace).
    copy->packedKept = true;
    copy->size = static_cast<std::uint32_t>(s.packed_.size());
  }
  // A storage made after the state is empty in it.
  s.keptSize_ = copy != nullptr ? copy->size : 0;
  s.indexKept_ = keptSerial_;
}

void Registry::keepPage(StorageBase& s, std::size_t page) {
  KeptState::StorageCopy* copy = newestCopyOf(s);
  const std::size_t first = page << StorageBase::kValuePageBits;
  const std::size_t count = s.size() > first ? std::min(StorageBase::kValuePageSize, s.size() - first) : 0;
  // A page without values in the state needs no copy: the state's size
  // leaves it out.
  const auto at = copy != nullptr ? copyPlace(copy->pages, page) : std::vector<KeptState::PageCopy>::iterator{};
  if (copy != nullptr && count > 0 && (at == copy->pages.end() || at->page != page)) {
    void* values = s.copyPage(page, count);
    if (values == nullptr) {
      meetUncopyable();
      return;
    }
    copy->pages.insert(at, KeptState::PageCopy{page, values, count});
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
  if (copy == nullptr || !copy->packedKept || copy->everyPlace) return;
  if (copy->index == nullptr && copy->places.size() >= noteLimit(copy->size)) holdWhole(s, *copy);
  const std::size_t before = packedBytes(*copy);
  noteBefore(copy->places, s.packed_, pos, nullEntity);
  recountNewest(before, packedBytes(*copy));
  if (copy->index != nullptr && copy->places.size() > placeLimit(copy->index->packed.size(), s)) noteEveryPlace(s);
}

void Registry::noteEveryPlace(StorageBase& s) {
  KeptState::StorageCopy* copy = newestCopyOf(s);
  if (copy == nullptr || !copy->packedKept) return;
  if (copy->index == nullptr) holdWhole(s, *copy);
  const std::size_t before = packedBytes(*copy);
  copy->everyPlace = true;
  copy->places = {};
  recountNewest(before, packedBytes(*copy));
}

void Registry::holdWhole(StorageBase& s, KeptState::StorageCopy& copy) {
  const std::size_t before = packedBytes(copy);
  auto index = std::make_unique<KeptState::StorageIndex>();
  index->packed = s.packed_;
  putBackNotes(index->packed, copy.size, copy.places, nullEntity);
  copy.index = std::move(index);
  // The places alone count now.
  keepFirstNotes(copy.places);
  recountNewest(before, packedBytes(copy));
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
    if (before != nullptr && pos < before->storageCount_ && state.heldCopy(pos) != nullptr) {
      earlier = &before->copyToHold(pos);
    }
    passPackedOn(copy, earlier, *storages_[pos]);
    passPagesOn(copy, earlier, *storages_[pos]);
  }
  state.storages_.clear();
  state.held_.clear();
  passEntityListOn(state, before);
  state.owner_ = nullptr;
  const bool wasNewest = at + 1 == kept_.end();
  kept_.erase(at);
  // A state that is the newest again may have let go of copies as the same
  // as the registry's when the one after it was kept: what is about to
  // change is handed to it anew (each part once, where it holds none).
  if (wasNewest) newestKept_ = kept_.empty() ? 0 : ++keptSerials_;
  setKeeping(!kept_.empty());
}

void Registry::passPackedOn(KeptState::StorageCopy& copy, KeptState::StorageCopy* earlier, const StorageBase& live) {
  if (!copy.packedKept) return;
  if (earlier != nullptr && !earlier->packedKept) {
    // Unchanged while the earlier state was the newest: what this state
    // held, the earlier one held.
    earlier->packedKept = true;
    earlier->size = copy.size;
    earlier->index = std::move(copy.index);
    earlier->places = std::move(copy.places);
    earlier->everyPlace = copy.everyPlace;
    forgetPacked(copy);
    return;
  }
  keptBytes_ -= packedBytes(copy);
  if (earlier != nullptr) {
    const std::size_t before = packedBytes(*earlier);
    if (earlier->index == nullptr && copy.index != nullptr) {
      // The earlier notes put back in the whole copy they were notes on.
      earlier->index = std::move(copy.index);
      putBackNotes(earlier->index->packed, earlier->size, earlier->places, nullEntity);
      keepFirstNotes(earlier->places);
    }
    if (earlier->index != nullptr) {
      // The places that changed since the earlier state's index are these
      // too.
      addPlaces(*earlier, copy, placeLimit(earlier->index->packed.size(), live));
    } else {
      // A place the earlier state left as it was held in this state what
      // it held in the earlier one: the later notes follow the earlier.
      earlier->places.insert(earlier->places.end(), copy.places.begin(), copy.places.end());
    }
    keptBytes_ = keptBytes_ - before + packedBytes(*earlier);
  }
  forgetPacked(copy);
}

void Registry::passPagesOn(KeptState::StorageCopy& copy, KeptState::StorageCopy* earlier, const StorageBase& live) {
  const auto release = [&](KeptState::PageCopy& values) {
    keptBytes_ -= values.count * live.valueSize_;
    live.releasePageCopy(std::exchange(values.values, nullptr), values.count);
  };
  if (earlier == nullptr) {
    for (KeptState::PageCopy& values : copy.pages) release(values);
  } else if (earlier->pages.empty()) {
    earlier->pages = std::move(copy.pages);
  } else {
    // Both in page order: the earlier state's own copy of a page stays, this
    // state's goes to the pages the earlier one has none of.
    std::vector<KeptState::PageCopy> merged;
    merged.reserve(earlier->pages.size() + copy.pages.size());
    auto mine = copy.pages.begin();
    for (const KeptState::PageCopy& theirs : earlier->pages) {
      for (; mine != copy.pages.end() && mine->page <= theirs.page; ++mine) {
        if (mine->page == theirs.page) {
          release(*mine);
        } else {
          merged.push_back(*mine);
        }
      }
      merged.push_back(theirs);
    }
    merged.insert(merged.end(), mine, copy.pages.end());
    earlier->pages = std::move(merged);
  }
  copy.pages.clear();
}

void Registry::releaseCopies(KeptState& state) {
  for (std::size_t pos = 0; pos < state.storages_.size(); ++pos) {
    for (KeptState::PageCopy& values : state.storages_[pos].pages) {
      storages_[pos]->releasePageCopy(std::exchange(values.values, nullptr), values.count);
    }
  }
  state.storages_.clear();
  state.held_.clear();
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
    const KeptState::StorageCopy* held = (*later)->heldCopy(pos);
    if (held == nullptr) continue;
    const KeptState::StorageCopy& copy = *held;
    indexed = indexed || copy.packedKept;
    if (!indexed) continue;
    if (copy.everyPlace) return false;
    for (const KeptState::PlaceWas& note : copy.places) places.push_back(note.pos);
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return true;
}

// The packed entities of one storage in a kept state, where they changed
// since: their count, and the state's entity at each place noted since (the
// others hold the same entities either side), or, where every place may
// differ, all of them.
struct Registry::KeptPacked {
  std::size_t size = 0;
  bool everyPlace = false;
  std::vector<Entity> whole;
  // Sorted, once each; nullEntity past the state's count.
  std::vector<KeptState::PlaceWas> places;
};

std::optional<Registry::KeptPacked> Registry::keptPacked(std::vector<KeptState*>::const_iterator at,
                                                         std::size_t pos) const {
  const auto copyIn = [&](auto later) -> const KeptState::StorageCopy* {
    const KeptState::StorageCopy* held = (*later)->heldCopy(pos);
    return held != nullptr && held->packedKept ? held : nullptr;
  };
  auto first = at;
  while (first != kept_.cend() && copyIn(first) == nullptr) ++first;
  if (first == kept_.cend()) return std::nullopt;
  // The notes up to the first whole copy of a later state (else the
  // registry's packed entities): the first note of a place holds the
  // state's entity there, the copy every other.
  std::vector<KeptState::PlaceWas> notes;
  const std::vector<Entity>* base = &storages_[pos]->packed_;
  for (auto later = first; later != kept_.cend(); ++later) {
    const KeptState::StorageCopy* copy = copyIn(later);
    if (copy == nullptr) continue;
    if (copy->index != nullptr) {
      base = &copy->index->packed;
      break;
    }
    notes.insert(notes.end(), copy->places.begin(), copy->places.end());
  }
  keepFirstNotes(notes);
  KeptPacked found;
  const KeptState::StorageCopy& own = *copyIn(first);
  found.size = own.index != nullptr ? own.index->packed.size() : own.size;
  std::vector<std::uint32_t> places;
  found.everyPlace = !notedPlaces(at, pos, places);
  if (found.everyPlace) {
    found.whole = *base;
    putBackNotes(found.whole, found.size, notes, nullEntity);
    return found;
  }
  found.places.reserve(places.size());
  for (const std::uint32_t place : places) {
    const Entity then = place < found.size ? notedOr(notes, *base, place, nullEntity) : nullEntity;
    found.places.push_back(KeptState::PlaceWas{place, then});
  }
  return found;
}

// What a kept state holds of one storage, put in place of the live
// storage's contents and back: the packed entities, their index and the
// value pages.
struct Registry::KeptExchange {
  StorageBase* live = nullptr;
  std::vector<void*> pages;
  // For a storage made after the state: an empty one.
  std::unique_ptr<StorageBase> empty;
  // Where every place may differ: the state's packed entities, whole, with
  // an index built from them for the read.
  std::unique_ptr<KeptState::StorageIndex> whole;
  // Where the places whose entity changed since the state are noted (the
  // others hold the same entities either side): those places, each with the
  // entity on the side not in the storage (the state's until exchanged,
  // then the registry's), and that side's count. The live packed entities
  // and index are changed at those places only, its bounds kept meanwhile.
  bool patches = false;
  std::vector<KeptState::PlaceWas> places;
  std::size_t otherSize = 0;
  SparseBounds liveBounds;
  bool exchanged = false;

  void buildIndex() {
    if (whole == nullptr) return;
    auto& sparse = whole->sparse;
    for (std::size_t pos = 0; pos < whole->packed.size(); ++pos) {
      const std::uint32_t entity = entityIndex(whole->packed[pos]);
      const std::size_t page = entity >> StorageBase::kSparsePageBits;
      if (sparse.size() <= page) sparse.resize(page + 1);
      if (!sparse[page]) {
        sparse[page] = StorageBase::newSparsePage();
      }
      sparse[page][entity & (StorageBase::kSparsePageSize - 1)] = static_cast<std::uint32_t>(pos);
      whole->bounds.include(entity);
    }
  }
  void dropIndex() {
    if (whole == nullptr) return;
    whole->sparse.clear();
    whole->bounds.reset();
  }
  // The entities either side change places at the noted places, and their
  // entries with them.
  void exchangePlaces() {
    std::vector<Entity>& packed = live->packed_;
    for (const KeptState::PlaceWas& place : places) {
      if (place.pos < packed.size()) live->sparseEntry(entityIndex(packed[place.pos])) = StorageBase::kNoPos;
    }
    exchangeAtNotes(packed, places, otherSize, nullEntity);
    for (const KeptState::PlaceWas& place : places) {
      if (place.pos < packed.size()) live->sparseEntry(entityIndex(packed[place.pos])) = place.pos;
    }
  }
  void exchange() {
    if (empty != nullptr) {
      live->exchangeContents(*empty);
      return;
    }
    if (patches && !exchanged) {
      liveBounds = live->bounds_;
      exchangePlaces();
      for (const KeptState::PlaceWas& place : places) {
        if (place.pos < live->packed_.size()) live->bounds_.include(entityIndex(live->packed_[place.pos]));
      }
    } else if (patches) {
      exchangePlaces();
      live->bounds_ = liveBounds;
    } else if (whole != nullptr) {
      live->packed_.swap(whole->packed);
      live->sparse_.swap(whole->sparse);
      std::swap(live->bounds_, whole->bounds);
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
  std::optional<KeptPacked> packed = keptPacked(at, pos);
  if (packed && packed->everyPlace) {
    found.whole = std::make_unique<KeptState::StorageIndex>();
    found.whole->packed = std::move(packed->whole);
  } else if (packed) {
    found.patches = true;
    found.places = std::move(packed->places);
    found.otherSize = packed->size;
  }
  // Each value page of the state: its own copy, else the copy of the first
  // later state that has one, else the registry's own (unchanged since).
  const std::size_t size = packed ? packed->size : live.size();
  const std::size_t pageCount =
      live.storesValues_ ? (size + StorageBase::kValuePageSize - 1) >> StorageBase::kValuePageBits : 0;
  std::vector<KeptPage> copies;
  keptPages(at, pos, pageCount, copies);
  if (!packed && copies.empty()) return std::nullopt;
  // A copied page may lie past the registry's pages.
  found.pages.resize(pageCount);
  auto copy = copies.begin();
  for (std::size_t page = 0; page < pageCount; ++page) {
    const bool copied = copy != copies.end() && copy->page == page;
    found.pages[page] = copied ? (copy++)->values : live.valuePage(page);
  }
  return found;
}

void Registry::keptPages(std::vector<KeptState*>::const_iterator at, std::size_t pos, std::size_t pageCount,
                         std::vector<KeptPage>& pages) const {
  pages.clear();
  // Every copy of the states from this one on, by state; of those of a page,
  // the one nearest the state is kept.
  for (auto later = at; later != kept_.cend(); ++later) {
    const KeptState::StorageCopy* held = (*later)->heldCopy(pos);
    if (held == nullptr) continue;
    for (const KeptState::PageCopy& copy : held->pages) {
      if (copy.page >= pageCount) break;
      pages.push_back(KeptPage{copy.page, copy.values});
    }
  }
  const auto byPage = [](const KeptPage& a, const KeptPage& b) { return a.page < b.page; };
  if (!std::is_sorted(pages.begin(), pages.end(), byPage)) std::stable_sort(pages.begin(), pages.end(), byPage);
  const auto samePage = [](const KeptPage& a, const KeptPage& b) { return a.page == b.page; };
  pages.erase(std::unique(pages.begin(), pages.end(), samePage), pages.end());
}

// One storage as a kept state holds it, next to the storage now.
struct Registry::KeptView {
  const StorageBase& live;
  // The state's packed entities where they changed since (else the live
  // ones, `kept.size` of them).
  bool indexCopied = false;
  KeptPacked kept;
  // The copies of the value pages the state reads (in page order); its
  // other pages are the registry's.
  std::vector<KeptPage> copies;

  // The state's values on a page, and whether they are a copy.
  std::pair<const void*, bool> pageValues(std::size_t page) const {
    const auto at = std::lower_bound(copies.begin(), copies.end(), page,
                                     [](const KeptPage& copy, std::size_t p) { return copy.page < p; });
    if (at != copies.end() && at->page == page) return {at->values, true};
    return {live.valuePage(page), false};
  }
  const void* valueIn(const void* page, std::size_t pos) const {
    return static_cast<const std::byte*>(page) + (pos & (StorageBase::kValuePageSize - 1)) * live.valueSize_;
  }
  // Whether a copied page's values that stand at the same places either
  // side are the same byte for byte, for a type compared so (the rest are
  // at noted places): one comparison of the page, in place of one for each
  // value.
  bool samePageBytes(const KeptPage& copy) const {
    if (!live.storesValues_ || !live.comparesBytes()) return false;
    const std::size_t first = copy.page << StorageBase::kValuePageBits;
    const std::size_t end = std::min({first + StorageBase::kValuePageSize, kept.size, live.size()});
    return end > first && std::memcmp(copy.values, live.valuePage(copy.page), (end - first) * live.valueSize_) == 0;
  }
  // Whether the state's value `then` differs from the value at `now`.
  bool differs(const void* then, std::size_t now) const {
    return !live.sameValues(then, const_cast<StorageBase&>(live).valueAt(now));
  }
  // Whether the entity at the state's position `pos` holds another value now.
  bool valueDiffers(std::size_t pos, std::size_t now) const {
    if (!live.storesValues_) return false;
    const auto [values, copied] = pageValues(pos >> StorageBase::kValuePageBits);
    return (pos != now || copied) && differs(valueIn(values, pos), now);
  }
};

std::optional<Registry::KeptView> Registry::keptView(std::vector<KeptState*>::const_iterator at,
                                                     std::size_t pos) const {
  const StorageBase& live = *storages_[pos];
  const bool anyPage = std::any_of(at, kept_.cend(), [&](const KeptState* later) {
    const KeptState::StorageCopy* held = later->heldCopy(pos);
    return held != nullptr && !held->pages.empty();
  });
  std::optional<KeptPacked> packed = keptPacked(at, pos);
  if (!packed && !anyPage) return std::nullopt;
  KeptView view{live};
  view.indexCopied = packed.has_value();
  if (packed) {
    view.kept = std::move(*packed);
  } else {
    view.kept.size = live.size();
  }
  const std::size_t pageCount = (view.kept.size + StorageBase::kValuePageSize - 1) >> StorageBase::kValuePageBits;
  if (!live.storesValues_) return view;
  keptPages(at, pos, pageCount, view.copies);
  return view;
}

void Registry::appendChanged(const KeptView& view, std::vector<std::uint32_t>& keptPlace,
                             std::vector<Entity>& changed) const {
  const StorageBase& live = view.live;
  const KeptPacked& kept = view.kept;
  if (!kept.everyPlace) {
    // The same entities at the same places (but the noted ones): the values
    // of copied pages.
    auto noted = kept.places.begin();
    for (const KeptPage& copy : view.copies) {
      if (view.samePageBytes(copy)) continue;
      const std::size_t first = copy.page << StorageBase::kValuePageBits;
      for (std::size_t pos = first; pos < std::min(first + StorageBase::kValuePageSize, kept.size); ++pos) {
        while (noted != kept.places.end() && noted->pos < pos) ++noted;
        if (noted != kept.places.end() && noted->pos == pos) continue;
        if (view.differs(view.valueIn(copy.values, pos), pos)) changed.push_back(live.packed_[pos]);
      }
    }
    if (view.indexCopied) appendChangedAtPlaces(view, changed);
    return;
  }
  // Entities compared wherever they stand: a storage put in another order
  // holds the same.
  const std::vector<Entity>& packed = kept.whole;
  for (std::size_t pos = 0; pos < packed.size(); ++pos) {
    const Entity e = packed[pos];
    const std::uint32_t index = entityIndex(e);
    if (keptPlace.size() <= index) keptPlace.resize(index + 1, StorageBase::kNoPos);
    keptPlace[index] = static_cast<std::uint32_t>(pos);
    if (!live.contains(e) || view.valueDiffers(pos, live.index(e))) changed.push_back(e);
  }
  for (const Entity e : live.packed_) {
    const std::uint32_t index = entityIndex(e);
    const std::uint32_t pos = index < keptPlace.size() ? keptPlace[index] : StorageBase::kNoPos;
    if (pos == StorageBase::kNoPos || packed[pos] != e) changed.push_back(e);
  }
  for (const Entity e : packed) keptPlace[entityIndex(e)] = StorageBase::kNoPos;
}

void Registry::appendChangedAtPlaces(const KeptView& view, std::vector<Entity>& changed) const {
  const StorageBase& live = view.live;
  const KeptPacked& kept = view.kept;
  // An entity of the state stands at a noted place now, if anywhere else
  // than it stood: those of the state at the noted places, by entity.
  std::vector<std::pair<Entity, std::uint32_t>> held;
  for (const KeptState::PlaceWas& place : kept.places) {
    if (place.pos < kept.size) held.emplace_back(place.value, place.pos);
  }
  std::sort(held.begin(), held.end());
  for (const auto& [e, pos] : held) {
    if (!live.contains(e) || view.valueDiffers(pos, live.index(e))) changed.push_back(e);
  }
  for (const KeptState::PlaceWas& place : kept.places) {
    if (place.pos >= live.size()) continue;
    const Entity e = live.packed_[place.pos];
    const auto found = std::lower_bound(held.begin(), held.end(), std::pair{e, std::uint32_t{0}});
    if (found == held.end() || found->first != e) changed.push_back(e);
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

std::optional<std::vector<Entity>> Registry::changedWhere(const KeptState& state, bool withEntities,
                                                         const std::function<bool(TypeId)>& looked) const {
  const auto at = std::find(kept_.cbegin(), kept_.cend(), &state);
  if (!state.usable() || state.owner_ != this || at == kept_.cend()) return std::nullopt;
  std::vector<Entity> changed;
  if (withEntities) {
    if (const std::optional<KeptEntities> kept = keptEntities(at)) appendChangedEntities(*kept, changed);
  }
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
  const std::optional<KeptPacked> packed = keptPacked(at, live->order_);
  if (!packed) return true;
  if (packed->everyPlace) return packed->whole == live->packed_;
  // Every other place holds the same entity either side.
  return packed->size == live->size() &&
         std::all_of(packed->places.begin(), packed->places.end(), [&](const KeptState::PlaceWas& place) {
           return place.pos >= live->size() || place.value == live->packed_[place.pos];
         });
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
  std::optional<KeptEntities> list = keptEntities(at);

  const bool wasKeeping = keeping_;
  auto exchange = [&] {
    for (KeptExchange& e : exchanges) e.exchange();
    if (list) exchangeEntityList(*list);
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
