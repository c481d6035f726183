#include "engine/serialize/document_json.h"

#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/serialize/design_block_element.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_member_seek.h"

namespace qor::editor::sceneio {

using namespace types::jsonfields;

Error detailError(std::string message) {
  return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::move(message)}});
}

Error invalidScene(std::string detail) {
  Error error(ErrorId::EDITOR_SCENE_INPUT_INVALID);
  error.appendCause(detailError(std::move(detail)));
  return error;
}

Error invalidBlocks(std::string detail) {
  Error error(ErrorId::SCENE_BLOCKS_INPUT_INVALID);
  error.appendCause(detailError(std::move(detail)));
  return error;
}

bool parseStrict(const std::string& text, Json& document) {
  document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  return !document.HasParseError();
}

namespace {

// Objects and arrays nested deeper than this are parsed by the iterative
// parser, which keeps its place on the heap; the recursive parser takes a
// few hundred bytes of the call stack for each level.
constexpr unsigned kRecursiveParseDepth = 256;

// Hands every event of the parse to the document's own handler and stops
// the parse where the nesting gets deeper than the recursive parser may go.
struct DepthLimitedHandler {
  Json& document;
  unsigned depth = 0;
  bool tooDeep = false;

  bool Null() { return document.Null(); }
  bool Bool(bool value) { return document.Bool(value); }
  bool Int(int value) { return document.Int(value); }
  bool Uint(unsigned value) { return document.Uint(value); }
  bool Int64(std::int64_t value) { return document.Int64(value); }
  bool Uint64(std::uint64_t value) { return document.Uint64(value); }
  bool Double(double value) { return document.Double(value); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
    return document.RawNumber(text, length, copy);
  }
  bool String(const char* text, rapidjson::SizeType length, bool copy) { return document.String(text, length, copy); }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) { return document.Key(text, length, copy); }
  bool StartObject() { return enter() && document.StartObject(); }
  bool EndObject(rapidjson::SizeType members) {
    --depth;
    return document.EndObject(members);
  }
  bool StartArray() { return enter() && document.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth;
    return document.EndArray(elements);
  }

 private:
  bool enter() {
    if (++depth <= kRecursiveParseDepth) return true;
    tooDeep = true;
    return false;
  }
};

constexpr unsigned kStrictFlags = rapidjson::kParseFullPrecisionFlag;

}  // namespace

bool parseStrictInPlace(std::string& text, Json& document, utils::FunctionRef<std::string()> again) {
  if (text.find('\0') != std::string::npos) return false;
  // The recursive parser is the faster one; both accept the same texts and
  // build the same tree.
  bool parsed = false;
  bool tooDeep = false;
  auto parse = [&](Json& target) {
    DepthLimitedHandler handler{target};
    rapidjson::InsituStringStream stream(text.data());
    rapidjson::Reader reader;
    parsed = !reader.Parse<rapidjson::kParseInsituFlag | kStrictFlags>(stream, handler).IsError();
    tooDeep = handler.tooDeep;
    return parsed;
  };
  document.Populate(parse);
  if (parsed || !tooDeep) return parsed;
  // The first parse has changed the text where it went; a new document
  // leaves the first one's nodes behind.
  text = again();
  Json second;
  second.ParseInsitu<rapidjson::kParseIterativeFlag | kStrictFlags>(text.data());
  document.Swap(second);
  return !document.HasParseError();
}

const JsonValue* member(const JsonValue& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

namespace {

[[noreturn]] void failMissing(const char* name) {
  throw cereal::Exception(fmt::format("JSON Parsing failed - provided NVP ({}) not found", name));
}

}  // namespace

const JsonValue& required(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  if (!value) failMissing(name);
  return *value;
}

std::uint32_t idOf(const JsonValue& value, const char* name) {
  if (!value.IsUint()) failWrongType(name);
  return value.GetUint();
}

bool isUsableId(std::uint32_t id) {
  return id != ecs::toIntegral(ecs::nullEntity) && ecs::entityIndex(Entity{id}) <= ecs::kMaxEntityIndex;
}

Result<serialize::DocumentVersion> readDocumentVersion(const JsonValue& versionText, Error (*invalid)(std::string)) {
  if (!versionText.IsString()) return invalid("\"version\" is not a text");
  const auto parsed =
      serialize::parseVersion(std::string_view(versionText.GetString(), versionText.GetStringLength()));
  if (!parsed) return invalid("\"version\" is not a version");
  return *parsed;
}

std::vector<ElementEntry> scanElements(const JsonValue& elements, bool oldForm, bool uniqueIds) {
  if (!elements.IsArray()) failWrongType("designElements");
  std::vector<ElementEntry> entries;
  entries.reserve(elements.Size());
  std::unordered_set<std::uint32_t> seen;
  for (const JsonValue& element : elements.GetArray()) {
    if (!element.IsObject()) failWrongType("designElements");
    std::uint32_t id = 0;
    if (oldForm) {
      id = idOf(required(element, "key"), "key");
      if (!required(element, "value").IsObject()) failWrongType("value");
    } else {
      id = idOf(required(element, "entity"), "entity");
    }
    if (!isUsableId(id)) throw cereal::Exception(fmt::format("element id {} cannot name a block", id));
    if (!seen.insert(id).second && uniqueIds) {
      throw cereal::Exception(fmt::format("element id {} occurs twice", id));
    }
    entries.push_back({id, entries.size()});
  }
  return entries;
}

void readElements(serialize::JSONInputArchive& archive, const std::vector<ElementEntry>& entries, bool oldForm,
                  const std::function<Entity(std::uint32_t)>& entityFor, const char* arrayName) {
  cereal::JSONInputArchive& base = archive;
  readArray(base, arrayName, [&](std::size_t i) {
    readElement(base, [&] {
      const std::uint32_t id = entries.at(i).id;
      const Entity block = entityFor(id);
      if (oldForm) {
        archive.entity = id;
        readNode(base, "value", [&] { serialize::loadDesignBlock(archive, block); });
      } else {
        // The id was read from the parsed document above.
        passMember(base, "entity");
        serialize::loadDesignBlock(archive, block);
      }
    });
  });
}

void writeIdArray(cereal::JSONOutputArchive& archive, const char* name, const std::vector<Entity>& ids) {
  writeArray(archive, name, [&] {
    for (const Entity e : ids) {
      unsigned id = ecs::toIntegral(e);
      archive(id);
    }
  });
}

}  // namespace qor::editor::sceneio
