#include "engine/assets/local_asset_source_tokens.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/assets/local_asset_source.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_token_reader.h"
#include "engine/utils/string_utils.h"

namespace qor::assets {

namespace entry_tokens {

using types::JsonTokenReader;
using Next = JsonTokenReader::Next;

constexpr std::string_view kPlaceholder = "{{base_url}}";

// The double the parse makes of a number as written: an integer within 64
// bits as that integer, any other the nearest double.
double numberValue(std::string_view written, bool integer) {
  if (integer) {
    const char* last = written.data() + written.size();
    if (written.starts_with('-')) {
      std::int64_t value = 0;
      if (std::from_chars(written.data(), last, value).ec == std::errc()) return static_cast<double>(value);
    } else {
      std::uint64_t value = 0;
      if (std::from_chars(written.data(), last, value).ec == std::errc()) return static_cast<double>(value);
    }
  }
  return types::decimalValue(written);
}

bool matchesAny(const std::string& id, const std::vector<std::string>& patterns) {
  return std::ranges::any_of(patterns, [&](const std::string& pattern) { return utils::globMatch(id, pattern); });
}

// One entry's maps and lists as they are read: their texts in one buffer,
// each a piece of it, the buffer and the lists kept from entry to entry.
class EntryTexts {
 public:
  struct Piece {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  // A key and its texts (`count` pieces from `first` on).
  struct Keyed {
    Piece key;
    std::size_t first = 0;
    std::size_t count = 0;
  };

  void clear() {
    buffer_.clear();
    pieces_.clear();
    keyed_.clear();
  }
  std::string& buffer() { return buffer_; }
  std::string_view view(Piece piece) const { return {buffer_.data() + piece.at, piece.size}; }
  std::span<const Piece> pieces(std::size_t first, std::size_t count) const {
    return std::span<const Piece>(pieces_).subspan(first, count);
  }
  std::vector<Piece>& pieces() { return pieces_; }
  std::vector<Keyed>& keyed() { return keyed_; }

  // A piece from `at` to the buffer's end.
  Piece since(std::size_t at) const { return {at, buffer_.size() - at}; }

  // The keyed texts from `first` on as the parse's object holds them: by
  // key (byte by byte), a later member of a key in place of an earlier.
  void orderByKey(std::size_t first) {
    const auto begin = keyed_.begin() + static_cast<std::ptrdiff_t>(first);
    std::stable_sort(begin, keyed_.end(), [&](const Keyed& a, const Keyed& b) { return view(a.key) < view(b.key); });
    auto kept = begin;
    for (auto at = begin; at != keyed_.end(); ++at) {
      const auto next = at + 1;
      if (next != keyed_.end() && view(next->key) == view(at->key)) continue;
      *kept++ = *at;
    }
    keyed_.erase(kept, keyed_.end());
  }

 private:
  std::string buffer_;
  std::vector<Piece> pieces_;
  std::vector<Keyed> keyed_;
};

// The layout of the last map of one kind (an entry's meta, labels or
// tags) made: the next, of the same keys in the same order with the same
// room, takes it instead of placing its keys in a hash map again.
template <typename Map>
class LayoutMemo {
 public:
  // The keys of `assignments` differ.
  const typename Map::Layout& layoutOf(std::span<const typename Map::Assignment> assignments, std::size_t room) {
    signature_.clear();
    signature_.append(reinterpret_cast<const char*>(&room), sizeof room);
    for (const auto& assignment : assignments) {
      const std::size_t size = assignment.first.size();
      signature_.append(reinterpret_cast<const char*>(&size), sizeof size);
      signature_.append(assignment.first);
    }
    if (!valid_ || signature_ != keys_) {
      layout_ = Map::layoutOf(assignments, room);
      keys_.swap(signature_);
      valid_ = true;
    }
    return layout_;
  }

 private:
  std::string keys_;
  std::string signature_;
  bool valid_ = false;
  typename Map::Layout layout_;
};

// Reads the entries of a document; every read gives false where the
// token path does not make the definition the parse makes.
class EntryTokenReader {
 public:
  EntryTokenReader(JsonTokenReader& reader, const std::string& basePath,
                   const std::optional<std::vector<std::string>>& matcher)
      : reader_(reader), basePath_(basePath), matcher_(matcher) {}

