/*
 * Packs string-keyed maps into single byte blocks and turns them back into hash maps. Each builder
 * works in two passes: it adds up the exact size of the entries, has a Block allocated with its
 * three leading lengths filled in, then writes the entries through the cursor the Block hands
 * back. Both passes must walk the same entries in the same order, since nothing checks the cursor
 * against the end. Entry order comes from a real hash map, either the one given or a temporary one
 * over the keys. Reads decode the block in place, and a change rebuilds it whole.
 */
#include "engine/model/assets/asset_texts.h"

#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <stdexcept>
#include <type_traits>

namespace qor::assets {

namespace packed_texts {

namespace {

// Must agree with writeLength byte for byte, as blocks are allocated from its result: 127 takes
// one byte, 128 takes two, and zero still takes one.
std::size_t lengthSize(std::size_t length) {
  std::size_t bytes = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++bytes;
  }
  return bytes;
}

// Advances the caller's cursor past what it writes. For 300, the low seven bits give 0x2C, stored
// as 0xAC with the high bit set; 300 >> 7 leaves 2, stored as 0x02 to end the length.
void writeLength(char*& at, std::size_t length) {
  while (length >= 0x80) {
    *at++ = static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  *at++ = static_cast<char>(length);
}

std::size_t textSize(std::string_view text) { return lengthSize(text.size()) + text.size(); }

void writeText(char*& at, std::string_view text) {
  writeLength(at, text.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at += text.size();
}

}  // namespace

// The bytes after the leading lengths are left uninitialised, so the caller has to write exactly
// `bodySize` bytes at `body`. With no entries and at most one bucket, `body` stays null and there
// is nothing to write.
Block::Block(std::size_t entries, std::size_t buckets, std::size_t bodySize, char*& body) {
  body = nullptr;
  if (entries == 0 && buckets <= 1) return;
  // `rest` leaves out its own length prefix: one entry, 13 buckets and a body of 200 bytes give 1
  // + 1 + 200 = 202, whose prefix takes two bytes, so 204 are allocated.
  const std::size_t rest = lengthSize(entries) + lengthSize(buckets) + bodySize;
  bytes_ = std::make_unique_for_overwrite<char[]>(lengthSize(rest) + rest);
  char* at = bytes_.get();
  writeLength(at, rest);
  writeLength(at, entries);
  writeLength(at, buckets);
  body = at;
}

Block::Block(const Block& other) {
  if (!other.bytes_) return;
  bytes_ = std::make_unique_for_overwrite<char[]>(other.size());
  std::memcpy(bytes_.get(), other.bytes_.get(), other.size());
}

Block& Block::operator=(const Block& other) {
  // The copy is made in full before it is moved in, so a failed allocation leaves this block as it
  // was.
  if (this != &other) *this = Block(other);
  return *this;
}

std::size_t Block::entries() const {
  if (!bytes_) return 0;
  const char* at = bytes_.get();
  // Read only to step over the length of the rest.
  readLength(at);
  return readLength(at);
}

std::size_t Block::buckets() const {
  // Matches the constructor, which makes no block for an empty map of one bucket.
  if (!bytes_) return 1;
  const char* at = bytes_.get();
  readLength(at);
  readLength(at);
  return readLength(at);
}

const char* Block::body() const {
  if (!bytes_) return nullptr;
  const char* at = bytes_.get();
  // Steps over the rest length, the entry count and the bucket count.
  for (int i = 0; i < 3; ++i) readLength(at);
  return at;
}

std::size_t Block::size() const {
  if (!bytes_) return 0;
  const char* at = bytes_.get();
  // `at` now stands after the prefix, so the difference is the prefix's own width: 2 + 202 = 204
  // in the constructor's example.
  const std::size_t rest = readLength(at);
  return static_cast<std::size_t>(at - bytes_.get()) + rest;
}

}  // namespace packed_texts

std::vector<std::string> AssetTextList::strings() const { return {begin(), end()}; }

bool AssetTextList::operator==(const AssetTextList& other) const {
  // The sizes are compared first because std::equal takes the second range to be as long as the
  // first.
  return size() == other.size() && std::equal(begin(), end(), other.begin());
}

bool AssetTextList::operator==(const std::vector<std::string>& texts) const {
  return size() == texts.size() && std::equal(begin(), end(), texts.begin());
}

namespace {

using packed_texts::ListKind;
using packed_texts::TextKind;

// Picks the branches that append texts under a repeated key over those that let the last text win.
template <typename Kind>
constexpr bool kLists = std::is_same_v<Kind, ListKind>;

std::string storedOf(std::string_view text) { return std::string(text); }
std::vector<std::string> storedOf(const AssetTextList& texts) { return texts.strings(); }

std::size_t storedSize(const std::string& text) { return packed_texts::textSize(text); }
// Counts the same parts that the matching writeStored writes: the number of texts, then each text
// with its length.
std::size_t storedSize(const std::vector<std::string>& texts) {
  std::size_t size = packed_texts::lengthSize(texts.size());
  for (const std::string& text : texts) size += packed_texts::textSize(text);
  return size;
}

void writeStored(char*& at, const std::string& text) { packed_texts::writeText(at, text); }
void writeStored(char*& at, const std::vector<std::string>& texts) {
  packed_texts::writeLength(at, texts.size());
  for (const std::string& text : texts) packed_texts::writeText(at, text);
}

// Where a key's assignments are: the first (the key's place in the hash
// map) and the last; `next` links each to the following one of its key.
struct Placed {
  std::size_t first;
  std::size_t last;
};
// Zero is a valid assignment index, so the end of a chain needs a value no index reaches.
constexpr std::size_t kNoNext = static_cast<std::size_t>(-1);

}  // namespace

template <typename Kind>
PackedTextMap<Kind>::PackedTextMap(const HashMap& map) {
  std::size_t bodySize = 0;
  for (const auto& [key, value] : map) bodySize += packed_texts::textSize(key) + storedSize(value);
  char* at = nullptr;
  block_ = packed_texts::Block(map.size(), map.bucket_count(), bodySize, at);
  // The map is untouched since the sizing loop, so it yields the same entries in the same order.
  for (const auto& [key, value] : map) {
    packed_texts::writeText(at, key);
    writeStored(at, value);
  }
}

template <typename Kind>
PackedTextMap<Kind> PackedTextMap<Kind>::fromAssignments(std::span<const Assignment> assignments,
                                                         std::optional<std::size_t> reserved) {
  PackedTextMap map;
  // Room without assignments still goes on, since the resulting bucket count has to be kept.
  if (assignments.empty() && !reserved) return map;
  // The hash map itself, of the keys alone, says where each key goes: a
  // small one lives on the stack.
  alignas(std::max_align_t) std::byte arena[4096];
  // Declared before the containers that draw on it, so it outlives them; once the arena is used up
  // it takes memory from the default resource.
  std::pmr::monotonic_buffer_resource memory(arena, sizeof arena);
  // Views can stand in for the strings because the standard library hashes a string_view like the
  // equal string.
  std::pmr::unordered_map<std::string_view, Placed> places(&memory);
  if (reserved) places.reserve(*reserved);
  std::pmr::vector<std::size_t> next(kLists<Kind> ? assignments.size() : 0, kNoNext, &memory);
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    // Only the first assignment of a key inserts it, which fixes its place. Keys a, b, a give a
    // the pair {0, 2} and b the pair {1, 1}, and for lists next[0] becomes 2.
    auto [place, added] = places.try_emplace(assignments[i].first, Placed{i, i});
    if (added) continue;
    // The old last assignment must be linked before `last` moves on, or the chain would lose it.
    if constexpr (kLists<Kind>) next[place->second.last] = i;
    place->second.last = i;
  }
  std::size_t bodySize = 0;
  for (const auto& [key, placed] : places) {
    bodySize += packed_texts::textSize(key);
    if constexpr (kLists<Kind>) {
      std::size_t count = 0;
      for (std::size_t i = placed.first; i != kNoNext; i = next[i]) {
        count += assignments[i].second.size();
        for (std::string_view text : assignments[i].second) bodySize += packed_texts::textSize(text);
      }
      // The count is known only once the whole chain is walked, and its own width depends on it.
      bodySize += packed_texts::lengthSize(count);
    } else {
      // Earlier texts of a repeated key are dropped, as plain assignment would overwrite them.
      bodySize += packed_texts::textSize(assignments[placed.last].second);
    }
  }
  char* at = nullptr;
  map.block_ = packed_texts::Block(places.size(), places.bucket_count(), bodySize, at);
  for (const auto& [key, placed] : places) {
    packed_texts::writeText(at, key);
    if constexpr (kLists<Kind>) {
      // The total is gathered in a walk of its own because it has to be written ahead of the
      // texts.
      std::size_t count = 0;
      for (std::size_t i = placed.first; i != kNoNext; i = next[i]) count += assignments[i].second.size();
      packed_texts::writeLength(at, count);
      for (std::size_t i = placed.first; i != kNoNext; i = next[i]) {
        for (std::string_view text : assignments[i].second) packed_texts::writeText(at, text);
      }
    } else {
      packed_texts::writeText(at, assignments[placed.last].second);
    }
  }
  return map;
}

template <typename Kind>
typename PackedTextMap<Kind>::Layout PackedTextMap<Kind>::layoutOf(std::span<const Assignment> distinct,
                                                                   std::optional<std::size_t> reserved) {
  Layout layout;
  if (distinct.empty() && !reserved) return layout;
  alignas(std::max_align_t) std::byte arena[4096];
  std::pmr::monotonic_buffer_resource memory(arena, sizeof arena);
  std::pmr::unordered_map<std::string_view, std::uint32_t> places(&memory);
  if (reserved) places.reserve(*reserved);
  // Keys must differ: a repeated one keeps its first index, and its later assignment would be
  // missing from the order. Indexes must also fit in 32 bits.
  for (std::size_t i = 0; i < distinct.size(); ++i) places.try_emplace(distinct[i].first, static_cast<std::uint32_t>(i));
  layout.order.reserve(places.size());
  for (const auto& [key, index] : places) layout.order.push_back(index);
  layout.buckets = places.bucket_count();
  return layout;
}

// Does no hashing; every index in the layout must lie within `distinct`.
template <typename Kind>
PackedTextMap<Kind> PackedTextMap<Kind>::fromLayout(std::span<const Assignment> distinct, const Layout& layout) {
  PackedTextMap map;
  std::size_t bodySize = 0;
  for (const std::uint32_t index : layout.order) {
    const Assignment& assignment = distinct[index];
    bodySize += packed_texts::textSize(assignment.first);
    if constexpr (kLists<Kind>) {
      bodySize += packed_texts::lengthSize(assignment.second.size());
      for (std::string_view text : assignment.second) bodySize += packed_texts::textSize(text);
    } else {
      bodySize += packed_texts::textSize(assignment.second);
    }
  }
  char* at = nullptr;
  map.block_ = packed_texts::Block(layout.order.size(), layout.buckets, bodySize, at);
  for (const std::uint32_t index : layout.order) {
    const Assignment& assignment = distinct[index];
    packed_texts::writeText(at, assignment.first);
    if constexpr (kLists<Kind>) {
      packed_texts::writeLength(at, assignment.second.size());
      for (std::string_view text : assignment.second) packed_texts::writeText(at, text);
    } else {
      packed_texts::writeText(at, assignment.second);
    }
  }
  return map;
}

template <typename Kind>
typename PackedTextMap<Kind>::HashMap PackedTextMap<Kind>::toHashMap() const {
  HashMap map;
  // Room is made before filling, because a rehash on the way could reorder the entries.
  if (bucket_count() > 1) map.rehash(bucket_count());
  // Each entry put in goes first among those of its bucket, and a bucket
  // first filled goes first of all: put in from the last, the entries come
  // out in their order.
  const std::vector<value_type> entries(begin(), end());
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    map.emplace(std::string(entry->first), storedOf(entry->second));
  }
  return map;
}

