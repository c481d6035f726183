#include "engine/types/json_member_seek.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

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
// and strlen(memberName) == length, for `length` = strlen(name). The member
// name ends with a NUL at its stored length, so it may be read up to there.
bool namesMatch(const char* memberName, std::size_t memberLength, const char* name, std::size_t length) {
  return memberLength >= length && memberName[length] == '\0' && std::memcmp(memberName, name, length) == 0;
}

}  // namespace

void seekMember(cereal::JSONInputArchive& archive, const char* name) noexcept {
  auto& walk = archive.*seekMemberPointer(SeekWalkTag{});
  if (walk.empty()) return;
  auto& at = walk.back();
  const auto begin = at.*seekMemberPointer(SeekMembersBeginTag{});
  const auto end = at.*seekMemberPointer(SeekMembersEndTag{});
  // Arrays and empty objects have no member range.
  if (begin == end) return;
  const char* next = at.name();
  if (next != nullptr && std::strcmp(next, name) == 0) return;
  const std::size_t length = std::strlen(name);
  std::size_t index = 0;
  for (auto member = begin; member != end; ++member, ++index) {
    if (namesMatch(member->name.GetString(), member->name.GetStringLength(), name, length)) {
      at.*seekMemberPointer(SeekIndexTag{}) = index;
      return;
    }
  }
}

}  // namespace qor::types::jsonfields
