// Forward declarations of the JSON archives that documents are read from
// and written to, for headers that only name them.
#pragma once

namespace cereal {
class JSONOutputArchive;
class JSONInputArchive;
}  // namespace cereal
