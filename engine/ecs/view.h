// Views: the entities that hold every component of a list and none of an
// exclusion list. A view walks the smallest of its included storages, from
// its last packed element to its first, and skips entities that fail the
// other tests. Removing the visited entity's components while walking is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::ecs {

template <typename... T>
struct TypeList {};

// The exclusion list of a view: registry.view<A>(exclude<B, C>).
template <typename... T>
struct ExcludeList {
  explicit constexpr ExcludeList() = default;
};
template <typename... T>
inline constexpr ExcludeList<T...> exclude{};

namespace detail {
template <typename T>
using ValueRefTuple = std::conditional_t<std::is_empty_v<T>, std::tuple<>, std::tuple<T&>>;

// The smallest of `count` storages (the first of equal sizes), or null where
// one of them is null; one function for every view's types.
const StorageBase* smallestStorage(const StorageBase* const* storages, std::size_t count);

template <typename Func, typename Tuple>
struct InvocableWithTuple;
template <typename Func, typename... A>
struct InvocableWithTuple<Func, std::tuple<A...>> : std::is_invocable<Func, A...> {};
}  // namespace detail

template <typename Get, typename Exclude>
class View;

template <typename... Get, typename... Exclude>
class View<TypeList<Get...>, TypeList<Exclude...>> {
  static_assert(sizeof...(Get) > 0, "A view includes at least one component type");
  static constexpr bool kSingle = sizeof...(Get) == 1 && sizeof...(Exclude) == 0;
  using Values = decltype(std::tuple_cat(std::declval<detail::ValueRefTuple<Get>>()...));

 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entity;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entity*;
    using reference = Entity;

    Iterator() = default;
    Iterator(const View* view, const StorageBase* lead, std::size_t pos) : view_(view), lead_(lead), pos_(pos) {
      settle();
    }
    Entity operator*() const { return lead_->at(pos_ - 1); }
    Iterator& operator++() {
      --pos_;
      settle();
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.pos_ == b.pos_; }

