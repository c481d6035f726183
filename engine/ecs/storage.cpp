/*
 * Keeps one component type's entities in a dense array, with a paged sparse index from entity
 * index to packed position, and moves values along in step. Before contents move or go, the touch
 * and note calls run, while the old state can still be handed to the registry's kept states.
 * Changes to the dense array then advance packedChanges_ and the registry's counter, which is how
 * cached answers and running publications learn that the array moved. Destroy listeners run before
 * the entity goes and may alter the storage themselves, so membership is tested again after they
 * return.
 */
#include "engine/ecs/storage.h"

#include <algorithm>
#include <cstring>

#include "engine/ecs/registry.h"
#include "engine/utils/abort.h"

namespace qor::ecs {

namespace detail {

// Ties go to the earlier storage: sizes 5, 3, 3 give the second. One null entry makes the whole
// answer null, and so does a count of zero.
const StorageBase* smallestStorage(const StorageBase* const* storages, std::size_t count) {
  const StorageBase* lead = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const StorageBase* candidate = storages[i];
    if (!candidate) return nullptr;
    if (!lead || candidate->size() < lead->size()) lead = candidate;
  }
  return lead;
}

}  // namespace detail

namespace {

// The part of a run that a storage still holds: the whole run until the
// storage's entities change, then the entities of it still stored.
class StillStored {
 public:
  // Changes are measured from construction on, so this must be made when the run is copied, before
  // the first listener is called.
  explicit StillStored(const StorageBase& storage) : storage_(storage), seen_(storage.packedChanges()) {}
  // Filters the full run again after each change, not the last result, so an entity removed and
  // added back is told about again. The span may point into stored_, so it holds only until the
  // next call.
  std::span<const Entity> operator()(std::span<const Entity> run) {
    if (storage_.packedChanges() != seen_) {
      seen_ = storage_.packedChanges();
      filtered_ = true;
      stored_.clear();
      for (const Entity e : run) {
        if (storage_.contains(e)) stored_.push_back(e);
      }
    }
    return filtered_ ? std::span<const Entity>(stored_) : run;
  }

 private:
  const StorageBase& storage_;
  std::uint64_t seen_;
  bool filtered_ = false;
  std::vector<Entity> stored_;
};

// The entities of a run, in the registry's kept run memory when it is free.
class RunOfEntities {
 public:
  // A listener may start another run while the first is still being told. The flag is then already
  // set, and the inner run uses its own vector instead of clearing the outer one's.
  RunOfEntities(std::vector<Entity>& kept, bool& taken) : taken_(taken), borrowed_(!taken) {
    if (borrowed_) {
      taken_ = true;
      run_ = &kept;
    } else {
      run_ = &own_;
    }
    run_->clear();
  }
  // A copy would clear the flag a second time, and its run_ could point into the other object's
  // own_.
  RunOfEntities(const RunOfEntities&) = delete;
  RunOfEntities& operator=(const RunOfEntities&) = delete;
  ~RunOfEntities() {
    // Only the borrower gives the memory back; a nested run doing so would free it while the outer
    // run still reads it.
    if (borrowed_) taken_ = false;
  }
  std::vector<Entity>& entities() { return *run_; }

 private:
  bool& taken_;
  const bool borrowed_;
  std::vector<Entity> own_;
  std::vector<Entity>* run_;
};

}  // namespace

namespace detail {
// Callers use the entity straight after this call, so it must not return.
void storageFault(const char* what, TypeId type, Entity entity) {
  utils::abortWithMessage("Component storage {}: {} (entity {}, version {})", type, what, entityIndex(entity),
                          entityVersion(entity));
}
}  // namespace detail

// Points straight at counters inside the registry, which must therefore outlive the storage and
// stay at its address. Swapping contents leaves these pointers as they are.
StorageBase::StorageBase(Registry& owner, TypeId type, bool storesValues)
    : keptSerial_(&owner.keptSerial_),
      held_(&owner.signalsHeld_),
      changes_(&owner.changes_),
      owner_(&owner),
      type_(type),
      storesValues_(storesValues) {}

StorageBase::~StorageBase() { releaseValuePages(); }