  // The entry that comes next, into `document` when it is taken.
  bool read(AssetSourceDocument& document) {
    if (reader_.peek() != Next::Object) {
      // Only a matcher passes over an entry that is no object.
      return matcher_.has_value() && reader_.skipValue();
    }
    AssetDefinition asset;
    bool hasId = false;
    if (!readMembers(asset, hasId)) return false;
    if (!hasId) return matcher_.has_value();
    if (matcher_ && !matchesAny(asset.id, *matcher_)) return true;
    document.keep(std::move(asset));
    return true;
  }

 private:
  // The members of an entry object; of a name given twice the last counts,
  // as in the parse's object.
  bool readMembers(AssetDefinition& asset, bool& hasId) {
    if (!reader_.openObject()) return false;
    std::optional<std::string_view> payload;
    std::string name;
    while (reader_.nextMember(name)) {
      bool read = true;
      if (name == "id") {
        asset.id.clear();
        read = reader_.peek() == Next::String && reader_.readString(asset.id);
        hasId = true;
      } else if (name == "groups") {
        read = readGroups(asset.groups);
      } else if (name == "meta") {
        read = readTextMap(asset.meta, true);
      } else if (name == "label") {
        read = readTextMap(asset.label, false);
      } else if (name == "tags") {
        read = readTags(asset.tags);
      } else if (name == "payload") {
        payload.reset();
        const bool object = reader_.peek() == Next::Object;
        const JsonTokenReader::Mark mark = reader_.mark();
        read = reader_.skipValue();
        if (object) payload = reader_.since(mark);
      } else if (name == "credits") {
        read = readNameUrl(asset.credits);
      } else if (name == "license") {
        read = readNameUrl(asset.license);
      } else if (name == "utm") {
        AssetResultUTM utm;
        read = readMembersOf({{"source", &utm.source}, {"medium", &utm.medium}});
        asset.utm = std::move(utm);
      } else {
        read = reader_.skipValue();
      }
      if (!read) return false;
      name.clear();
    }
    if (reader_.failed()) return false;
    return !payload || readPayload(*payload, asset.payload);
  }

  template <typename Record>
  bool readNameUrl(BoxedValue<Record>& boxed) {
    Record record;
    const bool read = readMembersOf({{"name", &record.name}, {"url", &record.url}});
    boxed = std::move(record);
    return read;
  }

  // The string members of an object into their fields (nothing of a value
  // that is no object).
  bool readMembersOf(std::initializer_list<std::pair<std::string_view, std::string*>> fields) {
    if (reader_.peek() != Next::Object) return reader_.skipValue();
    if (!reader_.openObject()) return false;
    std::string name;
    while (reader_.nextMember(name)) {
      const auto field = std::ranges::find(fields, std::string_view(name), [](const auto& f) { return f.first; });
      if (field == fields.end()) {
        if (!reader_.skipValue()) return false;
      } else {
        field->second->clear();
        if (reader_.peek() != Next::String || !reader_.readString(*field->second)) return false;
      }
      name.clear();
    }
    return !reader_.failed();
  }

  // A payload object by the parse's reader of payloads.
  bool readPayload(std::string_view text, BoxedValue<AssetPayload>& payload) {
    try {
      Result<AssetPayload> read = parseAssetPayload(types::parseJson(text), basePath_);
      if (!read.hasValue()) return false;
      payload = std::move(read).value();
      return true;
    } catch (const nlohmann::json::exception&) {
      return false;
    }
  }

  // A string appended to the buffer, as a piece.
  bool readPiece(EntryTexts::Piece& piece) {
    const std::size_t at = texts_.buffer().size();
    if (reader_.peek() != Next::String || !reader_.readString(texts_.buffer())) return false;
    piece = texts_.since(at);
    return true;
  }

  // The strings a value gives: itself, an array's elements, none for null
  // (the elements of an object are left to the parse).
  bool readStrings() {
    switch (reader_.peek()) {
      case Next::Null:
        return reader_.readLiteral();
      case Next::String:
        return readPiece(texts_.pieces().emplace_back());
      case Next::Array:
        if (!reader_.openArray()) return false;
        while (reader_.nextElement()) {
          if (!readPiece(texts_.pieces().emplace_back())) return false;
        }
        return !reader_.failed();
      default:
        return false;
    }
  }

