// What changed in the scene registry since the last post-layout pass, as far
// as the outline of a graphic block is concerned: the registry's signals of
// a block's frame, shape reference, type and parent, of the shape blocks'
// props and connections, and the loss of an outline cache record the
// touched entities, each once. The post-layout pass takes the record and
// calls the post-layout of a graphic block only when the record names the
// block or one of the shape blocks that serve it.
//
// It also keeps what a pass over an unchanged block tree needs, so that
// such a pass costs only the blocks it post-lays out:
//   - `walkChanged`: set by the signals of everything that decides which
//     blocks a whole walk reaches, in which order, and which of them it
//     post-lays out in every pass (lists of children, type keys, new
//     frames, graphic props, content fill modes, fills, kinds, croppable
//     marks, text props and edit marks, the root scene tag). A whole walk clears it before
//     it starts, so a change made during the walk leads to another whole
//     walk.
//   - each block the last whole walk reached, by entity index: its place
//     in the walk, its type object and whether it is post-laid out in every
//     pass; `everyPass` lists those in walk order.
//
// A service, so that the service registry disconnects
// it (reset) before the scene registry goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/entity_change_set.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class IDesignBlock;
class DesignBlocksRegistry;

class PostLayoutChangeTracker final : public core::Service<PostLayoutChangeTracker> {
 public:
  PostLayoutChangeTracker() = default;
  PostLayoutChangeTracker(const PostLayoutChangeTracker&) = delete;
  PostLayoutChangeTracker& operator=(const PostLayoutChangeTracker&) = delete;
  ~PostLayoutChangeTracker() override;
  // Disconnects before the registry goes.
  void reset() override { disconnect(); }

  // Listens to the registry's signals, among them the outline props of the
  // block types of `types` (IDesignBlock::outlineProps); until then, and
  // after disconnect(), `everything` stays true. Connecting to another
  // registry disconnects from the first.
  void connect(ecs::Registry& registry, DesignBlocksRegistry& types);
  void disconnect();
  bool connectedTo(const ecs::Registry& registry) const { return registry_ == &registry; }

  // Hands the recorded entities over (into `out`, which is cleared first)
  // and starts a new record.
  void take(std::vector<ecs::Entity>& out);
  void note(ecs::Entity entity) { changes_.note(entity, 0); }
  // Takes the entity out of the record: its post-layout, done just now,
  // answered what was recorded of it.
  void forget(ecs::Entity entity) { changes_.forget(entity); }

  // True when the next pass must call the post-layout of every block (first
  // pass, a pass left by an exception, no registry).
  bool everything = true;

  void record(ecs::Registry& /*registry*/, ecs::Entity entity) { note(entity); }
  void recordWalkChange(ecs::Registry& /*registry*/, ecs::Entity entity) { noteWalkChange(entity); }
  void recordBoth(ecs::Registry& /*registry*/, ecs::Entity entity) {
    note(entity);
    noteWalkChange(entity);
  }
  // A change of the walk that the entity's signal made: kept while such
  // changes are few (`walkChanges`), else one of the whole walk.
  void noteWalkChange(ecs::Entity entity) {
    if (walkChanged) return;
    if (walkChanges.size() < kMostWalkChanges) {
      walkChanges.push_back(entity);
    } else {
      walkChanged = true;
    }
  }

  // Set when the next pass walks the whole tree.
  bool walkChanged = true;
  // The entities whose signals changed the walk since the last pass, each
  // once or more, while `walkChanged` is not set. The pass walks only the
  // pages they hang below, or hung below in the last walk, when every one
  // of them (or, for a fill or shape block out of the tree, each block it
  // serves) is confined to such pages (changed_pages.h).
  static constexpr std::size_t kMostWalkChanges = 64;
  std::vector<ecs::Entity> walkChanges;
  // The culling generation (page_culling.h) the last whole walk saw.
  std::uint64_t walkCulling = 0;
  std::vector<ecs::Entity> everyPass;

  struct WalkedBlock {
    ecs::Entity block = ecs::nullEntity;
    std::uint32_t walk = 0;
    std::uint32_t place = 0;
    const IDesignBlock* type = nullptr;
    bool everyPass = false;
    // The child of the root scene it hung below in the walk (the root: itself).
    ecs::Entity page = ecs::nullEntity;
  };
  // Forgets the last whole walk.
  void startWalk();
  // The next place of the walk goes to `block`, which hangs below `page`. A
  // walk over some pages gives their blocks places after all others.
  void keepWalked(ecs::Entity block, const IDesignBlock& type, bool postLaidOutEveryPass, ecs::Entity page);
  // What the last whole walk kept of `block`, or null when it did not reach it.
  const WalkedBlock* walked(ecs::Entity block) const {
    const std::uint32_t index = ecs::entityIndex(block);
    if (index >= walked_.size()) return nullptr;
    const WalkedBlock& kept = walked_[index];
    return kept.block == block && kept.walk == walk_ ? &kept : nullptr;
  }

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  ecs::EntityChangeSet changes_;
  std::vector<ecs::EntityChange> taken_;
  std::vector<WalkedBlock> walked_;
  // Numbers the whole walks, so that starting one forgets the last in one step.
  std::uint32_t walk_ = 0;
  std::uint32_t places_ = 0;
};

}  // namespace qor::designblocks
