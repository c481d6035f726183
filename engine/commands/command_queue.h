// The queue of command batches, a service of the engine.
//
// The engine's update runs one pass of all systems per batch:
//
//   queue.beginUpdate();
//   while (std::optional<CommandBuffer> batch = queue.takeBatch()) {
//     changed |= CommandQueue::commitBatch(*batch, main);
//     ... pre-update hooks, systems, post-update hooks ...
//     // when the pass failed (it threw): CommandQueue::failBatch(*batch, main, error);
//   }
//   changed |= queue.hasWaitingBatches();   // the batch limit was reached
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "engine/commands/command.h"
#include "engine/core/service.h"
#include "engine/entities/entities_service.h"

namespace qor::commands {

class CommandQueue : public core::Service<CommandQueue> {
 public:
  // The most batches one update takes; the rest wait for the next update.
  static constexpr std::size_t kMaxBatchesPerUpdate = 1024;

  // Removes the first batch of `batches` and returns it. Taking from an
  // empty queue is a programming fault and ends the process.
  CommandBuffer popBatch();

  // Appends the batch to `batches`, or with `next` puts it before every
  // other batch so that the very next pass takes it.
  void enqueue(const CommandBuffer& batch, bool next = false);

  // Creates a command entity carrying `command` in the main registry and
  // queues its one-entity batch: at the end, or with `next` before every
  // other batch. Either way it is handled in a later pass.
  template <typename C>
  ecs::Entity submit(C command, entities::MainEntitiesService& main, bool next = false) {
    const ecs::Entity entity = main.registry.create();
    main.registry.emplace<C>(entity, std::move(command));
    enqueue(CommandBuffer{entity}, next);
    return entity;
  }

  // Creates a command entity carrying `command` in the main registry and
  // holds its one-entity batch back until the next update begins.
  template <typename C>
  void defer(C command, entities::MainEntitiesService& main) {
    const ecs::Entity entity = main.registry.create();
    main.registry.emplace<C>(entity, std::move(command));
    nextUpdateBatches.push_back(CommandBuffer{entity});
  }
  // Runs `function` in a pass of its own during the next update.
  void defer(ExecuteFunction function, entities::MainEntitiesService& main) {
    defer<ExecuteFunction>(std::move(function), main);
  }

  // Starts an update: appends the held-back batches to `batches`, adds one
  // empty batch when there is none (every update runs at least one pass)
  // and allows at most `maxBatches` batches to be taken until the next call.
  void beginUpdate(std::size_t maxBatches = kMaxBatchesPerUpdate);
  // The next batch of this update, or none when `batches` is empty or the
  // update has taken its allowed number of batches.
  std::optional<CommandBuffer> takeBatch();
  // True while batches wait in `batches` (after the limit of an update).
  bool hasWaitingBatches() const { return !batches.empty(); }

  // Commits a taken batch: every entity of it that is still alive receives
  // CommittedTag, then EntityDestroyTag; entities that are gone are passed
  // over. Returns true when a committed entity is not a pure render
  // request (carries no RenderToScreenCommand), which counts as a change.
  static bool commitBatch(const CommandBuffer& batch, entities::MainEntitiesService& main);

  // Ends a batch whose pass failed: every callback of it that was not
  // answered yet (a CommandCallback still present, or the callback of an
  // ExecuteCommand whose body never ran) receives `error`, then the batch's
  // entities are destroyed so that no later pass handles them. A callback
  // that throws does not keep the others from being answered.
  static void failBatch(const CommandBuffer& batch, entities::MainEntitiesService& main, const Error& error);

  // The batches that the running or the next update takes, first one first.
  std::vector<CommandBuffer> batches;
  // Batches held back until the next update begins.
  std::vector<CommandBuffer> nextUpdateBatches;

 private:
  std::size_t remainingBatches_ = 0;
};

}  // namespace qor::commands
