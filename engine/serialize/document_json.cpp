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

namespace {

// The reader's words go in front of the refusal as its context, so that the
// message the host reads names what failed: "[JSON Parsing failed -
// provided NVP (side) not found] Received scene input is not a valid
// serialization.". They are said there only: an error caused by this one
// (a history step that could not be restored) gives the reason once.
Error refusal(ErrorId id, std::string detail) {
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  Error error(id);
  error.entries()[0].context = std::move(detail);
  return error;
}

}  // namespace

Error invalidScene(std::string detail) { return refusal(ErrorId::EDITOR_SCENE_INPUT_INVALID, std::move(detail)); }

Error invalidBlocks(std::string detail) { return refusal(ErrorId::SCENE_BLOCKS_INPUT_INVALID, std::move(detail)); }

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

std::vector<ElementEntry> scanElements(const JsonValue& elements, bool oldForm, bool uniqueIds,
                                       serialize::DocumentIds& ids) {
  if (!elements.IsArray()) failWrongType("designElements");
  std::vector<ElementEntry> entries;
  entries.reserve(elements.Size());
  ids.reserve(ids.size() + elements.Size());
  const auto array = elements.GetArray();
  for (rapidjson::SizeType at = 0; at < array.Size(); ++at) {
    const JsonValue& element = array[at];
    // The members of an element lie where the parse ended it, far from its
    // neighbours: the ones a few elements on are fetched while this one is
    // read.
    if (at + 16 < array.Size() && array[at + 16].IsObject() && array[at + 16].MemberCount() != 0) {
      __builtin_prefetch(&*array[at + 16].MemberBegin());
    }
    if (!element.IsObject()) failWrongType("designElements");
    std::uint32_t id = 0;
    if (oldForm) {
      id = idOf(required(element, "key"), "key");
      if (!required(element, "value").IsObject()) failWrongType("value");
    } else {
      id = idOf(required(element, "entity"), "entity");
    }
    if (!isUsableId(id)) throw cereal::Exception(fmt::format("element id {} cannot name a block", id));
    if (!ids.insert(id) && uniqueIds) {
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
