// Records of the scene serialisation named by the main module. Owed by the
// serialisation area: until it is built this is the plain record.
#pragma once

namespace qor::serialize {

// One top-level element of a loaded blocks document.
struct DeserializedElement {
  unsigned int id = 0;            // the block created in the scene
  unsigned int sourceId = 0;      // its id in the loaded document
  unsigned int sourceParent = 0;  // its parent's id in the loaded document
  bool operator==(const DeserializedElement&) const = default;
};

}  // namespace qor::serialize
