// A reading into a registry that nobody hears, while what the registry held
// waits aside: a reading that fails leaves the registry as it was and told
// nothing; a reading that succeeds is kept apart until the caller has
// removed what the registry held (announced as usual), then moves in under
// the same entity ids and is announced once it is all in place: each
// component as constructed, then the updates the reading made, in order.
//
// While it reads, the registry holds only what the reading made, exactly as
// an emptied registry would, so readers see what they would see after the
// old contents were cleared; the entity ids a reading takes are therefore
// free whatever the old contents used.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/registry.h"

namespace qor::editor {

class AsideReading {
 public:
  // Moves the registry's contents aside and holds its signals.
  explicit AsideReading(ecs::Registry& registry);
  AsideReading(const AsideReading&) = delete;
  AsideReading& operator=(const AsideReading&) = delete;
  // Ends the reading when it was not ended; what was read and not moved in
  // goes without being told.
  ~AsideReading();

  // Ends the reading: the old contents come back, what was read takes their
  // place aside and the signals are heard again. Later calls do nothing.
  void end();

  // After end(): what was read is held in the reverse of the order it was
  // read in (its entities and each storage's, ecs::Registry::reverseOrder),
  // the order moveIn then makes it in. Before end() it does nothing.
  void reverseOrder();

  // After end(), with the old contents removed: makes the read entities
  // again under their ids, `first` in that order and then the others in
  // the order the reading left them, moves their components in and tells
  // each storage's construct signal about them, then tells the updates the
  // reading made of components that are still there. False when an entity of
  // `first` is not one the reading made, an id is taken by then, or a
  // storage of the read types is not empty: the entities made for it are
  // destroyed again and nothing else changes.
  bool moveIn(std::span<const ecs::Entity> first);

 private:
  ecs::Registry& registry_;
  // The old contents while reading; what was read after end().
  ecs::Registry aside_;
  std::optional<ecs::SignalHold> hold_;
  // The updates the reading made, silenced by the hold.
  std::vector<ecs::Registry::HeldUpdate> updates_;
  bool reading_ = true;
};

}  // namespace qor::editor
