/*
 * Moves batches of command entities through an update: beginUpdate merges the held-back batches
 * into the queue and sets the allowance that takeBatch counts down, commitBatch tags a taken batch
 * for the systems, and failBatch answers and destroys it when the pass failed. beginUpdate has to
 * come first, since the allowance starts at zero and takeBatch then yields nothing. The two static
 * methods touch no queue state, only the batch and registry they are given.
 */
#include "engine/commands/command_queue.h"

#include <utility>

#include "engine/commands/render_to_screen_command.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/utils/abort.h"

namespace qor::commands {

CommandBuffer CommandQueue::popBatch() {
  if (batches.empty()) utils::abortWithMessage("CommandQueue: popBatch on an empty queue");
  CommandBuffer batch = std::move(batches.front());
  batches.erase(batches.begin());
  return batch;
}

void CommandQueue::enqueue(const CommandBuffer& batch, bool next) {
  if (next) {
    batches.insert(batches.begin(), batch);
  } else {
    batches.push_back(batch);
  }
}

void CommandQueue::beginUpdate(std::size_t maxBatches) {
  for (CommandBuffer& batch : nextUpdateBatches) batches.push_back(std::move(batch));
  nextUpdateBatches.clear();
  if (batches.empty()) batches.emplace_back();
  remainingBatches_ = maxBatches;
}

std::optional<CommandBuffer> CommandQueue::takeBatch() {
  // With an allowance of 2 and three batches waiting, the third call returns none and the last
  // batch stays queued.
  if (remainingBatches_ == 0 || batches.empty()) return std::nullopt;
  --remainingBatches_;
  return popBatch();
}

bool CommandQueue::commitBatch(const CommandBuffer& batch, entities::MainEntitiesService& main) {
  ecs::Registry& registry = main.registry;
  bool changed = false;
  for (const ecs::Entity entity : batch) {
    // A command entity can be gone before its batch is taken (destroyed by
    // whoever created it, or by a reset of the registry).
    if (!registry.valid(entity)) continue;
    registry.getOrEmplace<CommittedTag>(entity);
    if (!registry.valid(entity)) continue;
    registry.getOrEmplace<entities::EntityDestroyTag>(entity);
    if (!registry.allOf<RenderToScreenCommand>(entity)) changed = true;
  }
  return changed;
}

namespace {

// Takes a function rather than a finished result so that building the result is covered by the try
// as well.
template <typename Fn>
void answerGuarded(const CallbackFn& callback, const Fn& outcome) {
  if (!callback) return;
  try {
    callback(outcome());
  } catch (...) {
    // The pass has already failed; the remaining commands are still owed
    // their answer.
  }
}

}  // namespace

void CommandQueue::failBatch(const CommandBuffer& batch, entities::MainEntitiesService& main, const Error& error) {
  ecs::Registry& registry = main.registry;
  const auto outcome = [&error] { return Result<ecs::MetaAny>(error); };
  for (const ecs::Entity entity : batch) {
    if (!registry.valid(entity)) continue;
    if (CommandCallback* pending = registry.tryGet<CommandCallback>(entity)) {
      const CallbackFn callback = std::move(pending->callback);
      // Removed before the call, so that code run by the callback cannot find it on the entity and
      // answer it again.
      registry.remove<CommandCallback>(entity);
      answerGuarded(callback, outcome);
    }
    if (!registry.valid(entity)) continue;
    // A named command whose body never ran has not handed its callback on.
    if (registry.allOf<CommittedTag>(entity)) {
      // A CommittedTag that is still there shows that the body never ran, because the command
      // system removes it before calling the handler.
      if (const ExecuteCommand* command = registry.tryGet<ExecuteCommand>(entity)) {
        const CallbackFn callback = command->callback;
        registry.remove<CommittedTag>(entity);
        answerGuarded(callback, outcome);
      }
    }
  }
  for (const ecs::Entity entity : batch) main.destroyEntity(entity);
}

}  // namespace qor::commands
