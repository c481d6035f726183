// The entity registry: entity ids, one storage per component type (made on
// first use), views and per-registry context variables.
//
// Look-ups (allOf, anyOf, tryGet, findStorage, remove) never make a storage;
// storage(), the signal sinks, emplace and views do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/context.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/kept_state.h"
#include "engine/ecs/signal.h"
#include "engine/ecs/storage.h"
#include "engine/ecs/type_id.h"
#include "engine/ecs/view.h"
#include "engine/utils/flag_scope.h"

namespace qor::ecs {

class Registry {
 public:
  using SinkType = Sink<void(Registry&, Entity)>;

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  // Destroys the context variables, then the storages newest first; no
  // signal is told.
  ~Registry();

  // --- entities --------------------------------------------------------

  // A new entity: a released index is reused (with its grown version) before
  // a new one is taken. Tells the creation signal.
  Entity create();
  // An entity with exactly the id `hint` when that index is free; a fresh
  // id (as create()) when the hint is the null entity, lies beyond the
  // largest index, or its index is in use (with any version).
  Entity create(Entity hint);
  // Whether the id is in use with exactly this version.
  bool valid(Entity e) const {
    const std::uint32_t index = entityIndex(e);
    if (index >= positions_.size()) return false;
    const std::uint32_t pos = positions_[index];
    return pos < alive_ && entities_[pos] == e;
  }
  // Removes the entity from every storage that holds it, newest storage
  // first (each telling its destroy signal), then releases the id with a
  // grown version. An entity that is not valid is left alone.
  void destroy(Entity e);
  // Destroys a batch: every storage (newest first) removes every entity of
  // the batch it holds, then all ids are released. The range is copied
  // first, so it may be a storage that the destruction empties. Entities
  // that are not valid are skipped.
  template <typename It>
  void destroy(It first, It last) {
    std::vector<Entity> batch(first, last);
    destroyBatch(batch);
  }
  void destroyBatch(std::span<const Entity> batch);

  // The entities in use, in the order of the entity storage.
  std::span<const Entity> entities() const { return {entities_.data(), alive_}; }
  std::size_t alive() const { return alive_; }
  // The most entities a registry holds at once (every index up to
  // kMaxEntityIndex); making one more ends the process.
  static constexpr std::size_t kCapacity = std::size_t{kMaxEntityIndex} + 1;
  // How many more entities create() can make now.
  std::size_t room() const { return kCapacity - alive_; }

  // Clears every storage, newest first (each telling its destroy signal
  // from its last element to its first), then releases every entity.
  void clear();

  // Told with every entity made by create().
  SinkType onCreate() { return SinkType{created_}; }

  // --- contents as a whole ---------------------------------------------

  // Exchanges everything the two registries hold, their entities and every
  // storage's entities and values; the storages themselves, with their
  // signals and listeners, and both contexts stay where they are. A type
  // that only one of them stores gets an (empty) storage in the other.
  // Tells nothing. When making a storage throws, nothing was exchanged.
  void swapContents(Registry& other);
  // Reverses the order of the entities in use and of every storage's packed
  // entities (StorageBase::reverse): what was made or stored last comes
  // first. Tells nothing.
  void reverseOrder();
  // Moves every component of `from` into this registry, which must hold
  // every entity they belong to and no component of their types, then tells
  // the construct signal of each storage that received components about
  // each of them, storage by storage in this registry's order. When those
  // conditions do not hold, nothing changes and the result is false; when
  // making a storage throws, nothing has moved.
  bool adoptComponents(Registry& from);

  // How many changes the registry has seen: entities made or released,
  // components stored, replaced, patched or erased (told or held), contents
  // exchanged. Equal counts at two moments mean that nothing of the entities
  // and components changed through the registry in between; values written
  // through a reference from get() are not counted.
  std::uint64_t changeCount() const { return changes_; }

  // Whether a SignalHold holds the signals of this registry now.
  bool signalsHeld() const { return signalsHeld_; }

  // --- kept states (see kept_state.h) ------------------------------------