  bool readGroups(std::vector<std::string>& groups) {
    texts_.clear();
    if (!readStrings()) return false;
    groups.clear();
    groups.shrink_to_fit();
    groups.reserve(texts_.pieces().size());
    for (const EntryTexts::Piece piece : texts_.pieces()) groups.emplace_back(texts_.view(piece));
    return true;
  }

  // A meta value as its text: a string with the base path in place of its
  // placeholder, a boolean as its word, a number with six decimals.
  bool readMetaText() {
    std::string& buffer = texts_.buffer();
    const std::size_t at = buffer.size();
    switch (reader_.peek()) {
      case Next::String: {
        if (!reader_.readString(buffer)) return false;
        if (std::string_view(buffer).substr(at).find(kPlaceholder) != std::string_view::npos) {
          const std::string replaced = replaceBaseUrl(buffer.substr(at), basePath_);
          buffer.resize(at);
          buffer += replaced;
        }
        break;
      }
      case Next::True:
      case Next::False:
        buffer += reader_.peek() == Next::True ? "true" : "false";
        if (!reader_.readLiteral()) return false;
        break;
      case Next::Number: {
        std::string_view written;
        bool integer = false;
        if (!reader_.readNumber(written, integer)) return false;
        buffer += sixDecimals(static_cast<float>(numberValue(written, integer)));
        break;
      }
      default:
        return false;
    }
    texts_.pieces().push_back(texts_.since(at));
    return true;
  }

  // The keyed members of a value, each read by `value` into pieces: an
  // object's by key, an array's under their index, one under "" for any
  // other value, none for null. Gives the room the parse's map takes.
  template <typename ReadValue>
  bool readKeyed(ReadValue&& value, std::size_t& room) {
    texts_.clear();
    std::vector<EntryTexts::Keyed>& keyed = texts_.keyed();
    const auto member = [&](std::size_t keyAt) {
      const EntryTexts::Piece key = texts_.since(keyAt);
      const std::size_t first = texts_.pieces().size();
      if (!value()) return false;
      keyed.push_back({key, first, texts_.pieces().size() - first});
      return true;
    };
    switch (reader_.peek()) {
      case Next::Null:
        room = 0;
        return reader_.readLiteral();
      case Next::Object:
        if (!reader_.openObject()) return false;
        for (;;) {
          // The name is appended to the buffer, the value's texts after it.
          const std::size_t keyAt = texts_.buffer().size();
          if (!reader_.nextMember(texts_.buffer())) break;
          if (!member(keyAt)) return false;
        }
        if (reader_.failed()) return false;
        texts_.orderByKey(0);
        room = keyed.size();
        return true;
      case Next::Array: {
        if (!reader_.openArray()) return false;
        std::size_t index = 0;
        while (reader_.nextElement()) {
          const std::size_t keyAt = texts_.buffer().size();
          texts_.buffer() += std::to_string(index++);
          if (!member(keyAt)) return false;
        }
        room = index;
        return !reader_.failed();
      }
      default:
        room = 1;
        return member(texts_.buffer().size());
    }
  }

  bool readTextMap(AssetTextMap& map, bool meta) {
    std::size_t room = 0;
    const bool read = readKeyed(
        [&] { return meta ? readMetaText() : readPiece(texts_.pieces().emplace_back()); }, room);
    if (!read) return false;
    std::vector<AssetTextMap::Assignment>& assignments = textAssignments_;
    assignments.clear();
    for (const EntryTexts::Keyed& entry : texts_.keyed()) {
      assignments.emplace_back(texts_.view(entry.key), texts_.view(texts_.pieces(entry.first, 1)[0]));
    }
    // The keys differ: an object's are told apart by key, an array's are
    // its indexes.
    LayoutMemo<AssetTextMap>& memo = meta ? metaLayouts_ : labelLayouts_;
    map = AssetTextMap::fromLayout(assignments, memo.layoutOf(assignments, room));
    return true;
  }

