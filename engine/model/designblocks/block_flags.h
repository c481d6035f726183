// Switches of a block: hidden, locked, disabled, overprint, and the
// interactions it syncs with its siblings.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::designblocks {

struct HiddenTag {};

struct TransformLockedTag {};

struct DisabledTag {};

// Whether the block's fill and stroke overprint in print output.
struct OverprintProps {
  bool fill = false;
  bool stroke = false;
  bool operator==(const OverprintProps&) const = default;
};

// Moving, rotating or resizing the block does the same to its siblings that
// sync the interaction.
struct SyncPositionInteractionWithSiblingsTag {};

struct SyncRotationInteractionWithSiblingsTag {};

struct SyncSizeInteractionWithSiblingsTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::HiddenTag>;
extern template class qor::ecs::Storage<qor::designblocks::TransformLockedTag>;
extern template class qor::ecs::Storage<qor::designblocks::DisabledTag>;
extern template class qor::ecs::Storage<qor::designblocks::OverprintProps>;
extern template class qor::ecs::Storage<qor::designblocks::SyncRotationInteractionWithSiblingsTag>;
extern template class qor::ecs::Storage<qor::designblocks::SyncSizeInteractionWithSiblingsTag>;