  // The state of the registry now, kept while the handle lives. Costs
  // nothing until something changes; then each value page is copied once,
  // the first time it is about to change, and each place of a storage's
  // packed entities and of the entity list is noted as it is about to
  // change, for the newest kept state. The state that was newest lets go
  // of its copies of what is the same now (kept_state.h).
  std::shared_ptr<KeptState> keepState();
  // Puts the kept state in place of the registry's contents (signals held,
  // nothing copied for kept states meanwhile), calls `read`, then puts the
  // contents back, also when `read` throws. `read` must change nothing.
  // False, without calling `read`, for a state that is not usable or not
  // this registry's.
  bool withKeptState(const KeptState& state, const std::function<void()>& read);
  // Calls `read`, which must change nothing, with nothing copied for the
  // kept states meanwhile, also where it reaches values writably (as the
  // writers of documents do). Copies go on after it, also when it throws.
  void readUnkept(const std::function<void()>& read);
  // The entities that exist, or hold components or values, in the kept
  // state otherwise than now, sorted, without repeats: looked for only in
  // the parts copied for this state or a later one (the entity list, a
  // storage's packed entities, its value pages), wherever the entities stand
  // in each, and in the storages made after the state. Values compare as
  // StorageBase::sameValues does (those of a type that is neither trivially
  // copyable nor has an == differ whenever their page or place changed).
  // Nullopt, without looking, for a state that is not
  // usable or not this registry's. The storages of the types in `ignored`
  // are not looked at.
  std::optional<std::vector<Entity>> changedSince(const KeptState& state,
                                                  std::span<const TypeId> ignored = {}) const;
  // The same, looking only at the storages of the types in `only`.
  std::optional<std::vector<Entity>> changedSinceIn(const KeptState& state, std::span<const TypeId> only) const;
  // The packed places of the storage of `type` whose entity may stand
  // otherwise in the kept state than now, sorted, once each (every other
  // place holds the same entity either side); none where the storage holds
  // the same entities in the same order. Nullopt where any place may, or
  // for a state that is not usable or not this registry's.
  std::optional<std::vector<std::uint32_t>> placesChangedSince(const KeptState& state, TypeId type) const;
  // Whether the storage of `type` holds the same entities in the same packed
  // order as in the kept state (told from the places noted since, where they
  // are). Nullopt for a state that is not usable or not this registry's.
  std::optional<bool> samePackedSince(const KeptState& state, TypeId type) const;
  // The kept states now, and the memory their copies take (values, packed
  // entities and the entity list, whole or as notes of their places; not
  // what values own).
  std::size_t keptStates() const { return kept_.size(); }
  // The kept state of `serial` (KeptState::serial), null where it is no
  // longer kept.
  const KeptState* keptState(std::uint64_t serial) const;
  const KeptState* oldestKeptState() const { return kept_.empty() ? nullptr : kept_.front(); }
  std::size_t keptBytes() const { return keptBytes_; }
  // Called when a storage that a kept state needs cannot be copied (its
  // values cannot be): before the storage changes, the handler should have
  // every kept state's use done and let go of them. States still kept after
  // it are spoiled (no longer usable).
  void onUncopyableKeptStorage(std::function<void()> handler) { uncopyable_ = std::move(handler); }
  // Every kept state becomes unusable and lets go of its copies, and
  // nothing is copied for it any more: for a registry whose states will
  // never be brought back, such as one about to be cleared for good.
  void letGoOfKeptStates() { spoilKeptStates(); }

  // An update a storage did not tell while its signals were held.
  struct HeldUpdate {
    TypeId type;
    Entity entity;
    // Where the entity stood in the storage's packed entities then: a replay
    // that finds it still there needs no look-up in the storage's index.
    std::uint32_t at = 0xFFFFFFFFu;
  };

  // --- storages --------------------------------------------------------