  bool readTags(AssetTextListMap& tags) {
    std::size_t room = 0;
    if (!readKeyed([&] { return readStrings(); }, room)) return false;
    std::vector<std::string_view>& texts = tagTexts_;
    texts.clear();
    for (const EntryTexts::Piece piece : texts_.pieces()) texts.push_back(texts_.view(piece));
    std::vector<AssetTextListMap::Assignment>& assignments = listAssignments_;
    assignments.clear();
    for (const EntryTexts::Keyed& entry : texts_.keyed()) {
      assignments.emplace_back(texts_.view(entry.key), std::span<const std::string_view>(texts).subspan(entry.first, entry.count));
    }
    tags = AssetTextListMap::fromLayout(assignments, tagLayouts_.layoutOf(assignments, room));
    return true;
  }

  JsonTokenReader& reader_;
  const std::string& basePath_;
  const std::optional<std::vector<std::string>>& matcher_;
  EntryTexts texts_;
  // What the maps of an entry are made from, kept from entry to entry.
  std::vector<AssetTextMap::Assignment> textAssignments_;
  std::vector<std::string_view> tagTexts_;
  std::vector<AssetTextListMap::Assignment> listAssignments_;
  LayoutMemo<AssetTextMap> metaLayouts_;
  LayoutMemo<AssetTextMap> labelLayouts_;
  LayoutMemo<AssetTextListMap> tagLayouts_;
};

// Once the definitions fill their room: room for as many more as the text
// left holds at the bytes each took so far, so that a large document is
// not moved from room to twice the room, nor keeps up to twice what it
// needs (nor its ids' table rehashed as it grows).
void makeRoom(AssetSourceDocument& document, std::size_t readBytes, std::size_t leftBytes) {
  constexpr std::size_t kFirstDefinitions = 64;
  std::vector<AssetDefinition>& definitions = document.definitions;
  const std::size_t taken = definitions.size();
  if (taken < kFirstDefinitions || taken < definitions.capacity()) return;
  const std::size_t more = leftBytes / std::max<std::size_t>(readBytes / taken, 1);
  const std::size_t room = taken + more + more / 32 + kFirstDefinitions;
  definitions.reserve(room);
  document.ids.reserve(room, definitions);
}

// The "assets" value: an array's entries as they come, one entry for any
// value but null and an object (which the parse reads by key).
bool readAssets(JsonTokenReader& reader, EntryTokenReader& entries, AssetSourceDocument& document,
                std::size_t textSize) {
  switch (reader.peek()) {
    case Next::Null:
      return reader.readLiteral();
    case Next::Array: {
      if (!reader.openArray()) return false;
      const std::size_t first = reader.mark().offset;
      while (reader.nextElement()) {
        const std::size_t at = reader.mark().offset;
        makeRoom(document, at - first, textSize - at);
        if (!entries.read(document)) return false;
      }
      return !reader.failed();
    }
    case Next::Object:
      return false;
    default:
      return entries.read(document);
  }
}

}  // namespace entry_tokens

std::optional<AssetSourceDocument> readAssetSourceTokens(std::string_view json, const std::string& basePath,
                                                         const std::optional<std::vector<std::string>>& matcher,
                                                         const types::JsonLimits& limits,
                                                         const std::atomic<bool>* stop) {
  using entry_tokens::Next;
  types::JsonTokenReader reader(json, limits, stop);
  if (reader.peek() != Next::Object || !reader.openObject()) return std::nullopt;
  entry_tokens::EntryTokenReader entries(reader, basePath, matcher);
  AssetSourceDocument document;
  bool hasId = false;
  bool hasAssets = false;
  std::string name;
  while (reader.nextMember(name)) {
    bool read = true;
    if (name == "id") {
      document.sourceId.clear();
      read = reader.peek() == Next::String && reader.readString(document.sourceId);
      hasId = true;
    } else if (name == "assets") {
      // A second "assets" starts the entries again in the parse.
      read = !hasAssets && entry_tokens::readAssets(reader, entries, document, json.size());
      hasAssets = true;
    } else {
      read = reader.skipValue();
    }
    if (!read) return std::nullopt;
    name.clear();
  }
  if (reader.failed() || !reader.atEnd() || !hasId || !hasAssets) return std::nullopt;
  return document;
}

}  // namespace qor::assets