void StorageBase::addValueChunk() {
  // Each chunk matches the pages already there, up to the cap: from none, chunks of 1, 1, 2 and 4
  // pages give totals of 1, 2, 4 and 8.
  const std::size_t count = std::min(std::max<std::size_t>(valuePages_.size(), 1), kMaxChunkPages);
  // All the room is reserved before the raw allocation, so the appends below cannot throw and leak
  // the chunk.
  valuePages_.reserve(valuePages_.size() + count);
  valueChunks_.reserve(valueChunks_.size() + 1);
  pageKept_.reserve(valuePages_.size() + count);
  const std::size_t pageBytes = valueSize_ * kValuePageSize;
  auto* chunk = static_cast<std::byte*>(::operator new(pageBytes * count, std::align_val_t{valueAlign_}));
  valueChunks_.push_back(chunk);
  for (std::size_t i = 0; i < count; ++i) valuePages_.push_back(chunk + i * pageBytes);
  // New pages hold no value of any kept state.
  pageKept_.resize(valuePages_.size(), *keptSerial_);
}

// Frees raw memory without running value destructors. Pages are only addresses inside chunks, so
// the chunks alone are deleted, with the alignment they were allocated with.
void StorageBase::releaseValuePages() {
  for (void* chunk : valueChunks_) ::operator delete(chunk, std::align_val_t{valueAlign_});
  valueChunks_.clear();
  valuePages_.clear();
}

void StorageBase::keepIndex() { owner_->keepIndex(*this); }

void StorageBase::keepPage(std::size_t page) { owner_->keepPage(*this, page); }

void StorageBase::notePlaceKept(std::size_t pos) { owner_->notePlace(*this, pos); }

// Runs after an exchange, because the stamps are counted from the pages that have just come in.
void StorageBase::markAllKept() {
  pageKept_.assign(valuePages_.size(), *keptSerial_);
  indexKept_ = *keptSerial_;
  keptSize_ = 0;
}

std::unique_ptr<std::uint32_t[]> StorageBase::newSparsePage() {
  // Every byte of kNoPos is 0xFF, so one memset marks the page empty
  // (an unoptimised build would otherwise write it twice, zeros first, then
  // step through it entry by entry).
  static_assert(kNoPos == 0xFFFFFFFFu);
  auto page = std::make_unique_for_overwrite<std::uint32_t[]>(kSparsePageSize);
  std::memset(page.get(), 0xFF, kSparsePageSize * sizeof(std::uint32_t));
  return page;
}

// The entity must not be stored yet: nothing here checks, and a second push would leave two packed
// places for one sparse entry. Returns the new packed position.
std::size_t StorageBase::pushEntity(Entity e) {
  touchIndex();
  const std::uint32_t index = entityIndex(e);
  const std::size_t page = index >> kSparsePageBits;
  // Pages skipped by the resize stay null until an index falls in them.
  if (page >= sparse_.size()) sparse_.resize(page + 1);
  if (!sparse_[page]) {
    sparse_[page] = newSparsePage();
  }
  const std::size_t pos = packed_.size();
  notePlace(pos);
  packed_.push_back(e);
  ++packedChanges_;
  ++*changes_;
  sparse_[page][index & (kSparsePageSize - 1)] = static_cast<std::uint32_t>(pos);
  bounds_.include(index);
  return pos;
}

void StorageBase::eraseEntity(Entity e) { eraseAt(lookup(e)); }

// Fills the gap with the last entity, so order is not kept: erasing position 1 of A, B, C, D gives
// A, D, C, and D's sparse entry goes from 3 to 1. Erasing the last position moves nothing.
void StorageBase::eraseAt(std::size_t pos) {
  const Entity e = packed_[pos];
  const std::size_t last = packed_.size() - 1;
  touchIndex();
  if (storesValues_) {
    touchValueAt(pos);
    touchValueAt(last);
  }
  notePlace(pos);
  notePlace(last);
  if (pos != last) {
    moveLastValueTo(pos);
    const Entity moved = packed_[last];
    packed_[pos] = moved;
    const std::uint32_t movedIndex = entityIndex(moved);
    sparse_[movedIndex >> kSparsePageBits][movedIndex & (kSparsePageSize - 1)] = static_cast<std::uint32_t>(pos);
  }
  popLastValue();
  packed_.pop_back();
  ++packedChanges_;
  ++*changes_;
  const std::uint32_t index = entityIndex(e);
  sparse_[index >> kSparsePageBits][index & (kSparsePageSize - 1)] = kNoPos;
  if (packed_.empty()) bounds_.reset();
}

