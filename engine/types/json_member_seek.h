// Finding a named member in the object a JSON input archive is reading.
//
// The archive reads the members of an object in their order; a read that
// names another member than the next one makes it search the object from its
// first member, comparing each name with strncmp and strlen. Element records
// have about a hundred members: their readers read them in the order the
// writer writes them (passing over the ones they have no use for), so that a
// read finds its member next and a search is left to documents written
// otherwise. Where one is needed, seekMember positions the
// archive exactly where its own search would (the first member of that name,
// by the same C-string comparison), comparing each name with the text's
// known length first, so that the archive's search then finds the name in
// place. The in-place reads go one step further for plain values: they take
// the value from the member they land on, without the archive's second
// comparison of the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cereal {
class JSONInputArchive;
}  // namespace cereal

namespace qor::types::jsonfields {

// The name of a member a read asks for, with its length. The length is
// measured where the name is made: for a name written as a literal the
// compiler measures it, so the reads of a record do not measure their names
// again and again.
struct MemberName {
  const char* text;
  std::size_t length;
  constexpr MemberName(const char* name) noexcept
      : text(name), length(std::char_traits<char>::length(name)) {}
};

// When the archive is in an object whose next member is not named `name`,
// moves it to the first member named `name`. Leaves the archive as it is in
// an array, at an object's end or when no member has the name (the read that
// follows then fails as before, with the archive's own error). Whether it
// found the member: where it did, the archive is on it, and a read of the
// archive's place needs no name of its own.
bool seekMember(cereal::JSONInputArchive& archive, MemberName name) noexcept;

// Whether the object the archive is in has a member named `name` (for a
// member a document may leave out); when it has, moves the archive to it as
// seekMember does. Looking for a member that is not there searches the
// object but is not counted among the searches out of place below: no read
// of the archive would follow it.
bool hasMember(cereal::JSONInputArchive& archive, MemberName name) noexcept;

// Moves the archive past its next member when that member is named `name`:
// a member the reader has no use for, so that the read after it finds its
// member in place. Does nothing otherwise.
void passMember(cereal::JSONInputArchive& archive, MemberName name) noexcept;

// How many searches on this thread so far did not find their member next
// and searched the object from its start (whether they found it or not).
// The readers read in the order the writer writes, so a document of this
// engine is read without such searches.
std::size_t memberSeeksOutOfPlace() noexcept;

// Reads the member named `name` as the archive's own read of that name does
// (the same member, the same value, the archive moved past it), straight
// from the parsed document: true when it did. False, with the archive left
// as seekMember leaves it, when the archive is not in an object, no member
// has the name or the value is not of the kind the archive's read accepts,
// so that the archive's own read then fails as it always did.
bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, bool& value) noexcept;
bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, std::int64_t& value) noexcept;
bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, double& value) noexcept;
bool readMemberInPlace(cereal::JSONInputArchive& archive, MemberName name, std::string& value);
// The same for a string read whole: past a NUL it holds (where the
// archive's own read ends it).
bool readWholeStringInPlace(cereal::JSONInputArchive& archive, MemberName name, std::string& value);

// One boolean member of a run: its name and where its value goes.
struct BoolInPlace {
  MemberName name;
  bool* value;
};

// Reads a run of boolean members that the object holds one after the other
// from the archive's place on, as reading them one by one by name would:
// stores every value and moves the archive past the run. False, with nothing
// stored and the archive left where it was, when a member of the run is not
// in its place or is no boolean; the reads one by one then do what they
// always did.
bool readBoolRunInPlace(cereal::JSONInputArchive& archive, std::span<const BoolInPlace> run) noexcept;

}  // namespace qor::types::jsonfields
