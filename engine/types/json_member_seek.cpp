#include "engine/types/json_member_seek.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <cereal/archives/json.hpp>

namespace qor::types::jsonfields {

namespace {

// The archive keeps its walk (a stack of iterators over objects and arrays)
// to itself. Its members are reached through member pointers named in
// explicit instantiations, where access is not checked.
struct SeekWalkTag {
  friend auto seekMemberPointer(SeekWalkTag);
};
struct SeekMembersBeginTag {
  friend auto seekMemberPointer(SeekMembersBeginTag);
};
struct SeekMembersEndTag {
  friend auto seekMemberPointer(SeekMembersEndTag);
};
struct SeekIndexTag {
  friend auto seekMemberPointer(SeekIndexTag);
};
template <typename Tag, auto Member>
struct SeekGrant {
  friend auto seekMemberPointer(Tag) { return Member; }
};
template struct SeekGrant<SeekWalkTag, &cereal::JSONInputArchive::itsIteratorStack>;
template struct SeekGrant<SeekMembersBeginTag, &cereal::JSONInputArchive::Iterator::itsMemberItBegin>;
template struct SeekGrant<SeekMembersEndTag, &cereal::JSONInputArchive::Iterator::itsMemberItEnd>;
template struct SeekGrant<SeekIndexTag, &cereal::JSONInputArchive::Iterator::itsIndex>;

// What the archive's search compares: strncmp(name, memberName, length) == 0
// and strlen(memberName) == length, for `length` = strlen(name): the same
// bytes up to the first NUL of either. The stored text of a member name runs
// to its stored length and may hold a NUL (an escaped one), where that
// comparison ends: the names match when the stored name is as long as
// `name`, or ends at a NUL right after it, and the first `length` bytes
// agree. Element records hold many names of one prefix ("has_block_..."), so
// the lengths and first bytes settle nearly every member.
[[gnu::always_inline]] inline bool sameCString(const rapidjson::Value& memberName, MemberName name) {
  const std::size_t length = name.length;
  const std::size_t stored = memberName.GetStringLength();
  if (stored < length) return false;
  const char* text = memberName.GetString();
  if (stored != length && text[length] != '\0') return false;
  if (length == 0) return true;
  if (text[0] != name.text[0]) return false;
  // Names are short: eight bytes at a time, the last eight overlapping the
  // ones before, inline instead of a call for every read.
  if (length >= 8) {
    for (std::size_t at = 0; at + 8 < length; at += 8) {
      if (std::memcmp(text + at, name.text + at, 8) != 0) return false;
    }
    return std::memcmp(text + length - 8, name.text + length - 8, 8) == 0;
  }
  for (std::size_t at = 1; at < length; ++at) {
    if (text[at] != name.text[at]) return false;
  }
  return true;
}

// Searches that did not find their member next, on this thread.
thread_local std::size_t seeksOutOfPlace = 0;

using MemberIterator = rapidjson::Value::ConstMemberIterator;

// The search of an object whose next member does not have the name, from
// its first member on (the stored lengths first: most members fail there,
// without a read of their text). Kept out of line: a document of this
// engine is read without it.
[[gnu::noinline]] const rapidjson::Value* searchMembers(MemberIterator begin, MemberIterator end, std::size_t& index,
                                                        MemberName name, bool countMissing) noexcept {
  std::size_t position = 0;
  for (auto member = begin; member != end; ++member, ++position) {
    if (sameCString(member->name, name)) {
      ++seeksOutOfPlace;
      index = position;
      return &member->value;
    }
  }
  if (countMissing) ++seeksOutOfPlace;
  return nullptr;
}

// The value of the member where the archive's read of `name` lands, moving
// the archive there; null when the archive is not in an object with members
// or no member has the name. A search counts among those out of place unless
// `countMissing` is false and it finds nothing. The member next in place is
// looked at here, inline in every read.
[[gnu::always_inline]] inline const rapidjson::Value* landOn(cereal::JSONInputArchive& archive, MemberName name,
                                                             bool countMissing = true) noexcept {
  auto& walk = archive.*seekMemberPointer(SeekWalkTag{});
  if (walk.empty()) [[unlikely]] return nullptr;
  auto& at = walk.back();
  const auto begin = at.*seekMemberPointer(SeekMembersBeginTag{});
  const auto end = at.*seekMemberPointer(SeekMembersEndTag{});
  // Arrays and empty objects have no member range.
  if (begin == end) [[unlikely]] return nullptr;
  auto& index = at.*seekMemberPointer(SeekIndexTag{});
  if (index < static_cast<std::size_t>(end - begin)) [[likely]] {
    const auto next = begin + static_cast<std::ptrdiff_t>(index);
    if (sameCString(next->name, name)) [[likely]] return &next->value;
  }
  return searchMembers(begin, end, index, name, countMissing);
}

// Reads the value of the member the archive lands on with `take`, which
// answers whether the value has the kind the archive's read accepts, and
// moves the archive past it.
template <typename Take>
[[gnu::always_inline]] inline bool readInPlace(cereal::JSONInputArchive& archive, MemberName name, Take&& take) {
  const rapidjson::Value* value = landOn(archive, name);
  if (value == nullptr || !take(*value)) return false;
  ++(archive.*seekMemberPointer(SeekWalkTag{})).back();
  return true;
}

}  // namespace

bool seekMember(cereal::JSONInputArchive& archive, MemberName name) noexcept { return landOn(archive, name) != nullptr; }

bool hasMember(cereal::JSONInputArchive& archive, MemberName name) noexcept {
  return landOn(archive, name, false) != nullptr;
}

void passMember(cereal::JSONInputArchive& archive, MemberName name) noexcept {
  auto& walk = archive.*seekMemberPointer(SeekWalkTag{});
  if (walk.empty()) return;
  auto& at = walk.back();
  const auto begin = at.*seekMemberPointer(SeekMembersBeginTag{});
  const auto end = at.*seekMemberPointer(SeekMembersEndTag{});
  auto& index = at.*seekMemberPointer(SeekIndexTag{});
  if (index >= static_cast<std::size_t>(end - begin)) return;
  const auto& next = begin[static_cast<std::ptrdiff_t>(index)];
  if (sameCString(next.name, name)) ++index;
}

std::size_t memberSeeksOutOfPlace() noexcept { return seeksOutOfPlace; }

// The archive's reads check the kind as the parser's getters do: GetBool,
// GetInt64, GetDouble (any number) and GetString.
bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, bool& value) noexcept {
  return readInPlace(archive, name, [&](const rapidjson::Value& json) {
    if (!json.IsBool()) return false;
    value = json.GetBool();
    return true;
  });
}

bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, std::int64_t& value) noexcept {
  return readInPlace(archive, name, [&](const rapidjson::Value& json) {
    if (!json.IsInt64()) return false;
    value = json.GetInt64();
    return true;
  });
}

bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, double& value) noexcept {
  return readInPlace(archive, name, [&](const rapidjson::Value& json) {
    if (!json.IsNumber()) return false;
    value = json.GetDouble();
    return true;
  });
}

// The archive assigns the value as a C string: it ends at a NUL.
bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, std::string& value) {
  return readInPlace(archive, name, [&](const rapidjson::Value& json) {
    if (!json.IsString()) return false;
    value = json.GetString();
    return true;
  });
}

bool readWholeStringInPlace(cereal::JSONInputArchive& archive, MemberName name, std::string& value) {
  return readInPlace(archive, name, [&](const rapidjson::Value& json) {
    if (!json.IsString()) return false;
    value.assign(json.GetString(), json.GetStringLength());
    return true;
  });
}

bool readBoolRunInPlace(cereal::JSONInputArchive& archive, std::span<const BoolInPlace> run) noexcept {
  auto& walk = archive.*seekMemberPointer(SeekWalkTag{});
  if (walk.empty()) return false;
  auto& at = walk.back();
  const auto begin = at.*seekMemberPointer(SeekMembersBeginTag{});
  const auto end = at.*seekMemberPointer(SeekMembersEndTag{});
  auto& index = at.*seekMemberPointer(SeekIndexTag{});
  // Arrays and empty objects have no member range.
  if (begin == end || index > static_cast<std::size_t>(end - begin) ||
      run.size() > static_cast<std::size_t>(end - begin) - index) {
    return false;
  }
  const auto first = begin + static_cast<std::ptrdiff_t>(index);
  for (std::size_t i = 0; i < run.size(); ++i) {
    const auto& member = first[static_cast<std::ptrdiff_t>(i)];
    if (!member.value.IsBool() || !sameCString(member.name, run[i].name)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < run.size(); ++i) *run[i].value = first[static_cast<std::ptrdiff_t>(i)].value.GetBool();
  index += run.size();
  return true;
}

}  // namespace qor::types::jsonfields
