// The type keys the design blocks of the scene registry may hold, kept by
// listening to the registry: every key a block took since the keys were
// last counted (a key stays after its last block goes, until the next
// count), and the blocks that may be design blocks without a type key. A
// writer of documents asks it whether every block it would write has a
// registered type without visiting the blocks: where every key seen is
// registered and no design block lacks a key, none can fail.
//
// A service, so that the service registry disconnects it (reset) before the
// scene registry goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"
#include "engine/utils/function_ref.h"

namespace qor::ecs {
class Registry;
}

namespace qor::serialize {

class BlockTypeKeysSeen final : public core::Service<BlockTypeKeysSeen> {
 public:
  BlockTypeKeysSeen() = default;
  BlockTypeKeysSeen(const BlockTypeKeysSeen&) = delete;
  BlockTypeKeysSeen& operator=(const BlockTypeKeysSeen&) = delete;
  ~BlockTypeKeysSeen() override;
  void reset() override { disconnect(); }

  // Listens to the registry's signals and counts its keys; connecting to the
  // registry listened to does nothing, to another disconnects from the first.
  void connect(ecs::Registry& registry);
  void disconnect();

  // True when `registered` holds every key seen and every design block of
  // the registry has a key: then every design block has a registered type.
  // False when that is not known (not connected, too many keys or untyped
  // candidates to keep, a key `registered` does not hold, a design block
  // without a key).
  bool allRegistered(utils::FunctionRef<bool(const std::string&)> registered);

  // Counts the keys afresh from the blocks there are (those of blocks gone
  // are dropped).
  void recount();

  // The most keys and untyped candidates kept; beyond them the keys are
  // counted afresh when next asked.
  static constexpr std::size_t kMostKeys = 256;
  static constexpr std::size_t kMostCandidates = 4096;

 private:
  void typed(ecs::Registry& registry, ecs::Entity entity);
  void mayBeUntyped(ecs::Registry& registry, ecs::Entity entity);

  ecs::Registry* registry_ = nullptr;
  std::unordered_set<std::string> keys_;
  // Entities that were design blocks without a key, or lost their key,
  // since the last count.
  std::vector<ecs::Entity> candidates_;
  // Set when a limit was passed: the next question counts afresh.
  bool overflowed_ = false;
  std::vector<ecs::ScopedConnection> connections_;
};

}  // namespace qor::serialize
