// Placeholders: the mark, the behaviour and the controls they show.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::designblocks {

struct IsPlaceholderTag {};

struct PlaceholderBehavior {
  bool enabled = false;
  bool operator==(const PlaceholderBehavior&) const = default;
};

struct PlaceholderControls {
  bool showOverlay = false;
  bool showButton = false;
  bool operator==(const PlaceholderControls&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::IsPlaceholderTag>;
extern template class qor::ecs::Storage<qor::designblocks::PlaceholderBehavior>;
extern template class qor::ecs::Storage<qor::designblocks::PlaceholderControls>;
