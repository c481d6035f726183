// Component storages. Each storage is a sparse set: a packed array of the
// entities that hold the component, and a paged index from entity index to
// packed position. A storage of a type with data keeps the values in a packed
// array of the same order, split into fixed pages so that a value never moves
// while other values are added. Removing swaps the last element into the hole.
//
// Walking a storage (begin/end) goes from the last packed element to the
// first; removing the element being visited is therefore safe.
//
// Every storage tells three signals, each with the registry and the entity:
// construct after a component was stored, update after it was replaced or
// patched, destroy before it is erased. While its registry holds its signals
// (SignalHold) a storage tells none of them.
//
// While its registry keeps states (kept_state.h), a storage hands the newest
// state what it is about to change, once per state: a value page (all values
// of it) before a value on it is reached writably (get, tryGet, patch,
// replace, valueRef, pageData, each, value, an erase on it), and
// the count of its entities and the entity at each place before an entity
// is stored, erased or moved there. Const look-ups hand over nothing.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"
#include "engine/ecs/sparse_bounds.h"
#include "engine/ecs/type_id.h"

namespace qor::ecs {

class Registry;

namespace detail {
[[noreturn]] void storageFault(const char* what, TypeId type, Entity entity);
}  // namespace detail

// The type-erased part of every storage.
class alignas(64) StorageBase {
 public:
  using SignalType = Signal<void(Registry&, Entity)>;
  using SinkType = Sink<void(Registry&, Entity)>;

  // Walks the packed entities from the last to the first.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entity;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entity*;
    using reference = Entity;

    Iterator() = default;
    Iterator(const std::vector<Entity>* packed, std::size_t pos) : packed_(packed), pos_(pos) {}
    Entity operator*() const { return (*packed_)[pos_ - 1]; }
    Iterator& operator++() {
      --pos_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      --pos_;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.pos_ == b.pos_; }

   private:
    const std::vector<Entity>* packed_ = nullptr;
    std::size_t pos_ = 0;
  };

  StorageBase(const StorageBase&) = delete;
  StorageBase& operator=(const StorageBase&) = delete;
  virtual ~StorageBase();

  TypeId type() const { return type_; }
  // False for types without data (tags): such a storage keeps no values.
  bool storesValues() const { return storesValues_; }
  Registry& registry() const { return *owner_; }