  // The storage of T, made when missing.
  template <typename T>
  Storage<T>& storage() {
    const TypeId id = typeId<T>();
    if (StorageBase* found = storage(id)) return static_cast<Storage<T>&>(*found);
    // Made and owned out of line, through the base type: a unit that uses a
    // type's storage compiles only the small maker of the type.
    return static_cast<Storage<T>&>(makeStorage(id, &newStorage<T>));
  }
  // The storage of T, or null; never makes one.
  template <typename T>
  Storage<T>* findStorage() {
    return lookStorage<T>();
  }
  template <typename T>
  const Storage<T>* findStorage() const {
    return lookStorage<T>();
  }
  // The storage of the type with this id, or null; for code that knows a
  // component type only at run time.
  StorageBase* storage(TypeId id) const { return id < byType_.size() ? byType_[id] : nullptr; }
  // Every storage, in the order in which they were made.
  std::size_t storageCount() const { return storages_.size(); }
  StorageBase& storageAt(std::size_t pos) const { return *storages_[pos]; }

  template <typename T>
  SinkType onConstruct() {
    return storage<T>().onConstruct();
  }
  template <typename T>
  SinkType onUpdate() {
    return storage<T>().onUpdate();
  }
  template <typename T>
  SinkType onDestroy() {
    return storage<T>().onDestroy();
  }

  // --- components ------------------------------------------------------

  // Stores a new T for a valid entity that has none (construct signal).
  // Returns the value (nothing for a type without data).
  template <typename T, typename... Args>
  decltype(auto) emplace(Entity e, Args&&... args) {
    requireValid(e, "emplace");
    return storage<T>().emplace(e, std::forward<Args>(args)...);
  }
  // Replaces a present T (update signal) or stores a new one (construct
  // signal).
  template <typename T, typename... Args>
  decltype(auto) emplaceOrReplace(Entity e, Args&&... args) {
    requireValid(e, "emplaceOrReplace");
    return storage<T>().emplaceOrReplace(e, std::forward<Args>(args)...);
  }
  // The entity's T, stored first from `args` when the entity has none
  // (construct signal only then). Returns the value (nothing for a type
  // without data). The arguments are evaluated either way.
  template <typename T, typename... Args>
  decltype(auto) getOrEmplace(Entity e, Args&&... args) {
    requireValid(e, "getOrEmplace");
    Storage<T>& s = storage<T>();
    if constexpr (std::is_empty_v<T>) {
      if (!s.contains(e)) s.emplace(e, std::forward<Args>(args)...);
    } else {
      if (s.contains(e)) return static_cast<T&>(s.get(e));
      return static_cast<T&>(s.emplace(e, std::forward<Args>(args)...));
    }
  }
  // Replaces the entity's T, which must exist (update signal).
  template <typename T, typename... Args>
  decltype(auto) replace(Entity e, Args&&... args) {
    return storage<T>().replace(e, std::forward<Args>(args)...);
  }
  // Calls each function with the entity's T, which must exist, then tells
  // the update signal, also when nothing changed.
  template <typename T, typename... Func>
  decltype(auto) patch(Entity e, Func&&... funcs) {
    return storage<T>().patch(e, std::forward<Func>(funcs)...);
  }
  // Removes the listed components the entity has (destroy signal before
  // each); returns how many were removed. Absent ones are skipped.
  template <typename... T>
  std::size_t remove(Entity e) {
    return (std::size_t{0} + ... + removeOne<T>(e));
  }
  // Removes the listed components, which must all exist.
  template <typename... T>
  void erase(Entity e) {
    (eraseOne<T>(e), ...);
  }
  // Removes every T of the registry (destroy signal for each, last packed
  // element first).
  template <typename... T>
  void clear() {
    (clearOne<T>(), ...);
  }

