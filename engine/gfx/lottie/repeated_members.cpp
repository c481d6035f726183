#include "engine/gfx/lottie/repeated_members.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "engine/gfx/lottie/content_check.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_text.h"

namespace qor::gfx {

namespace {
namespace repeated_members {

using Value = rapidjson::Value;

std::string_view nameOf(const Value::Member& member) {
  return {member.name.GetString(), member.name.GetStringLength()};
}

// Whether the object gives a member name more than once: small objects are
// compared pair by pair, larger ones through a set.
bool repeatsAMember(const Value& object) {
  const auto members = object.GetObject();
  if (members.MemberCount() < 2) return false;
  if (members.MemberCount() <= 16) {
    for (auto i = members.MemberBegin(); i != members.MemberEnd(); ++i) {
      for (auto j = i + 1; j != members.MemberEnd(); ++j) {
        if (nameOf(*i) == nameOf(*j)) return true;
      }
    }
    return false;
  }
  std::unordered_set<std::string_view> seen;
  for (const auto& member : members) {
    if (!seen.insert(nameOf(member)).second) return true;
  }
  return false;
}

// The object with only the last copy of each member, in the places of those.
void keepLastCopies(Value& object, rapidjson::Document::AllocatorType& allocator) {
  const auto members = object.GetObject();
  // Which members stay, decided before any of them moves.
  std::unordered_map<std::string_view, rapidjson::SizeType> last;
  rapidjson::SizeType index = 0;
  for (const auto& member : members) last[nameOf(member)] = index++;
  std::vector<bool> keep(members.MemberCount(), false);
  for (const auto& [name, at] : last) keep[at] = true;
  Value kept(rapidjson::kObjectType);
  index = 0;
  for (auto& member : members) {
    if (keep[index++]) kept.AddMember(member.name, member.value, allocator);
  }
  object.Swap(kept);
}

}  // namespace repeated_members
}  // namespace

std::optional<std::string> withLastOfRepeatedMembers(std::string_view json) {
  using namespace repeated_members;
  try {
    rapidjson::Document document;
    if (!types::parseJson(json, document)) return std::nullopt;
    bool changed = false;
    // The values still to visit, with their depth, without recursion.
    std::vector<std::pair<Value*, int>> open{{&document, 1}};
    while (!open.empty()) {
      auto [value, depth] = open.back();
      open.pop_back();
      if (value->IsObject()) {
        if (depth > kLottieMaxJsonDepth) return std::nullopt;
        if (repeatsAMember(*value)) {
          keepLastCopies(*value, document.GetAllocator());
          changed = true;
        }
        for (auto& member : value->GetObject()) open.emplace_back(&member.value, depth + 1);
      } else if (value->IsArray()) {
        if (depth > kLottieMaxJsonDepth) return std::nullopt;
        for (auto& element : value->GetArray()) open.emplace_back(&element, depth + 1);
      }
    }
    if (!changed) return std::nullopt;
    return types::jsonText(document);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qor::gfx