  std::size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }

  // Whether the entity, with this exact version, holds the component.
  bool contains(Entity e) const {
    const std::uint32_t pos = lookup(e);
    return pos != kNoPos && packed_[pos] == e;
  }
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // The packed position of the entity, or npos when it is not stored.
  std::size_t find(Entity e) const {
    const std::uint32_t pos = lookup(e);
    return pos != kNoPos && packed_[pos] == e ? pos : npos;
  }
  // The packed position of an entity the storage contains.
  std::size_t index(Entity e) const {
    if (!contains(e)) detail::storageFault("index of an entity the storage does not hold", type_, e);
    return lookup(e);
  }
  // The packed entities, in packed order (first stored first, unless removals
  // moved elements).
  std::span<const Entity> packed() const { return {packed_.data(), packed_.size()}; }
  Entity at(std::size_t pos) const { return packed_[pos]; }

  // How often the packed entities changed (an entity stored or erased):
  // equal counts at two moments mean the same packed entities in between.
  std::uint64_t packedChanges() const { return packedChanges_; }
  // Whether `other` holds the same entities in the same packed order (its
  // values, position for position, then belong to the same entities). The
  // answer is kept with this storage until either storage changes its packed
  // entities, so that views over storages filled together compare them once,
  // not on every walk.
  bool inStepWith(const StorageBase& other) const;

  Iterator begin() const { return Iterator(&packed_, packed_.size()); }
  Iterator end() const { return Iterator(&packed_, 0); }

  // The entity's value, or null when the entity holds none or the type has
  // no data.
  void* value(Entity e) {
    if (!contains(e)) return nullptr;
    const std::uint32_t pos = lookup(e);
    touchValueAt(pos);
    return valueAt(pos);
  }
  const void* value(Entity e) const { return contains(e) ? const_cast<StorageBase*>(this)->valueAt(lookup(e)) : nullptr; }

  // Calls `fn` with the entity's value (null for a type without data), then
  // tells the update signal. The entity must hold the component.
  void patch(Entity e, const std::function<void(void*)>& fn);
  // Tells the update signal about an entity the storage holds.
  void notifyUpdate(Entity e);
  // The same for an entity that may not hold the component: tells nothing
  // then. Returns whether it told.
  bool notifyUpdateIfStored(Entity e);
  // The same, looking first at packed position `at` (where the entity may
  // stand still, as when its update was held), then in the index.
  bool notifyUpdateIfStored(Entity e, std::size_t at);

  // Removes the entity's component when it has one, telling the destroy
  // signal first. Returns whether something was removed.
  bool remove(Entity e);
  // Removes every component, from the last packed element to the first, each
  // announced on the destroy signal just before it goes. When nobody can
  // hear that (no listener, or the signals are held) all go in one sweep.
  // Where a listener of the destroy signal has a run form, the whole run
  // (the last packed first) is announced before anything goes (a listener
  // with a run form once, another once per entity, each told of the
  // entities still stored when its turn comes), then all go in one sweep;
  // what listeners stored meanwhile goes as above.
  void clear();

  SinkType onConstruct() { return SinkType{construct_}; }
  SinkType onUpdate() { return SinkType{update_}; }
  SinkType onDestroy() { return SinkType{destroy_}; }

  // Reverses the packed order: the entity stored last comes first, each
  // entity with its value. Tells nothing (no value changes); the kept states
  // get the index and every value page first.
  void reverse();
  // Puts the entities of `order` that the storage holds in the order listed,
  // each with its value, in the packed positions they hold between them; the
  // others stay where they are. An entity listed again is passed over. Tells
  // nothing (no value changes); the kept states get the index and the value
  // pages it reaches first.
  void arrange(std::span<const Entity> order);

  // Exchanges the stored entities and values with `other`, a storage of the
  // same type; the signals and their listeners stay where they are. Tells
  // nothing. The kept states of both registries get everything first.
  void swapContents(StorageBase& other);
  // The same, handing nothing to kept states.
  void exchangeContents(StorageBase& other);
  // Tells the construct signal about every stored entity, the first packed
  // first: the entities stored when the call began, and of those the ones
  // still stored when their turn comes (where a listener has a run form,
  // the run goes to one listener after the other, each told of the
  // entities still stored when its turn comes).
  void announceAll();
  // An empty storage of the same type, belonging to `owner`.
  virtual std::unique_ptr<StorageBase> makeEmpty(Registry& owner) const = 0;

 protected:
  static constexpr std::uint32_t kNoPos = 0xFFFFFFFFu;
  // A sparse page is one small page of memory: an engine has a few hundred
  // storages, most of which hold a handful of entities, each on the first
  // page (pages of 4,096 entries held 16 KiB each for that, 1.8 MB at
  // start).
  static constexpr std::uint32_t kSparsePageBits = 10;
  static constexpr std::uint32_t kSparsePageSize = 1u << kSparsePageBits;
  // A sparse page whose every entry is kNoPos.
  static std::unique_ptr<std::uint32_t[]> newSparsePage();

  StorageBase(Registry& owner, TypeId type, bool storesValues);

  std::uint32_t lookup(Entity e) const {
    const std::uint32_t index = entityIndex(e);
    // Outside the bounds no entry is set: answered without reaching a
    // sparse page (a load asks about many components its fresh entities do
    // not hold yet, each on a page of its own storage).
    if (index < bounds_.low || index > bounds_.high) return kNoPos;
    const std::size_t page = index >> kSparsePageBits;
    if (page >= sparse_.size()) return kNoPos;
    // The page reached once: every component read asks this, and an
    // unoptimised build pays a call for each step through the page's owner.
    const std::uint32_t* entries = sparse_.data()[page].get();
    return entries == nullptr ? kNoPos : entries[index & (kSparsePageSize - 1)];
  }
  // Before the packed entities or the index change, and before a value at
  // `pos` is reached writably: the newest kept state gets its copy of them
  // when it has none yet.
  void touchIndex() {
    if (*keptSerial_ != 0 && indexKept_ != *keptSerial_) keepIndex();
  }
  // A value past the packed entities the newest state holds (stored since)
  // is none of its own: its page is copied only for a value of the state.
  void touchValueAt(std::size_t pos) {
    if (indexKept_ == *keptSerial_ && pos >= keptSize_) return;
    touchPage(pos >> kValuePageBits);
  }
  // Before the entity at packed position `pos` changes (one stored, erased
  // or moved there), with the index handed over before: the newest kept
  // state notes the place and the entity there.
  void notePlace(std::size_t pos) {
    if (*keptSerial_ != 0) notePlaceKept(pos);
  }
  void touchPage(std::size_t page) {
    if (*keptSerial_ != 0 && page < pageKept_.size() && pageKept_[page] != *keptSerial_) keepPage(page);
  }
  // The index's entry of an entity index, its sparse page made when missing.
  std::uint32_t& sparseEntry(std::uint32_t index) {
    const std::size_t page = index >> kSparsePageBits;
    if (page >= sparse_.size()) sparse_.resize(page + 1);
    if (!sparse_[page]) sparse_[page] = newSparsePage();
    return sparse_[page][index & (kSparsePageSize - 1)];
  }
  // Appends the entity to the packed array; returns its position.
  std::size_t pushEntity(Entity e);
  // Erases an entity the storage holds: moves the last element into its
  // place (entity and value) and drops the last.
  void eraseEntity(Entity e);
  // The same for the entity at packed position `pos`.
  void eraseAt(std::size_t pos);
  // Erases every entity and value, the last packed first, telling nobody.
  void dropAll();

  // The value at a packed position, reached without handing anything to a
  // kept state.
  virtual void* valueAt(std::size_t pos) = 0;
  // A copy of the first `count` values of a page, in memory of its own;
  // null when the values cannot be copied.
  virtual void* copyPage(std::size_t page, std::size_t count) const = 0;
  // Destroys the values of a page copy and frees it.
  virtual void releasePageCopy(void* values, std::size_t count) const = 0;
  // Whether two values of the storage's type are the same: those of a
  // trivially copyable type byte for byte (its == may leave members out),
  // others by their type's ==, and without one only a value with itself
  // (every two values of a type without data are).
  virtual bool sameValues(const void* a, const void* b) const = 0;
  // Whether sameValues compares byte for byte (or the type holds no data),
  // so that values it calls the same are written the same: an == of
  // another type may call 0 and -0, or values that differ in a member it
  // leaves out, the same.
  virtual bool comparesBytes() const = 0;
  // Moves the value at `from` to `to` (whose value is still alive) and
  // destroys the value at `from`; `from` is the last position.
  virtual void moveLastValueTo(std::size_t to) = 0;
  virtual void popLastValue() = 0;
  // Reverses the order of the values of the packed positions.
  virtual void reverseValues() = 0;
  // Exchanges the values of two packed positions.
  virtual void swapValuesAt(std::size_t a, std::size_t b) = 0;

  // The values of a storage with data lie in pages of kValuePageSize values
  // each, kept as untyped memory here so that the paging code is shared by
  // every component type; the typed storage constructs and destroys the
  // values in them. A page is also what a kept state copies before one of
  // its values changes, so pages are small: a change of one value copies
  // 256 values.
  static constexpr std::size_t kValuePageBits = 8;
  static constexpr std::size_t kValuePageSize = std::size_t{1} << kValuePageBits;
  // The memory of the value at packed position `pos`, with the pages up to
  // it allocated.
  void* valueSlot(std::size_t pos) {
    const std::size_t page = pos >> kValuePageBits;
    while (valuePages_.size() <= page) addValueChunk();
    return static_cast<std::byte*>(valuePages_[page]) + (pos & (kValuePageSize - 1)) * valueSize_;
  }
  void* valuePage(std::size_t page) const { return valuePages_[page]; }
  std::size_t valuePageCount() const { return valuePages_.size(); }
  // Sets the size and alignment of one value (before the first is stored).
  void setValueLayout(std::size_t size, std::size_t align) {
    valueSize_ = size;
    valueAlign_ = align;
  }
  // Frees the value pages; their values must be destroyed already.
  void releaseValuePages();

  void publishConstruct(Entity e) {
    if (!*held_) construct_.publish(*owner_, e);
  }
  void publishUpdate(Entity e) {
    ++*changes_;
    if (!*held_) {
      update_.publish(*owner_, e);
    } else {
      keepHeldUpdate(e);
    }
  }
  // Appends the update to the list of the hold that silenced it, if any.
  void keepHeldUpdate(Entity e);
  void publishDestroy(Entity e) {
    if (!*held_) destroy_.publish(*owner_, e);
  }

 private:
  friend class Registry;

  // One kept answer of inStepWith: valid while both change counts are the
  // ones it was found at.
  struct StepRecord {
    const StorageBase* other = nullptr;
    std::uint64_t ownChanges = 0;
    std::uint64_t otherChanges = 0;
    bool inStep = false;
  };
  static constexpr std::size_t kStepRecords = 2;

  // What a look-up, a store and an erase reach lies in the first two cache
  // lines of the storage: a load reaches a hundred storages for each block,
  // each seldom enough to find it cold. The rest follows.
  //
  // The entity indices that may have an entry in sparse_; they go with
  // sparse_ wherever it goes.
  SparseBounds bounds_;
  std::vector<std::unique_ptr<std::uint32_t[]>> sparse_;
  std::vector<Entity> packed_;
  // The owner's serial of the newest kept state while it keeps states, else
  // 0; the serial each page and the index were last handed to.
  const std::uint64_t* keptSerial_;
  // The owner's flag for held signals.
  const bool* held_;
  // The owner's count of changes (see Registry::changeCount).
  std::uint64_t* changes_;
  std::uint64_t packedChanges_ = 0;
  std::vector<void*> valuePages_;  // page i holds the values of packed positions [i * kValuePageSize, (i + 1) * kValuePageSize)
  std::size_t valueSize_ = 0;

  Registry* owner_;
  std::vector<std::uint64_t> pageKept_;

  std::uint64_t indexKept_ = 0;
  // Where the index was handed to the newest kept state: the number of
  // packed entities that state holds (none of the later places is its own).
  std::size_t keptSize_ = 0;
  void keepIndex();
  void keepPage(std::size_t page);
  void notePlaceKept(std::size_t pos);
  // Marks everything as handed to the newest kept state.
  void markAllKept();
  TypeId type_;
  bool storesValues_;
  // The storage's position in its registry.
  std::size_t order_ = 0;
  // Written by inStepWith, a look-up (a registry is used by one thread at a
  // time).
  mutable StepRecord steps_[kStepRecords];
  mutable std::size_t nextStep_ = 0;
  // Pages are allocated in chunks of consecutive pages, each chunk as large
  // as all pages before it (up to kMaxChunkPages), so that the values of a
  // large storage lie in long runs that a walk reads as a stream, as it
  // would read one array; at most half of what a storage holds is unused.
  static constexpr std::size_t kMaxChunkPages = 256;
  void addValueChunk();

  std::vector<void*> valueChunks_;  // the allocations the pages lie in
  std::size_t valueAlign_ = 1;
  SignalType construct_;
  SignalType update_;
  SignalType destroy_;
};