  template <typename... T>
  bool allOf(Entity e) const {
    return (hasOne<T>(e) && ...);
  }
  template <typename... T>
  bool anyOf(Entity e) const {
    return (hasOne<T>(e) || ...);
  }
  // The entity's component(s), which must exist.
  template <typename... T>
  decltype(auto) get(Entity e) {
    if constexpr (sizeof...(T) == 1) {
      return (getOne<T>(e), ...);
    } else {
      return std::forward_as_tuple(getOne<T>(e)...);
    }
  }
  template <typename... T>
  decltype(auto) get(Entity e) const {
    if constexpr (sizeof...(T) == 1) {
      return (std::as_const(constGetOne<T>(e)), ...);
    } else {
      return std::forward_as_tuple(std::as_const(constGetOne<T>(e))...);
    }
  }
  // The entity's T, or null.
  template <typename T>
  T* tryGet(Entity e) {
    Storage<T>* s = findStorage<T>();
    return s ? s->tryGet(e) : nullptr;
  }
  template <typename T>
  const T* tryGet(Entity e) const {
    const Storage<T>* s = lookStorage<T>();
    return s ? s->tryGet(e) : nullptr;
  }

  // --- views -----------------------------------------------------------

  template <typename... Get, typename... Exclude>
  View<TypeList<Get...>, TypeList<Exclude...>> view(ExcludeList<Exclude...> = ExcludeList<Exclude...>{}) {
    // Braced lists make the storages in the order listed.
    std::tuple<Storage<Get>*...> included{&storage<Get>()...};
    std::tuple<Storage<Exclude>*...> excluded{&storage<Exclude>()...};
    return View<TypeList<Get...>, TypeList<Exclude...>>(included, excluded);
  }

  // --- context ---------------------------------------------------------

  Context& ctx() { return context_; }
  const Context& ctx() const { return context_; }

 private:
  friend class StorageBase;
  friend class SignalHold;
  friend class KeptState;

