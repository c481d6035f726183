// A keyed registry: an insertion-ordered list of owned items with a hash index
// by key and two notification signals. Item addresses are stable while the
// item is registered.
#pragma once

#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/ecs/signal.h"

namespace qor::core {

namespace detail {
// Broken registry invariants. Each prints its text and a line break on
// standard error and ends the process.
[[noreturn]] void abortDuplicateKey();
[[noreturn]] void abortDuplicateKey(std::string_view key);
[[noreturn]] void abortKeyNotFound();
[[noreturn]] void abortKeyNotRegistered();
}  // namespace detail

template <typename T, typename K>
class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Items still registered are destroyed from the first registered to the
  // last; nothing is published.
  virtual ~Registry() {
    while (!items_.empty()) items_.pop_front();
  }

  // Takes every item out, the newest first. Each key is published on
  // removedSignal while its item is still alive, then the item is destroyed.
  virtual void reset() {
    while (!items_.empty()) {
      const K key = items_.back().first;
      removedSignal.publish(key);
      // The listener may not have taken the item out itself.
      auto found = index_.find(key);
      if (found == index_.end()) continue;
      std::unique_ptr<T> item = std::move(found->second->second);
      items_.erase(found->second);
      index_.erase(found);
      onRemoved(*item);
      item.reset();
    }
    index_.clear();
  }

  // Called by add with the new item before the listeners are told.
  virtual void onAdded(T& /*item*/) {}
  // Called with an item that was taken out, just before it is destroyed.
  virtual void onRemoved(T& /*item*/) {}

  // Registers `item` under `key`; a key that is already registered ends the
  // process.
  T& add(const K& key, std::unique_ptr<T> item) {
    if (index_.contains(key)) {
      if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        detail::abortDuplicateKey(std::string_view(key));
      } else {
        detail::abortDuplicateKey();
      }
    }
    items_.emplace_back(key, std::move(item));
    auto position = std::prev(items_.end());
    index_.emplace(key, position);
    T& stored = *position->second;
    onAdded(stored);
    // The listeners are told a copy of the key (`key` may refer to what a
    // listener changes); without listeners none is made.
    if (!addedSignal.empty()) {
      const K copy = key;
      addedSignal.publish(copy);
    }
    return stored;
  }

  // The item under `key`; a missing key ends the process.
  T& get(const K& key) {
    auto found = index_.find(key);
    if (found == index_.end()) detail::abortKeyNotFound();
    return *found->second->second;
  }
  const T& get(const K& key) const {
    auto found = index_.find(key);
    if (found == index_.end()) detail::abortKeyNotFound();
    return *found->second->second;
  }

  bool has(const K& key) const { return index_.contains(key); }

  // Takes one item out and destroys it, then publishes its key on
  // removedSignal: the listeners no longer find it. A key that is not
  // registered ends the process.
  void remove(const K& key) {
    auto found = index_.find(key);
    if (found == index_.end()) detail::abortKeyNotRegistered();
    const K copy = found->first;
    std::unique_ptr<T> item = std::move(found->second->second);
    items_.erase(found->second);
    index_.erase(found);
    onRemoved(*item);
    item.reset();
    removedSignal.publish(copy);
  }

  // Calls `fn` for every item, from the newest to the oldest.
  void forEach(const std::function<void(const K&, T&)>& fn) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) fn(it->first, *it->second);
  }
  void forEach(const std::function<void(T&)>& fn) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) fn(*it->second);
  }

  ecs::Signal<void(const K&)> addedSignal;
  ecs::Signal<void(const K&)> removedSignal;

 protected:
  // The item under `key`, or null.
  T* find(const K& key) {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : found->second->second.get();
  }

 private:
  using Entry = std::pair<K, std::unique_ptr<T>>;
  std::list<Entry> items_;
  std::unordered_map<K, typename std::list<Entry>::iterator> index_;
};

}  // namespace qor::core
