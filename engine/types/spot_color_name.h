// Spot colour names read from documents (the names of the document's spot
// colours, of its cut-out lines' colours and of every spot colour value),
// kept as the host reads them: valid UTF-8, the ill-formed pieces of a name
// replaced by U+FFFD (utils::repairedUtf8), so that the name the engine lists
// is the name it answers to. A name holding U+0000 (written "\u0000"), which
// a name cannot carry to the host or into a PDF, refuses the document.
#pragma once

#include <string>

#include "engine/types/json_member_seek.h"

namespace cereal {
class JSONInputArchive;
}  // namespace cereal

namespace qor::types {

// The spot colour name of member `name`; a member that is no string fails
// as the archive's own read does, a name holding U+0000 with a JsonFormError
// naming the member and the name.
std::string readSpotColorName(cereal::JSONInputArchive& archive, jsonfields::MemberName name);

}  // namespace qor::types