  template <typename T>
  Storage<T>* lookStorage() const {
    const TypeId id = typeId<T>();
    return id < byType_.size() ? static_cast<Storage<T>*>(byType_[id]) : nullptr;
  }
  template <typename T>
  const T& constGetOne(Entity e) const {
    const Storage<T>* s = lookStorage<T>();
    if (!s) detail::storageFault("get of a component type the registry never stored", typeId<T>(), e);
    return s->get(e);
  }
  // Before the entities may change: the newest kept state gets its copy
  // when it has none yet.
  void guardEntities() {
    if (keeping_ && entitiesKept_ != newestKept_) keepEntities();
  }
  // Before an entry of the entity list, or the position of an entity
  // index, changes (the entities guarded first): the newest kept state
  // notes it.
  void noteEntityAt(std::uint32_t pos) {
    if (keeping_) noteEntityList(true, pos);
  }
  void notePositionOf(std::uint32_t index) {
    if (keeping_) noteEntityList(false, index);
  }
  void guardAll();
  // The newest kept state's record of a storage's packed entities (their
  // count), its copy of one value page, of everything of the storage (each
  // once).
  void keepIndex(StorageBase& s);
  void keepPage(StorageBase& s, std::size_t page);
  void keepAll(StorageBase& s);
  // The newest kept state notes a packed place of the storage, with its
  // entity, before the entity there changes, or that every place may (the
  // packed entities still as they were).
  void notePlace(StorageBase& s, std::size_t pos);
  void noteEveryPlace(StorageBase& s);
  // The newest kept state's record of the storage's packed entities comes
  // to hold them whole: its notes put back in the storage's own.
  void holdWhole(StorageBase& s, KeptState::StorageCopy& copy);
  // The memory the newest kept state's copies take goes from `before` to
  // `after`.
  void recountNewest(std::size_t before, std::size_t after);
  // A state's record of a storage's packed entities, the state let go:
  // passed to the state before it (`earlier`, null for none), which holds
  // what it held since, or dropped.
  void passPackedOn(KeptState::StorageCopy& copy, KeptState::StorageCopy* earlier, const StorageBase& live);
  // The same of its copies of value pages: each goes to the earlier state
  // where that holds no copy of its page, else is freed.
  void passPagesOn(KeptState::StorageCopy& copy, KeptState::StorageCopy* earlier, const StorageBase& live);
  // The newest kept state's record of the storage; null when the storage was
  // made after that state (it is empty there).
  KeptState::StorageCopy* newestCopyOf(const StorageBase& s);
  // A storage cannot be copied: the kept states are asked for, then spoiled.
  void meetUncopyable();
  void keepEntities();
  void noteEntityList(bool entity, std::uint32_t pos);
  // Before the entity list is put in another order all at once: the newest
  // kept state holds it whole.
  void holdEntityListWhole();
  void dropUnchangedEntityList(KeptState& state);
  void passEntityListOn(KeptState& state, KeptState* before);
  // The entity list of a state as its registry reads it: in the form a
  // state holds it, its notes those of the later states up to one that
  // holds it whole.
  using KeptEntities = KeptState::EntityList;
  // The entity list of the state at `at`, where it changed since.
  std::optional<KeptEntities> keptEntities(std::vector<KeptState*>::const_iterator at) const;
  // Appends the entities made or released since the state whose list is
  // `kept`.
  void appendChangedEntities(const KeptEntities& kept, std::vector<Entity>& changed) const;
  // Puts the kept list in place of the registry's and back.
  void exchangeEntityList(KeptEntities& kept);
  // Lets go of the copies of `state` (the newest) that hold what the
  // registry holds now: parts reached writably and left as they were, or
  // changed and changed back. A state about to be followed by a newer one
  // finds them there or in the registry.
  void dropUnchangedCopies(KeptState& state);
  void forgetState(KeptState& state);
  void spoilKeptStates();
  // Frees the state's copies.
  void releaseCopies(KeptState& state);
  // The memory a record of packed entities takes: its whole copy and notes.
  static std::size_t packedBytes(const KeptState::StorageCopy& copy);
  struct KeptPacked;
  struct KeptExchange;
  struct KeptView;
  // The packed entities of the storage at `pos` in the state at `at`, where
  // they changed since.
  std::optional<KeptPacked> keptPacked(std::vector<KeptState*>::const_iterator at, std::size_t pos) const;
  // The state at `at` of the storage at `pos`, where some part of it was
  // copied.
  std::optional<KeptView> keptView(std::vector<KeptState*>::const_iterator at, std::size_t pos) const;
  // A value page a kept state reads from a copy.
  struct KeptPage {
    std::size_t page = 0;
    void* values = nullptr;
  };
  // The copied value pages the state at `at` reads of the storage at `pos`,
  // of its first `pageCount` pages, in page order: the state's own copy of
  // each, else that of the first later state that holds one (the others are
  // the registry's own pages, unchanged since). Walks the copies the states
  // hold, each once, not the pages.
  void keptPages(std::vector<KeptState*>::const_iterator at, std::size_t pos, std::size_t pageCount,
                 std::vector<KeptPage>& pages) const;
  // The entities changed since the state in the storages `looked` names,
  // and, with `withEntities`, those made or released since.
  std::optional<std::vector<Entity>> changedWhere(const KeptState& state, bool withEntities,
                                                  const std::function<bool(TypeId)>& looked) const;
  // Appends the entities that differ between the view and the storage now;
  // `keptPlace` is scratch by entity index, all kNoPos before and after.
  void appendChanged(const KeptView& view, std::vector<std::uint32_t>& keptPlace, std::vector<Entity>& changed) const;
  // The same at the view's noted places (the others hold the same entities
  // either side).
  void appendChangedAtPlaces(const KeptView& view, std::vector<Entity>& changed) const;
  // The packed places of the storage at `pos` noted since the state at `at`
  // (in order, once each); false where every place may have changed.
  bool notedPlaces(std::vector<KeptState*>::const_iterator at, std::size_t pos,
                   std::vector<std::uint32_t>& places) const;
  // How the state at `at` differs from the registry in the storage at
  // `pos`; nothing where it does not.
  std::optional<KeptExchange> keptExchange(std::vector<KeptState*>::const_iterator at, std::size_t pos);
  void setKeeping(bool keeping) {
    keeping_ = keeping;
    keptSerial_ = keeping ? newestKept_ : 0;
  }

