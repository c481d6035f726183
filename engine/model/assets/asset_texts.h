// The texts an asset carries by key: its meta and its labels by locale (one
// text a key, AssetTextMap) and its tags by locale (a list of texts a key,
// AssetTextListMap).
//
// A map keeps its entries in one block of memory, each text as its length
// and its bytes, where a hash map of strings took a node, a bucket and often
// a buffer for every text (a source of a million assets holds three such
// maps for each). The entries are kept in the order in which the
// std::unordered_map of the same history goes through them, with that hash
// map's bucket count: a hash map made of a map (the meta of a query result)
// and a map made of a hash map (the meta given through the engine API) go
// through their entries in the same order and grow alike, so that query
// results, saved documents and "the first entry" of a locale look-up show
// the order a hash map gives. Lookups compare the keys one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::assets {

namespace packed_texts {

// A length as groups of seven bits, the lowest first, each byte's high bit
// telling that another follows.
inline std::size_t readLength(const char*& at) {
  std::size_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

inline std::string_view readText(const char*& at) {
  const std::size_t length = readLength(at);
  const std::string_view text(at, length);
  at += length;
  return text;
}

// A forward walk over `count` packed values in a row, each read by `Read`,
// valid while their block is neither changed nor destroyed. Iterators are
// equal when as many values are left after them: the end has none left.
template <typename Value, Value (*Read)(const char*&)>
class Cursor {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = const Value*;
  using reference = const Value&;

  Cursor() = default;
  Cursor(const char* first, std::size_t count) : next_(first), left_(count) {
    if (left_ > 0) current_ = Read(next_);
  }
  reference operator*() const { return current_; }
  pointer operator->() const { return &current_; }
  Cursor& operator++() {
    if (--left_ > 0) current_ = Read(next_);
    return *this;
  }
  Cursor operator++(int) {
    Cursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Cursor& other) const { return left_ == other.left_; }

 private:
  const char* next_ = nullptr;
  std::size_t left_ = 0;
  Value current_{};
};

// The block of one map: the length of the rest, the number of entries and
// the bucket count, then the entries. A map without entries whose bucket
// count is one (a hash map never filled nor given room) has no block.
class Block {
 public:
  Block() = default;
  // A block for `entries` entries whose bytes take `bodySize`; `body` is
  // where they are to be written.
  Block(std::size_t entries, std::size_t buckets, std::size_t bodySize, char*& body);
  Block(const Block& other);
  Block& operator=(const Block& other);
  Block(Block&&) noexcept = default;
  Block& operator=(Block&&) noexcept = default;

  std::size_t entries() const;
  std::size_t buckets() const;
  // The first entry.
  const char* body() const;
  // The bytes the block takes.
  std::size_t size() const;

 private:
  std::unique_ptr<char[]> bytes_;
};

// One text a key.
struct TextKind {
  using View = std::string_view;
  using Given = std::string_view;
  using Stored = std::string;
  static View read(const char*& at) { return readText(at); }
};

struct ListKind;

}  // namespace packed_texts

// The texts of one key of an AssetTextListMap, in their order, read where
// the map keeps them: valid while the map is neither changed nor destroyed.
class AssetTextList {
 public:
  using const_iterator = packed_texts::Cursor<std::string_view, packed_texts::readText>;
  using iterator = const_iterator;
  using value_type = std::string_view;

  AssetTextList() = default;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const_iterator begin() const { return {first_, count_}; }
  const_iterator end() const { return {}; }

  std::vector<std::string> strings() const;
  operator std::vector<std::string>() const { return strings(); }

  bool operator==(const AssetTextList& other) const;
  bool operator==(const std::vector<std::string>& texts) const;

 private:
  friend struct packed_texts::ListKind;
  AssetTextList(const char* first, std::size_t count) : first_(first), count_(count) {}
  const char* first_ = nullptr;
  std::size_t count_ = 0;
};

namespace packed_texts {

// A list of texts a key: its count, then its texts.
struct ListKind {
  using View = AssetTextList;
  using Given = std::span<const std::string_view>;
  using Stored = std::vector<std::string>;
  static View read(const char*& at) {
    const std::size_t count = readLength(at);
    const char* first = at;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t length = readLength(at);
      at += length;
    }
    return {first, count};
  }
};

// One entry of a map of `Kind`: its key, then what the key holds.
template <typename Kind>
std::pair<std::string_view, typename Kind::View> readEntry(const char*& at) {
  const std::string_view key = readText(at);
  return {key, Kind::read(at)};
}

}  // namespace packed_texts

template <typename Kind>
class PackedTextMap {
 public:
  using key_type = std::string_view;
  using mapped_type = typename Kind::View;
  using value_type = std::pair<std::string_view, mapped_type>;
  using HashMap = std::unordered_map<std::string, typename Kind::Stored>;
  // A key and what `map[key]` is given (a list: what is appended to it).
  using Assignment = std::pair<std::string_view, typename Kind::Given>;

  using const_iterator = packed_texts::Cursor<value_type, packed_texts::readEntry<Kind>>;
  using iterator = const_iterator;

  PackedTextMap() = default;
  // The entries of `map`, in its order, with its bucket count.
  PackedTextMap(const HashMap& map);  // NOLINT(google-explicit-constructor): a hash map stands for one
  PackedTextMap(std::initializer_list<typename HashMap::value_type> entries) : PackedTextMap(HashMap(entries)) {}

  // What a hash map holds, and in which order, that is given room for
  // `reserved` entries (when that is given) and then `map[key] = text` (a
  // list: the texts appended to `map[key]`) for every assignment in turn.
  static PackedTextMap fromAssignments(std::span<const Assignment> assignments,
                                       std::optional<std::size_t> reserved = std::nullopt);

  // Where the hash map of fromAssignments puts a run of assignments whose
  // keys differ: their indexes in its order, and its bucket count. It
  // depends on the keys, their order and the room alone, so that the maps
  // of many entries with the same keys (the meta of a definition's images)
  // take it from the first.
  struct Layout {
    std::vector<std::uint32_t> order;
    std::size_t buckets = 1;
  };
  static Layout layoutOf(std::span<const Assignment> distinct, std::optional<std::size_t> reserved = std::nullopt);
  // What fromAssignments gives for assignments whose keys differ, laid out
  // as `layout` (of the same keys in the same order) says.
  static PackedTextMap fromLayout(std::span<const Assignment> distinct, const Layout& layout);

  // The hash map of the same entries, order and bucket count.
  HashMap toHashMap() const;
  operator HashMap() const { return toHashMap(); }  // NOLINT(google-explicit-constructor)

  const_iterator begin() const { return {block_.body(), block_.entries()}; }
  const_iterator end() const { return {}; }
  std::size_t size() const { return block_.entries(); }
  bool empty() const { return size() == 0; }
  std::size_t bucket_count() const { return block_.buckets(); }
  // The bytes the entries take, with the block's own count and sizes.
  std::size_t storedBytes() const { return block_.size(); }

  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // Throws std::out_of_range when the key is missing.
  mapped_type at(std::string_view key) const;

  // As `map[key] = value` on the hash map: a new key goes where the hash map
  // puts it.
  void set(std::string_view key, typename Kind::Stored value);

  // The same entries, whatever their order.
  bool operator==(const PackedTextMap& other) const;

 private:
  packed_texts::Block block_;
};

using AssetTextMap = PackedTextMap<packed_texts::TextKind>;
using AssetTextListMap = PackedTextMap<packed_texts::ListKind>;

extern template class PackedTextMap<packed_texts::TextKind>;
extern template class PackedTextMap<packed_texts::ListKind>;

}  // namespace qor::assets
