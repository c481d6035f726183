// A keyed cache of shared values that records recency but never evicts by
// itself: entries leave only through remove and clear, and
// leastRecentlyUsed names the one an owner with a size limit lets go.
//
// Invariant: every stamp handed out is the counter's value at that moment,
// and the counter only grows (wrapping at 32 bits), so a larger stamp means
// a more recent add or get. The counter starts at -1 (all bits set), so the
// first stamp is -1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace qor::utils {

template <typename T, typename Key = std::string>
class Cache {
 public:
  struct Entry {
    std::int32_t stamp = 0;
    std::shared_ptr<T> value;
  };

  Cache() { entries_.max_load_factor(1.0f); }
  virtual ~Cache() { entries_.clear(); }

  // Nothing when absent; otherwise stamps the entry and returns its value
  // (which may be null).
  std::optional<std::shared_ptr<T>> get(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    it->second.stamp = nextStamp();
    return it->second.value;
  }
  // Inserts when absent and reports true; an existing entry stays as it is.
  bool add(const Key& key, std::shared_ptr<T> value) {
    if (entries_.contains(key)) return false;
    entries_.emplace(key, Entry{nextStamp(), std::move(value)});
    return true;
  }
  // The value taken out, or nothing when the key was absent.
  std::optional<std::shared_ptr<T>> remove(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    std::shared_ptr<T> value = std::move(it->second.value);
    entries_.erase(it);
    return value;
  }
  // Erases every entry; the counter keeps counting.
  void clear() { entries_.clear(); }

  bool contains(const Key& key) const { return entries_.contains(key); }
  std::size_t size() const { return entries_.size(); }
  // The stamp of an entry, for inspection.
  std::optional<std::int32_t> stampOf(const Key& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.stamp;
  }
  std::int32_t counter() const { return counter_; }
  // The key of the entry with the smallest stamp, the one used least
  // recently, or nothing when the cache is empty.
  std::optional<Key> leastRecentlyUsed() const {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (oldest == entries_.end() || it->second.stamp < oldest->second.stamp) oldest = it;
    }
    if (oldest == entries_.end()) return std::nullopt;
    return oldest->first;
  }

 private:
  std::int32_t nextStamp() {
    const std::int32_t stamp = counter_;
    counter_ = std::int32_t(std::uint32_t(counter_) + 1u);
    return stamp;
  }

  std::int32_t counter_ = -1;
  std::unordered_map<Key, Entry> entries_;
};

}  // namespace qor::utils
