// A kept state of a registry: everything it held at one moment (its
// entities and every storage's entities and values), kept without copying
// anything at first. Before something is about to change after the newest
// kept state was taken, the registry copies it once for that state: a
// storage's value page (kValuePageSize values) before a value on it is
// reached writably, a storage's count of packed entities and the entity at
// each packed place before an entity is stored, erased or moved there (see
// StorageCopy), the registry's entity list the same way before an entity is
// made or released (EntityList). A state thus holds only what changed while it was the newest,
// and finds the rest in the states after it or, where nothing changed since,
// in the registry itself (see Registry::keepState and
// Registry::withKeptState). When the next state is kept, the newest lets go
// of the copies that hold what the registry holds at that moment (reached
// writably and left as they were, or changed back), so that a state holds
// what differs from the next one rather than all that was reached.
//
// "Reached writably" is any access that can write a value: get(), tryGet(),
// patch, replace, a view's values, a storage's valueRef/pageData/each/value
// (non-const); a walk over every value of a storage that way copies every
// page. Const look-ups copy nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/place_notes.h"
#include "engine/ecs/sparse_bounds.h"

namespace qor::ecs {

class Registry;
class StorageBase;

class KeptState {
 public:
  KeptState(const KeptState&) = delete;
  KeptState& operator=(const KeptState&) = delete;
  // Gives the registry back what only this state held that an earlier
  // state still needs.
  ~KeptState();

  // Whether the state can still be brought back: false once its registry is
  // gone, or when a storage it needed could not be copied.
  bool usable() const { return owner_ != nullptr && !spoiled_; }
  // The state's number among its registry's kept states: each new one takes
  // a greater number than any before it (Registry::keptState finds it).
  std::uint64_t serial() const { return serial_; }

  // The parts a state holds (made and read by its registry).
  //
  // The registry's entity list as it was: the count of entities alive then
  // and either the list whole (its entities, and their positions by index)
  // or the lengths of both and the notes of their places that changed
  // (place_notes.h), which stand for them until they would take more than
  // the lists or the entities are put in another order all at once.
  struct EntityList {
    std::uint32_t alive = 0;
    bool whole = false;
    std::vector<Entity> entities;
    std::vector<std::uint32_t> positions;
    std::size_t entityCount = 0;
    std::size_t positionCount = 0;
    std::vector<PlaceNote<Entity>> entityNotes;
    std::vector<PlaceNote<std::uint32_t>> positionNotes;
  };
  // A storage's packed entities as they were, whole. The index from entity
  // to packed position stays empty while the state is kept: it is built
  // from the packed entities only for the time the state is read.
  struct StorageIndex {
    std::vector<Entity> packed;
    std::vector<std::unique_ptr<std::uint32_t[]>> sparse;
    SparseBounds bounds;
  };
  // A packed place and the entity it held before it changed (nullEntity
  // where it lay past the packed entities then).
  using PlaceWas = PlaceNote<Entity>;
  // The first `count` values of the value page `page` (owned; freed by the
  // registry through the storage's type).
  struct PageCopy {
    std::size_t page = 0;
    void* values = nullptr;
    std::size_t count = 0;
  };
  // What a state holds of one storage: its packed entities when they
  // changed while the state was the newest, and the copies of the value
  // pages that changed, in the order of their pages, one for each (so that
  // a read walks the copies a state holds, not the pages of the storage).
  //
  // The packed entities are held by their count then (`size`) and the
  // packed places whose entity changed (an entity stored, erased or moved
  // there), each with the entity it held before, listed as they came, maybe
  // more than once: the first note of a place holds its entity in the
  // state, and every other place holds the same entity as in the next state
  // (or the registry). Where the notes would take more than the packed
  // entities, or where they are put in another order all at once, the state
  // holds them whole in `index` instead, the places still noted (their
  // entities then unused) unless there are too many, or all changed at
  // once: `everyPlace` stands for all of them.
  struct StorageCopy {
    bool packedKept = false;
    std::uint32_t size = 0;
    std::unique_ptr<StorageIndex> index;
    std::vector<PlaceWas> places;
    bool everyPlace = false;
    std::vector<PageCopy> pages;
  };

 private:
  friend class Registry;

  KeptState(Registry& owner, std::uint64_t serial, std::size_t storageCount);

  // The state's record of the storage at `pos` where it may hold something,
  // else null: a read of one storage over many states looks at the records
  // of those that hold some of it only.
  const StorageCopy* heldCopy(std::size_t pos) const {
    return pos < held_.size() && held_[pos] ? &storages_[pos] : nullptr;
  }
  // The record of the storage at `pos` (before `storageCount_`), about to
  // take something.
  StorageCopy& copyToHold(std::size_t pos) {
    if (storages_.size() <= pos) storages_.resize(storageCount_);
    if (held_.size() <= pos) held_.resize(storageCount_);
    held_[pos] = true;
    return storages_[pos];
  }

  Registry* owner_;
  std::uint64_t serial_;
  // Storages made later are empty in this state.
  std::size_t storageCount_;
  bool spoiled_ = false;
  // By storage position (the order storages were made in); empty where the
  // storage was not changed while this state was the newest.
  std::vector<StorageCopy> storages_;
  // By storage position: whether the record may hold something (it took
  // something since the state was kept).
  std::vector<bool> held_;
  std::unique_ptr<EntityList> entities_;
  std::size_t bytes_ = 0;
};

}  // namespace qor::ecs
