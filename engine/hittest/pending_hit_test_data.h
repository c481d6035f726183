// Hit geometry waits to be built until something reads it. The data systems
// note which blocks their run would rebuild (every framed block after a
// reset, the blocks whose inputs changed after an edit) and build nothing;
// whatever then reads HitTestData first builds what is pending: the hit test
// when it has point or frame requests to answer (clicks, hover, rubber
// bands), the outlines of the selected and hovered blocks, and the input
// area of a text block's handles. A host that never points at its scenes
// (one that loads, edits and exports) never pays for the geometry, and one
// that does pays for it once, at the first question after the change.
//
// Each block is built from the state it has when it is built; the blocks
// are those the data systems' runs named, so a block is rebuilt after the
// same changes as when the systems built it themselves.
//
// A service, so that the geometry of the scene registry is owned by one
// record for the engine's life.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/utils/function_ref.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::hittest {

class PendingHitTestData final : public core::Service<PendingHitTestData> {
 public:
  // A reset scene registry holds nothing built: every block is pending.
  void reset() override { addEveryBlock(); }

  void addEveryBlock() {
    everyBlock_ = true;
    blocks_.clear();
    compacted_ = 0;
  }
  void add(ecs::Entity block) {
    if (!everyBlock_) blocks_.push_back(block);
  }
  // Keeps the record from growing while nothing reads the geometry: once
  // it has doubled since it was last compacted, repeats go, and a record
  // still longer than the registry's `liveEntities` gives way to every
  // block (no more work to build than the record).
  void compact(std::size_t liveEntities);

  bool empty() const { return !everyBlock_ && blocks_.empty(); }
  // Whether the block waits to be built.
  bool holds(ecs::Entity block) const;
  // Takes the block's entries out of the record (while not every block
  // is pending: then it stays, and the next build builds it again from the
  // same state).
  void drop(ecs::Entity block);
  bool everyBlock() const { return everyBlock_; }
  // The pending blocks when not every block is; in no order, repeats kept.
  const std::vector<ecs::Entity>& blocks() const { return blocks_; }
  void clear() {
    everyBlock_ = false;
    blocks_.clear();
    compacted_ = 0;
  }

 private:
  bool everyBlock_ = false;
  std::vector<ecs::Entity> blocks_;
  // The record's length after it was last compacted.
  std::size_t compacted_ = 0;
};

// Builds the pending geometry of the scene registry now, each block once
// through its block type, and empties the record. A build that throws
// leaves the record as it was, so the next reader builds it all again.
void buildPendingHitTestData(core::ServiceRegistry& registry);

// Builds the pending geometry of one block whose geometry reads nothing of
// any other block's (a text: its own frame, laid-out text and selection),
// leaving the rest of the record pending, so that a reader of that block
// alone does not pay for the whole scene's geometry.
void buildPendingHitTestDataOf(core::ServiceRegistry& registry, ecs::Entity block);

// A block that carries hit geometry: framed, neither generated nor a camera.
bool carriesHitTestData(const ecs::Registry& reg, ecs::Entity block);

// Lets `note` add blocks to the engine's record and compacts it; in an
// engine without one (a registry assembled for a test), builds what it
// added at once.
void notePendingHitTestData(core::ServiceRegistry& registry, utils::FunctionRef<void(PendingHitTestData&)> note);

}  // namespace qor::hittest