// The storage of components of type T.
template <typename T>
class Storage final : public StorageBase {
  static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "Storages hold plain value types");

 public:
  static constexpr bool kHasValues = !std::is_empty_v<T>;
  static constexpr std::size_t kPageBits = kValuePageBits;
  static constexpr std::size_t kPageSize = kValuePageSize;

  explicit Storage(Registry& owner) : StorageBase(owner, typeId<T>(), kHasValues) {
    if constexpr (kHasValues) setValueLayout(sizeof(T), alignof(T));
  }
  ~Storage() override {
    if constexpr (kHasValues) {
      for (std::size_t pos = 0; pos < size(); ++pos) std::destroy_at(&slot(pos));
      releaseValuePages();
    }
  }

  // Stores a new component for an entity that has none and tells the
  // construct signal. Returns the stored value (nothing for a type without
  // data).
  template <typename... Args>
  decltype(auto) emplace(Entity e, Args&&... args) {
    if (contains(e)) detail::storageFault("emplace on an entity that already holds the component", type(), e);
    if constexpr (kHasValues) {
      const std::size_t pos = size();
      // A value past the last changes none a kept state holds (where the
      // newest holds more, the erasures that left them copied the page):
      // the page is copied only when one of its values is reached.
      T* place = static_cast<T*>(valueSlot(pos));
      constructAt(place, std::forward<Args>(args)...);
      try {
        pushEntity(e);
      } catch (...) {
        std::destroy_at(place);
        throw;
      }
      publishConstruct(e);
      return static_cast<T&>(*place);
    } else {
      pushEntity(e);
      publishConstruct(e);
    }
  }

  // Replaces the entity's component with a value built from `args` and
  // tells the update signal.
  template <typename... Args>
  decltype(auto) replace(Entity e, Args&&... args) {
    if constexpr (kHasValues) {
      T& current = get(e);
      assignFrom(current, std::forward<Args>(args)...);
      publishUpdate(e);
      return static_cast<T&>(current);
    } else {
      requireContains(e, "replace");
      publishUpdate(e);
    }
  }

  template <typename... Args>
  decltype(auto) emplaceOrReplace(Entity e, Args&&... args) {
    if (contains(e)) return replace(e, std::forward<Args>(args)...);
    return emplace(e, std::forward<Args>(args)...);
  }

  // Calls each function with the entity's value (with no argument for a
  // type without data), then tells the update signal, also when nothing
  // changed.
  template <typename... Func>
  decltype(auto) patch(Entity e, Func&&... funcs) {
    if constexpr (kHasValues) {
      T& current = get(e);
      (std::forward<Func>(funcs)(current), ...);
      publishUpdate(e);
      return static_cast<T&>(current);
    } else {
      requireContains(e, "patch");
      (std::forward<Func>(funcs)(), ...);
      publishUpdate(e);
    }
  }
  using StorageBase::patch;

  T& get(Entity e)
    requires kHasValues
  {
    return valueRef(heldPos(e));
  }
  const T& get(Entity e) const
    requires kHasValues
  {
    return valueRef(heldPos(e));
  }
  T* tryGet(Entity e)
    requires kHasValues
  {
    const std::uint32_t pos = lookup(e);
    return pos != kNoPos && at(pos) == e ? &valueRef(pos) : nullptr;
  }
  const T* tryGet(Entity e) const
    requires kHasValues
  {
    const std::uint32_t pos = lookup(e);
    return pos != kNoPos && at(pos) == e ? &valueRef(pos) : nullptr;
  }

  // The value at a packed position.
  T& valueRef(std::size_t pos)
    requires kHasValues
  {
    touchValueAt(pos);
    return slot(pos);
  }
  const T& valueRef(std::size_t pos) const
    requires kHasValues
  {
    return const_cast<Storage*>(this)->slot(pos);
  }
  // The values of packed positions [page * kPageSize, page * kPageSize + kPageSize).
  T* pageData(std::size_t page)
    requires kHasValues
  {
    touchPage(page);
    return static_cast<T*>(valuePage(page));
  }
  const T* pageData(std::size_t page) const
    requires kHasValues
  {
    return static_cast<const T*>(valuePage(page));
  }

  // Calls fn(entity, value) (fn(entity) for a type without data) for every
  // element, from the last packed element to the first.
  template <typename Func>
  void each(Func&& fn) {
    for (std::size_t pos = size(); pos > 0; --pos) {
      if (pos > size()) {
        pos = size() + 1;
        continue;
      }
      if constexpr (kHasValues) {
        fn(at(pos - 1), valueRef(pos - 1));
      } else {
        fn(at(pos - 1));
      }
    }
  }

 private:
  void requireContains(Entity e, const char* what) const {
    if (!contains(e)) detail::storageFault(what, type(), e);
  }
  std::uint32_t heldPos(Entity e) const {
    const std::uint32_t pos = lookup(e);
    if (pos == kNoPos || at(pos) != e) detail::storageFault("get of a component the entity does not hold", type(), e);
    return pos;
  }
  // The value at a packed position, reached without handing anything to a
  // kept state: for the storage's own moves and destruction.
  T& slot(std::size_t pos)
    requires kHasValues
  {
    return static_cast<T*>(valuePage(pos >> kPageBits))[pos & (kPageSize - 1)];
  }

  template <typename... Args>
  static void constructAt(T* slot, Args&&... args) {
    if constexpr (std::is_aggregate_v<T> && !std::is_constructible_v<T, Args...>) {
      ::new (static_cast<void*>(slot)) T{std::forward<Args>(args)...};
    } else {
      ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
    }
  }

  template <typename... Args>
  static void assignFrom(T& target, Args&&... args) {
    if constexpr (sizeof...(Args) == 1 && (std::is_same_v<std::remove_cvref_t<Args>, T> && ...)) {
      target = (std::forward<Args>(args), ...);
    } else if constexpr (std::is_aggregate_v<T> && !std::is_constructible_v<T, Args...>) {
      target = T{std::forward<Args>(args)...};
    } else {
      target = T(std::forward<Args>(args)...);
    }
  }

  void* valueAt(std::size_t pos) override {
    if constexpr (kHasValues) {
      return &slot(pos);
    } else {
      (void)pos;
      return nullptr;
    }
  }
  bool comparesBytes() const override { return !kHasValues || std::is_trivially_copyable_v<T>; }
  bool sameValues(const void* a, const void* b) const override {
    if constexpr (!kHasValues) {
      return true;
    } else if constexpr (std::is_trivially_copyable_v<T>) {
      return std::memcmp(a, b, sizeof(T)) == 0;
    } else if constexpr (std::equality_comparable<T>) {
      return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    } else {
      return a == b;
    }
  }
  void moveLastValueTo(std::size_t to) override {
    if constexpr (kHasValues) {
      T& last = slot(size() - 1);
      T& hole = slot(to);
      if constexpr (std::is_move_assignable_v<T>) {
        hole = std::move(last);
      } else {
        std::destroy_at(&hole);
        ::new (static_cast<void*>(&hole)) T(std::move(last));
      }
    } else {
      (void)to;
    }
  }
  void popLastValue() override {
    if constexpr (kHasValues) std::destroy_at(&slot(size() - 1));
  }
  void reverseValues() override {
    if constexpr (kHasValues) {
      for (std::size_t low = 0, high = size(); low + 1 < high; ++low, --high) swapValues(slot(low), slot(high - 1));
    }
  }
  void swapValuesAt(std::size_t a, std::size_t b) override {
    if constexpr (kHasValues) {
      swapValues(slot(a), slot(b));
    } else {
      (void)a;
      (void)b;
    }
  }
  static void swapValues(T& a, T& b)
    requires kHasValues
  {
    if constexpr (std::is_move_assignable_v<T>) {
      T kept(std::move(a));
      a = std::move(b);
      b = std::move(kept);
    } else {
      T kept(std::move(a));
      std::destroy_at(&a);
      ::new (static_cast<void*>(&a)) T(std::move(b));
      std::destroy_at(&b);
      ::new (static_cast<void*>(&b)) T(std::move(kept));
    }
  }
  void* copyPage(std::size_t page, std::size_t count) const override {
    if constexpr (!kHasValues || !std::is_copy_constructible_v<T>) {
      (void)page;
      (void)count;
      return nullptr;
    } else {
      T* copy = static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{alignof(T)}));
      const T* from = static_cast<const T*>(valuePage(page));
      if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(copy), from, count * sizeof(T));
      } else {
        try {
          std::uninitialized_copy_n(from, count, copy);
        } catch (...) {
          ::operator delete(copy, std::align_val_t{alignof(T)});
          throw;
        }
      }
      return copy;
    }
  }
  void releasePageCopy(void* values, std::size_t count) const override {
    if constexpr (kHasValues) {
      std::destroy_n(static_cast<T*>(values), count);
      ::operator delete(values, std::align_val_t{alignof(T)});
    } else {
      (void)values;
      (void)count;
    }
  }

 public:
  std::unique_ptr<StorageBase> makeEmpty(Registry& owner) const override {
    return std::unique_ptr<StorageBase>(new Storage(owner));
  }
};

}  // namespace qor::ecs