   private:
    void settle() {
      if (!lead_) return;
      if (pos_ > lead_->size()) pos_ = lead_->size();
      if constexpr (!kSingle) {
        while (pos_ > 0 && !view_->contains(lead_->at(pos_ - 1))) --pos_;
      }
    }
    const View* view_ = nullptr;
    const StorageBase* lead_ = nullptr;
    std::size_t pos_ = 0;
  };

  View(std::tuple<Storage<Get>*...> get, std::tuple<Storage<Exclude>*...> excluded)
      : get_(get), excluded_(excluded) {}

  // Whether the entity holds every included and no excluded component.
  bool contains(Entity e) const {
    const bool all = std::apply([e](auto*... s) { return ((s != nullptr && s->contains(e)) && ...); }, get_);
    if constexpr (sizeof...(Exclude) == 0) {
      return all;
    } else {
      return all && std::apply([e](auto*... s) { return !((s != nullptr && s->contains(e)) || ...); }, excluded_);
    }
  }

  // The size of the storage the view walks: an upper bound of its length.
  std::size_t sizeHint() const {
    const StorageBase* lead = leading();
    return lead ? lead->size() : 0;
  }

  Iterator begin() const {
    const StorageBase* lead = leading();
    return Iterator(this, lead, lead ? lead->size() : 0);
  }
  Iterator end() const { return Iterator(this, nullptr, 0); }

  // The component of an entity in the view.
  template <typename T>
  decltype(auto) get(Entity e) const {
    return std::get<Storage<T>*>(get_)->get(e);
  }
  template <typename T>
  Storage<T>& storage() const {
    return *std::get<Storage<T>*>(get_);
  }

  // Calls fn(entity, values...) or fn(values...) for every entity of the
  // view, the values being references to the included components that hold
  // data (types without data are left out). fn may remove components of the
  // visited entity or destroy it; to remove components of other entities of
  // the walked storage, walk with a range-for instead, which tolerates that.
  template <typename Func>
  void each(Func&& fn) const {
    constexpr bool withEntity = detail::InvocableWithTuple<
        Func&, decltype(std::tuple_cat(std::tuple<Entity>{}, std::declval<Values>()))>::value;
    static_assert(withEntity || detail::InvocableWithTuple<Func&, Values>::value,
                  "each() takes (Entity, Components&...) or (Components&...)");
    if constexpr (kSingle) {
      using T = std::tuple_element_t<0, std::tuple<Get...>>;
      Storage<T>* s = std::get<0>(get_);
      if (!s) return;
      // Page by page, so that the inner loop walks contiguous values.
      std::size_t pos = s->size();
      while (pos > 0) {
        const std::size_t pageStart = (pos - 1) & ~(Storage<T>::kPageSize - 1);
        if constexpr (std::is_empty_v<T>) {
          for (; pos > pageStart; --pos) {
            if constexpr (withEntity) {
              fn(s->at(pos - 1));
            } else {
              fn();
            }
          }
        } else {
          T* values = s->pageData((pos - 1) >> Storage<T>::kPageBits);
          if constexpr (withEntity) {
#pragma GCC unroll 4
            for (; pos > pageStart; --pos) fn(s->at(pos - 1), values[pos - 1 - pageStart]);
          } else {
            // Two calls a round, in the walk's order, so that the compiler
            // may do both with one vector operation where they do not
            // depend on each other (a reversed loop keeps it from that).
            T* it = values + (pos - pageStart);
            for (; it - values >= 2; it -= 2) {
              fn(it[-1]);
              fn(it[-2]);
            }
            if (it != values) fn(*--it);
            pos = pageStart;
          }
        }
        if (pos > s->size()) pos = s->size();
      }
    } else {
      eachOfMany<withEntity>(fn, std::index_sequence_for<Get...>{});
    }
  }

 private:
  // The smallest included storage (the first of equal sizes), or null where
  // one of them does not exist yet.
  const StorageBase* leading() const {
    if constexpr (sizeof...(Get) == 1) {
      return std::get<0>(get_);
    } else {
      return std::apply(
          [](auto*... s) {
            const StorageBase* const storages[] = {s...};
            return detail::smallestStorage(storages, sizeof...(Get));
          },
          get_);
    }
  }

  // Walks the smallest included storage (its type known at compile time, so
  // that its values are read page by page) and probes the others through
  // their sparse index.
  template <bool withEntity, typename Func, std::size_t... I>
  void eachOfMany(Func& fn, std::index_sequence<I...>) const {
    const StorageBase* lead = leading();
    if (!lead) return;
    (void)((lead == std::get<I>(get_) ? (eachLedBy<I, withEntity>(fn, std::index_sequence<I...>{}), true) : false) ||
           ...);
  }

  // Page by page (pages of packed positions, as the storages page their
  // values). Where every other storage holds the same entities as the walked
  // one at the same packed positions of the page (storages filled together
  // stay in step), the values are read side by side without probing;
  // elsewhere each entity is probed. When the storages are in step as a
  // whole (their kept answer, see StorageBase::inStepWith), no page is
  // compared, for as long as no storage changes its packed entities during
  // the walk; after a change each page is compared again.
  template <std::size_t L, bool withEntity, typename Func, std::size_t... I>
  void eachLedBy(Func& fn, std::index_sequence<I...>) const {
    constexpr std::size_t kPage = std::size_t{1} << kPageBits;
    auto* lead = std::get<L>(get_);
    std::size_t pos = lead->size();
    [[maybe_unused]] auto changes = [this] { return (std::get<I>(get_)->packedChanges() + ...); };
    [[maybe_unused]] bool wholeInStep = false;
    [[maybe_unused]] std::uint64_t changesAtStart = 0;
    if constexpr (sizeof...(Exclude) == 0) {
      wholeInStep = ((I == L || std::get<I>(get_)->inStepWith(*lead)) && ...);
      changesAtStart = changes();
    }
    while (pos > 0) {
      const std::size_t pageStart = (pos - 1) & ~(kPage - 1);
      if constexpr (sizeof...(Exclude) == 0) {
        if ((wholeInStep && changes() == changesAtStart) ||
            ((I == L || inStep(*std::get<I>(get_), *lead, pageStart, pos)) && ...)) {
          const std::size_t page = pageStart >> kPageBits;
          auto pages = std::make_tuple(pageOf(std::get<I>(get_), page)...);
          if constexpr (withEntity) {
            for (; pos > pageStart; --pos) {
              std::apply(fn, std::tuple_cat(std::tuple<Entity>{lead->at(pos - 1)},
                                            valueIn<Get>(std::get<I>(pages), pos - 1 - pageStart)...));
            }
          } else {
            // Two calls a round, in the walk's order (as for one type).
            std::size_t offset = pos - pageStart;
            for (; offset >= 2; offset -= 2) {
              std::apply(fn, std::tuple_cat(valueIn<Get>(std::get<I>(pages), offset - 1)...));
              std::apply(fn, std::tuple_cat(valueIn<Get>(std::get<I>(pages), offset - 2)...));
            }
            if (offset == 1) std::apply(fn, std::tuple_cat(valueIn<Get>(std::get<I>(pages), 0)...));
            pos = pageStart;
          }
          if (pos > lead->size()) pos = lead->size();
          continue;
        }
      }
      for (; pos > pageStart; --pos) {
        const Entity e = lead->at(pos - 1);
        std::size_t positions[sizeof...(Get)];
        const bool all = ((I == L ? (positions[I] = pos - 1, true)
                                  : (positions[I] = std::get<I>(get_)->find(e)) != StorageBase::npos) &&
                          ...);
        if (!all) continue;
        if constexpr (sizeof...(Exclude) > 0) {
          if (std::apply([e](auto*... s) { return ((s != nullptr && s->contains(e)) || ...); }, excluded_)) continue;
        }
        if constexpr (withEntity) {
          std::apply(fn, std::tuple_cat(std::tuple<Entity>{e}, valueAt(std::get<I>(get_), positions[I])...));
        } else {
          std::apply(fn, std::tuple_cat(valueAt(std::get<I>(get_), positions[I])...));
        }
      }
      // fn may have removed the visited entities' components.
      if (pos > lead->size()) pos = lead->size();
    }
  }

  static constexpr std::size_t kPageBits = Storage<std::tuple_element_t<0, std::tuple<Get...>>>::kPageBits;
  static_assert(((Storage<Get>::kPageBits == kPageBits) && ...), "Storages page their values alike");

  // Whether `other` holds the same entities as `lead` at packed positions [from, to).
  static bool inStep(const StorageBase& other, const StorageBase& lead, std::size_t from, std::size_t to) {
    if (other.size() < to) return false;
    const Entity* a = other.packed().data();
    const Entity* b = lead.packed().data();
    return std::memcmp(a + from, b + from, (to - from) * sizeof(Entity)) == 0;
  }
  template <typename T>
  static auto pageOf(Storage<T>* s, std::size_t page) {
    if constexpr (std::is_empty_v<T>) {
      (void)s;
      (void)page;
      return static_cast<T*>(nullptr);
    } else {
      return s->pageData(page);
    }
  }
  template <typename T>
  static detail::ValueRefTuple<T> valueIn(T* page, std::size_t offset) {
    if constexpr (std::is_empty_v<T>) {
      (void)page;
      (void)offset;
      return {};
    } else {
      return detail::ValueRefTuple<T>(page[offset]);
    }
  }

  template <typename T>
  static detail::ValueRefTuple<T> valueAt(Storage<T>* s, std::size_t pos) {
    if constexpr (std::is_empty_v<T>) {
      (void)s;
      (void)pos;
      return {};
    } else {
      return detail::ValueRefTuple<T>(s->valueRef(pos));
    }
  }

  std::tuple<Storage<Get>*...> get_;
  std::tuple<Storage<Exclude>*...> excluded_;
};

}  // namespace qor::ecs
