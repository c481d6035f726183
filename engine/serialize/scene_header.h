// What a scene document says about itself: its version and whether it is
// part of an archive.
#pragma once

#include <cstdint>

#include "engine/serialize/document_version.h"

namespace qor::editor::sceneio {

struct SceneHeader {
  serialize::DocumentVersion version;
  bool partOfArchive = false;

  bool atLeast(int major, int minor, int patch) const {
    return serialize::isAtLeast(version, at(major, minor, patch));
  }
  bool below(int major, int minor, int patch) const { return serialize::isBelow(version, at(major, minor, patch)); }
  // Documents up to 1.2.0 write each element as {"key": id, "value": record}.
  bool oldForm() const { return serialize::isAtMost(version, serialize::DocumentVersion{1, 2, 0, {}}); }

 private:
  static serialize::DocumentVersion at(int major, int minor, int patch) {
    return serialize::DocumentVersion{static_cast<std::int16_t>(major), static_cast<std::int16_t>(minor),
                                      static_cast<std::int16_t>(patch), {}};
  }
};

}  // namespace qor::editor::sceneio
