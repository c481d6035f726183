// What changed in the scene registry since the last layout pass, as far as
// layout is concerned: the registry's construct, update and destroy signals
// of the layout inputs record the touched blocks, each once, with the kinds
// of change seen. The layout pass takes the record and lays out again only
// what it names.
//
// Changes made while the tracker is paused (by the layout pass itself) are
// not recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_change_set.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::layout {

class LayoutChangeTracker {
 public:
  // The kinds of change.
  enum : std::uint8_t {
    // Position, Size, Margin, FlexDirection or rotation: the node's style.
    kStyle = 1,
    // The block's own list of children.
    kChildren = 2,
    // Its parent: the list it belongs to, and whether it is a root.
    kParent = 4,
    // A marker that decides whether the block gets a node, whether it is
    // transparent to its children, or whether it measures its content.
    kKind = 8,
    // The block asked to be laid out (NeedsLayoutTag).
    kNeedsLayout = 16,
    // Something other than the layout pass wrote the block's frame.
    kFrame = 32,
  };
  using Change = ecs::EntityChange;

  LayoutChangeTracker() = default;
  LayoutChangeTracker(const LayoutChangeTracker&) = delete;
  LayoutChangeTracker& operator=(const LayoutChangeTracker&) = delete;
  ~LayoutChangeTracker();

  // Listens to the registry's signals; until then, and after disconnect(),
  // `everything` stays true. Connecting to another registry disconnects
  // from the first.
  void connect(ecs::Registry& registry);
  void disconnect();
  // Listens to the resources that finish loading: a font, for one, changes
  // what text measures.
  void connectResources(ecs::Signal<void(const std::string&)>& finished);
  bool resourcesConnected() const { return static_cast<bool>(resources_); }
  bool connectedTo(const ecs::Registry& registry) const { return registry_ == &registry; }

  // Hands the recorded changes over (into `out`, which is cleared first)
  // and starts a new record.
  void take(std::vector<Change>& out) { changes_.take(out); }
  // Whether the next pass is to lay out the block's place in the tree anew:
  // its parent, its children or its kind changed since the last pass (or
  // the pass lays out everything).
  bool replaces(ecs::Entity block) const {
    return everything || (changes_.flagsOf(block) & (kChildren | kParent | kKind)) != 0;
  }

  // True when the next pass must lay out every tree from scratch (first
  // pass, a pass left by an exception, no registry).
  bool everything = true;
  // True when content that blocks measure may have changed without a
  // signal of their own (a resource finished loading).
  bool measuredContent = false;
  // While true, signals are not recorded.
  bool paused = false;

  void resourceFinished(const std::string& /*uri*/) { measuredContent = true; }

  template <std::uint8_t Flags>
  void record(ecs::Registry& /*registry*/, ecs::Entity block) {
    if (!paused) note(block, Flags);
  }

 private:
  void note(ecs::Entity block, std::uint8_t flags) { changes_.note(block, flags); }

  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  ecs::ScopedConnection resources_;
  ecs::EntityChangeSet changes_;
};

}  // namespace qor::layout
