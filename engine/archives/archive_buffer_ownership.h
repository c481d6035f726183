// The buffers that archive loads made for their entries belong to the scene
// they were loaded into. When a scene load or a new scene replaces that
// scene, the undo history goes with it, so nothing but the new scene can
// name them any more: those it does not name (by its blocks, the document
// typefaces or the font settings) are destroyed, with what was loaded from
// their bytes. Buffers the host made are never adopted and stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/core_fwd.h"

namespace qor::scene::archival {

class ArchiveBufferOwnership {
 public:
  // The buffers of a load that succeeded.
  void adopt(const std::vector<std::uint32_t>& ids);
  // Destroys the adopted buffers that the current scene does not name;
  // those it names stay adopted.
  void releaseUnnamed(core::ServiceRegistry& services);
  std::size_t size() const { return ids_.size(); }

 private:
  std::set<std::uint32_t> ids_;
};

}  // namespace qor::scene::archival