// True when both storages hold the same entities in the same order. An answer is reused only while
// both change counts equal those recorded with it; otherwise the arrays are compared and the
// oldest record is overwritten.
bool StorageBase::inStepWith(const StorageBase& other) const {
  for (const StepRecord& record : steps_) {
    if (record.other == &other && record.ownChanges == packedChanges_ && record.otherChanges == other.packedChanges_) {
      return record.inStep;
    }
  }
  const bool inStep = packed_.size() == other.packed_.size() &&
                      (packed_.empty() ||
                       std::memcmp(packed_.data(), other.packed_.data(), packed_.size() * sizeof(Entity)) == 0);
  steps_[nextStep_] = StepRecord{&other, packedChanges_, other.packedChanges_, inStep};
  nextStep_ = (nextStep_ + 1) % kStepRecords;
  return inStep;
}

// The page is touched before `fn` writes in place, and listeners are told afterwards, so they see
// the new value.
void StorageBase::patch(Entity e, const std::function<void(void*)>& fn) {
  if (!contains(e)) detail::storageFault("patch of a component the entity does not hold", type_, e);
  touchValueAt(lookup(e));
  fn(valueAt(lookup(e)));
  publishUpdate(e);
}

void StorageBase::notifyUpdate(Entity e) {
  if (!contains(e)) detail::storageFault("update of a component the entity does not hold", type_, e);
  publishUpdate(e);
}

bool StorageBase::notifyUpdateIfStored(Entity e) {
  if (!contains(e)) return false;
  publishUpdate(e);
  return true;
}

// `at` is only a hint: when it is out of range or holds another entity, the sparse index decides.
bool StorageBase::notifyUpdateIfStored(Entity e, std::size_t at) {
  // Each entity stands at one packed position at most: found at `at`, it is
  // stored.
  if (at < packed_.size() && packed_[at] == e) {
    publishUpdate(e);
    return true;
  }
  return notifyUpdateIfStored(e);
}

// Listeners run while the component is still stored. The result says whether this call did the
// removal, and the position is looked up afresh because a listener may have moved the entity.
bool StorageBase::remove(Entity e) {
  if (!contains(e)) return false;
  publishDestroy(e);
  // A listener may have removed it already.
  if (!contains(e)) return false;
  eraseEntity(e);
  return true;
}

void StorageBase::keepHeldUpdate(Entity e) {
  if (owner_->heldUpdates_ != nullptr) owner_->heldUpdates_->push_back(Registry::HeldUpdate{type_, e, lookup(e)});
}

// The same entities stay, so the bounds still hold, but every sparse entry is rewritten.
void StorageBase::reverse() {
  if (packed_.size() < 2) return;
  touchIndex();
  if (storesValues_) {
    for (std::size_t page = 0; page <= ((packed_.size() - 1) >> kValuePageBits); ++page) touchPage(page);
  }
  if (*keptSerial_ != 0) owner_->noteEveryPlace(*this);
  reverseValues();
  std::reverse(packed_.begin(), packed_.end());
  for (std::size_t pos = 0; pos < packed_.size(); ++pos) {
    const std::uint32_t index = entityIndex(packed_[pos]);
    sparse_[index >> kSparsePageBits][index & (kSparsePageSize - 1)] = static_cast<std::uint32_t>(pos);
  }
  ++packedChanges_;
  ++*changes_;
}

// Sorts the listed entities among the places they already occupy; the others do not move. With A,
// B, C, D packed and D, A listed, the places are 0 and 3, and the result is D, B, C, A. Listed
// entities that are not stored are ignored.
void StorageBase::arrange(std::span<const Entity> order) {
  std::vector<std::uint32_t> places;
  places.reserve(order.size());
  for (const Entity e : order) {
    if (const std::size_t pos = find(e); pos != npos) places.push_back(static_cast<std::uint32_t>(pos));
  }
  std::sort(places.begin(), places.end());
  // An entity listed twice yields its place twice; it must count once, or `next` would never reach
  // the end.
  places.erase(std::unique(places.begin(), places.end()), places.end());
  if (places.size() < 2) return;
  touchIndex();
  const auto setPlace = [&](std::uint32_t pos) {
    const std::uint32_t index = entityIndex(packed_[pos]);
    sparse_[index >> kSparsePageBits][index & (kSparsePageSize - 1)] = pos;
  };
  // The places before `next` hold the entities listed so far, in their
  // order; the listed entities still to come stand at the places after.
  std::size_t next = 0;
  for (const Entity e : order) {
    const std::size_t pos = find(e);
    // A listed entity standing before the next place was already put there, so this is a repeat in
    // the list.
    if (pos == npos || pos < places[next]) continue;
    const std::uint32_t target = places[next];
    if (pos != target) {
      if (storesValues_) {
        touchValueAt(pos);
        touchValueAt(target);
        swapValuesAt(pos, target);
      }
      notePlace(pos);
      notePlace(target);
      std::swap(packed_[pos], packed_[target]);
      setPlace(static_cast<std::uint32_t>(pos));
      setPlace(target);
    }
    // Stopping here also keeps places[next] in range for whatever is left of the list.
    if (++next == places.size()) break;
  }
  ++packedChanges_;
  ++*changes_;
}