// Walks the entries from the front, so a missing key costs a decode of the whole block.
template <typename Kind>
typename PackedTextMap<Kind>::const_iterator PackedTextMap<Kind>::find(std::string_view key) const {
  for (const_iterator entry = begin(); entry != end(); ++entry) {
    if (entry->first == key) return entry;
  }
  return end();
}

template <typename Kind>
typename PackedTextMap<Kind>::mapped_type PackedTextMap<Kind>::at(std::string_view key) const {
  const const_iterator found = find(key);
  if (found == end()) throw std::out_of_range("no asset text under the key");
  // A returned view or list still points into this map's block.
  return found->second;
}

// Unpacks and repacks the whole map, so each call costs time in its full size and ends the
// validity of earlier views and iterators. `key` may itself be a view into this map, as it is
// copied before the block is replaced.
template <typename Kind>
void PackedTextMap<Kind>::set(std::string_view key, typename Kind::Stored value) {
  HashMap map = toHashMap();
  map[std::string(key)] = std::move(value);
  *this = PackedTextMap(map);
}

template <typename Kind>
bool PackedTextMap<Kind>::operator==(const PackedTextMap& other) const {
  if (size() != other.size()) return false;
  std::vector<value_type> mine(begin(), end());
  std::vector<value_type> theirs(other.begin(), other.end());
  const auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
  // Keys are unique within a map, so sorting pairs up equal keys. Only views are moved, and bucket
  // counts play no part.
  std::sort(mine.begin(), mine.end(), byKey);
  std::sort(theirs.begin(), theirs.end(), byKey);
  return std::equal(mine.begin(), mine.end(), theirs.begin(),
                    [](const value_type& a, const value_type& b) { return a.first == b.first && a.second == b.second; });
}

// The member templates are defined here alone and the header declares these instantiations extern,
// so a further kind needs its own line.
template class PackedTextMap<TextKind>;
template class PackedTextMap<ListKind>;

}  // namespace qor::assets
