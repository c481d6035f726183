// A kept state of a registry: everything it held at one moment (its
// entities and every storage's entities and values), kept without copying
// anything at first. The registry copies a storage (or its entity list) the
// first time it is about to be changed after the newest kept state was
// taken, and keeps the copy with that state; a state holds only what changed
// after it, and finds the rest in the states after it or, where nothing
// changed since, in the registry itself (see Registry::keepState and
// Registry::withKeptState).
//
// "About to be changed" is any access that can write: a storage reached
// through a non-const look-up (storage(), findStorage(), views, get(),
// tryGet(), emplace, patch, remove...), storage(TypeId) and storageAt(), and
// every change of the entities. Const look-ups copy nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ecs/entity.h"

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

 private:
  friend class Registry;

  struct EntityList {
    std::vector<Entity> entities;
    std::vector<std::uint32_t> positions;
    std::uint32_t alive = 0;
  };

  KeptState(Registry& owner, std::uint64_t serial, std::size_t storageCount);

  Registry* owner_;
  std::uint64_t serial_;
  // Storages made later are empty in this state.
  std::size_t storageCount_;
  bool spoiled_ = false;
  // By storage position (the order storages were made in); null where the
  // storage was not changed while this state was the newest.
  std::vector<std::unique_ptr<StorageBase>> storages_;
  std::unique_ptr<EntityList> entities_;
  std::size_t bytes_ = 0;
};

}  // namespace qor::ecs