  StorageBase& addStorage(TypeId id, std::unique_ptr<StorageBase> storage);
  // A new storage of the type with this id, made by `make` and added.
  using StorageMaker = StorageBase* (*)(Registry& owner);
  StorageBase& makeStorage(TypeId id, StorageMaker make);
  template <typename T>
  static StorageBase* newStorage(Registry& owner) {
    return new Storage<T>(owner);
  }
  // This registry's storage of the type of `like` (a storage of another
  // registry), made when missing.
  StorageBase& storageLike(const StorageBase& like);
  void release(Entity e);
  void requireValid(Entity e, const char* what) const;

  template <typename T>
  std::size_t removeOne(Entity e) {
    Storage<T>* s = findStorage<T>();
    return s && s->remove(e) ? 1 : 0;
  }
  template <typename T>
  void eraseOne(Entity e) {
    Storage<T>* s = findStorage<T>();
    if (!s || !s->contains(e)) detail::storageFault("erase of a component the entity does not hold", typeId<T>(), e);
    s->remove(e);
  }
  template <typename T>
  void clearOne() {
    if (Storage<T>* s = findStorage<T>()) s->clear();
  }
  template <typename T>
  bool hasOne(Entity e) const {
    const Storage<T>* s = findStorage<T>();
    return s && s->contains(e);
  }
  template <typename T>
  T& getOne(Entity e) {
    Storage<T>* s = findStorage<T>();
    if (!s) detail::storageFault("get of a component type the registry never stored", typeId<T>(), e);
    return s->get(e);
  }

  // Entity storage: entities_[0, alive_) are in use, the rest released
  // (with their next version); positions_ maps an index to its position.
  std::vector<Entity> entities_;
  std::vector<std::uint32_t> positions_;
  std::uint32_t alive_ = 0;
  Signal<void(Registry&, Entity)> created_;
  bool signalsHeld_ = false;
  std::uint64_t changes_ = 0;
  // Where a hold keeps the updates it silences; null when it keeps none.
  std::vector<HeldUpdate>* heldUpdates_ = nullptr;
  // The memory of the run a storage tells as a whole (StorageBase::clear,
  // announceAll), kept from run to run; a run told while another is being
  // told takes memory of its own.
  std::vector<Entity> runMemory_;
  bool runMemoryTaken_ = false;

  std::vector<std::unique_ptr<StorageBase>> storages_;
  std::vector<StorageBase*> byType_;
  Context context_;

  // The kept states, oldest first; the serial copies are handed to (the
  // newest's, or a new one each time an older state is the newest again; 0
  // for none); whether copies are made (a state is kept and none is being
  // read).
  std::vector<KeptState*> kept_;
  std::uint64_t keptSerials_ = 0;
  std::uint64_t newestKept_ = 0;
  std::uint64_t entitiesKept_ = 0;
  bool keeping_ = false;
  // newestKept_ while copies are made, else 0 (read by the storages).
  std::uint64_t keptSerial_ = 0;
  std::size_t keptBytes_ = 0;
  std::function<void()> uncopyable_;
};

// While it lives, neither the registry's creation signal nor any signal of
// its storages tells a listener; then the state it found comes back, so
// that holds nest and every way out (an exception too) ends the hold.
// Changes made meanwhile are not told later. A hold given a list appends to
// it every update it silences, in order, for the caller to tell later
// (telling it again is up to the caller; a nested hold without a list
// keeps the outer one's).
class SignalHold {
 public:
  explicit SignalHold(Registry& registry, std::vector<Registry::HeldUpdate>* keepUpdates = nullptr)
      : registry_(registry), held_(registry.signalsHeld_), previousUpdates_(registry.heldUpdates_) {
    if (keepUpdates != nullptr) registry.heldUpdates_ = keepUpdates;
  }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
  ~SignalHold() { registry_.heldUpdates_ = previousUpdates_; }

 private:
  Registry& registry_;
  utils::FlagScope held_;
  std::vector<Registry::HeldUpdate>* previousUpdates_;
};

}  // namespace qor::ecs
