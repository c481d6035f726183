#include "engine/serialize/json_archives.h"

#include <sstream>

#include <rapidjson/document.h>

namespace qor::serialize {

namespace {

// cereal's input archive parses a stream in its constructor and keeps the
// document and its walk to itself. An archive over a parsed document hands
// it a document in place of the one it parsed: the two members are reached
// through member pointers named in explicit instantiations, where access is
// not checked.
struct DocumentMember {
  friend auto memberPointer(DocumentMember);
};
struct WalkMember {
  friend auto memberPointer(WalkMember);
};
template <typename Tag, auto Member>
struct Grant {
  friend auto memberPointer(Tag) { return Member; }
};
template struct Grant<DocumentMember, &cereal::JSONInputArchive::itsDocument>;
template struct Grant<WalkMember, &cereal::JSONInputArchive::itsIteratorStack>;

// The stream of the base's own parse, alive until the base is built. The
// cast keeps `text` an lvalue: a returned rvalue-reference parameter is
// moved from in C++23.
std::istream& emptyObject(std::istringstream&& text) { return static_cast<std::istream&>(text); }

}  // namespace

JSONInputArchive::JSONInputArchive(rapidjson::Document& document, core::ServiceRegistry* services)
    : cereal::JSONInputArchive(emptyObject(std::istringstream("{}"))), services(services) {
  if (!document.IsObject() && !document.IsArray()) {
    throw cereal::Exception("Serialization JSON error - the document is neither an object nor an array");
  }
  // The walk starts at the document's root; its values stay where they are
  // when the document changes hands.
  auto& walk = this->*memberPointer(WalkMember{});
  walk.clear();
  const rapidjson::Value& root = document;
  if (root.IsArray()) {
    walk.emplace_back(root.Begin(), root.End());
  } else {
    walk.emplace_back(root.MemberBegin(), root.MemberEnd());
  }
  (this->*memberPointer(DocumentMember{})).Swap(document);
  borrowed_ = &document;
}

void JSONInputArchive::readInside(const rapidjson::Value& object) {
  if (!object.IsObject()) throw cereal::Exception("Serialization JSON error - the value read is not an object");
  auto& walk = this->*memberPointer(WalkMember{});
  walk.clear();
  walk.emplace_back(object.MemberBegin(), object.MemberEnd());
}

JSONInputArchive::~JSONInputArchive() {
  if (borrowed_ != nullptr) (this->*memberPointer(DocumentMember{})).Swap(*borrowed_);
}

}  // namespace qor::serialize