// Both registries receive the old contents before the exchange, as each storage may belong to a
// different one. Listeners stay with their storage and are told nothing.
void StorageBase::swapContents(StorageBase& other) {
  if (&other == this) return;
  if (other.type_ != type_) detail::storageFault("swap with a storage of another type", other.type_, nullEntity);
  owner_->keepAll(*this);
  other.owner_->keepAll(other);
  exchangeContents(other);
  markAllKept();
  other.markAllKept();
}

// The types must match because values and chunks change hands while each storage keeps its own
// size and alignment. Kept states are left to the caller.
void StorageBase::exchangeContents(StorageBase& other) {
  if (&other == this) return;
  if (other.type_ != type_) detail::storageFault("swap with a storage of another type", other.type_, nullEntity);
  packed_.swap(other.packed_);
  sparse_.swap(other.sparse_);
  std::swap(bounds_, other.bounds_);
  valuePages_.swap(other.valuePages_);
  valueChunks_.swap(other.valueChunks_);
  // Both change counts move past every count either had, so that no kept
  // answer of inStepWith about either storage holds any more.
  const std::uint64_t next = std::max(packedChanges_, other.packedChanges_) + 1;
  // Counts of 7 and 12 both become 13.
  packedChanges_ = next;
  other.packedChanges_ = next;
  ++*changes_;
  ++*other.changes_;
}

void StorageBase::announceAll() {
  if (*held_ || construct_.empty()) return;
  RunOfEntities run(owner_->runMemory_, owner_->runMemoryTaken_);
  std::vector<Entity>& stored = run.entities();
  // A copy, since listeners may change packed_ during the walk. Entities they add are not part of
  // this announcement.
  stored.assign(packed_.begin(), packed_.end());
  if (construct_.publishRun(stored, StillStored(*this), *owner_)) return;
  for (const Entity e : stored) {
    if (contains(e)) construct_.publish(*owner_, e);
  }
}

// Without listeners, or while signals are held, everything goes at once. With run forms, one
// notice covers the run; otherwise each entity is announced and erased in turn, from the back,
// where erasing moves nothing.
void StorageBase::clear() {
  if (*held_ || destroy_.empty()) {
    dropAll();
    return;
  }
  if (destroy_.hasRunForms()) {
    // One notice of the whole run, the last packed first, before anything
    // goes; then the run goes in one sweep.
    RunOfEntities told(owner_->runMemory_, owner_->runMemoryTaken_);
    std::vector<Entity>& run = told.entities();
    run.assign(packed_.rbegin(), packed_.rend());
    const std::uint64_t before = packedChanges_;
    destroy_.publishRun(run, StillStored(*this), *owner_);
    if (packedChanges_ == before) {
      dropAll();
      return;
    }
    // A listener changed the storage, so only those of the announced entities still stored are
    // erased, without a second notice.
    for (const Entity e : run) {
      if (contains(e)) eraseEntity(e);
    }
  }
  // After a run, this meets only entities that listeners added meanwhile. They were not in the
  // run, so each gets its own notice.
  while (!packed_.empty()) {
    const Entity e = packed_.back();
    publishDestroy(e);
    // Listeners seldom touch the storage: the entity is usually still last.
    if (!packed_.empty() && packed_.back() == e) {
      eraseAt(packed_.size() - 1);
    } else if (contains(e)) {
      eraseEntity(e);
    }
  }
}

// Publishes nothing. The early return also keeps size() - 1 below from wrapping.
void StorageBase::dropAll() {
  if (packed_.empty()) return;
  // The kept states get what the removals one by one would hand them.
  touchIndex();
  if (storesValues_) {
    for (std::size_t page = 0; page <= ((packed_.size() - 1) >> kValuePageBits); ++page) touchPage(page);
  }
  if (*keptSerial_ != 0) owner_->noteEveryPlace(*this);
  while (!packed_.empty()) {
    const std::uint32_t index = entityIndex(packed_.back());
    popLastValue();
    packed_.pop_back();
    sparse_[index >> kSparsePageBits][index & (kSparsePageSize - 1)] = kNoPos;
  }
  bounds_.reset();
  // One step is enough for any number of removals, since inStepWith and StillStored compare the
  // count only for equality.
  ++packedChanges_;
  ++*changes_;
}

}  // namespace qor::ecs
