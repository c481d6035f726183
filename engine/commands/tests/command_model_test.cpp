/*
 * Runs the command model through CommandHarness and checks who is answered, with what, in which
 * order and after how many passes. Each call gets a tagged callback from a Recorder, and the test
 * reads its log once updates have run. Pass counts follow from the batches: a named command takes
 * one pass for its body, and a component-based one takes another for the entity its body queued.
 * The harness and the fixture's recorder are new for each test, while the reflected test types are
 * registered once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/commands/command_system.h"
#include "engine/commands/component_based_command.h"
#include "engine/commands/execute.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/commands/tests/command_harness.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"

namespace qor::commands {
namespace {

using reflection::MetaType;
using testing::CommandHarness;

// A command component answered with twice its value (an error for a
// negative value).
struct DoubleCommand {
  int value = 0;
};
// A command component no system answers.
struct IgnoredCommand {
  int value = 0;
};
// A command component whose system throws.
struct ThrowingCommand {
  int value = 0;
};
// An argument type that takes a value of any type.
struct AnyValueArgument : IDependentTypeArgument {};

// Stores its answer through succeed or fail and never calls the callback itself; the harness runs
// the callback system after this one, in the same pass.
class DoubleCommandSystem : public ICommandSystem<DoubleCommand> {
 public:
  using ICommandSystem<DoubleCommand>::ICommandSystem;
  using ICommandSystem<DoubleCommand>::update;
  std::optional<CommandBuffer> update(const ecs::Entity entity, const DoubleCommand& command,
                                      core::ServiceRegistry& services) const override {
    auto& main = services.get<entities::MainEntitiesService>();
    if (command.value < 0) return fail(main, entity, ErrorId::SCENE_NOT_VALID);
    return succeed(main, entity, ecs::MetaAny(command.value * 2));
  }
};

// Throws before a result is stored, so the command can be answered only by the failed pass.
class ThrowingCommandSystem : public ICommandSystem<ThrowingCommand> {
 public:
  using ICommandSystem<ThrowingCommand>::ICommandSystem;
  using ICommandSystem<ThrowingCommand>::update;
  std::optional<CommandBuffer> update(const ecs::Entity, const ThrowingCommand&,
                                      core::ServiceRegistry&) const override {
    throw std::runtime_error("handler failed");
  }
};

void registerTestTypes() {
  // The initialiser of a static local runs on the first call only, so the types are registered
  // once although SetUp comes here for each test.
  static const bool registered = [] {
    reflection::MetaComponent<DoubleCommand>("test/commands/DoubleCommand")
        .member<&DoubleCommand::value>("value");
    reflection::MetaComponent<IgnoredCommand>("test/commands/IgnoredCommand")
        .member<&IgnoredCommand::value>("value");
    reflection::MetaComponent<ThrowingCommand>("test/commands/ThrowingCommand")
        .member<&ThrowingCommand::value>("value");
    // The registered base is what makes execute accept any value for this type. C++ inheritance
    // alone would not show up in the handle's list of bases.
    reflection::MetaRecord<AnyValueArgument>("test/commands/AnyValueArgument").base<IDependentTypeArgument>();
    return true;
  }();
  (void)registered;
}

// What a callback received, in arrival order.
struct Recorder {
  // Both vectors grow by one in each callback, so log[i] names the call that received results[i].
  std::vector<std::string> log;
  std::vector<Result<ecs::MetaAny>> results;

  CallbackFn callback(std::string tag) {
    // Captures `this`, so the recorder must stay in place and alive until its callbacks have run
    // or been dropped.
    return [this, tag](const Result<ecs::MetaAny>& result) {
      log.push_back(tag);
      results.push_back(result);
    };
  }
};

// Looks at the first entry of the error only. A missing name makes at() throw, which fails the
// test instead of comparing against a default.
const ErrorArg& param(const Error& error, const std::string& name) {
  return error.entries().front().info.params.at(name);
}

class CommandModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestTypes();
    // Added behind the two systems the harness creates itself, so those keep indices 0 and 1,
    // which the test of the system names uses.
    harness.commandSystems.push_back(std::make_unique<DoubleCommandSystem>(harness.main()));
    // "test/answer": answers at once with its argument (declared as any).
    harness.registry().add(
        "test/answer",
        std::make_unique<Command>(std::vector<MetaType>{MetaType::fromType<AnyValueArgument>()},
                                  MetaType::fromType<ecs::MetaAny>(),
                                  [](core::ServiceRegistry&, const Arguments& arguments, CallbackFn callback) {
                                    // Hands on the argument as it came, so an empty value is
                                    // answered with an empty value.
                                    callback(arguments.front());
                                  }));
    harness.registry().add("test/double", createComponentBasedCommand(MetaType::fromType<DoubleCommand>(),
                                                                      MetaType::fromType<int>()));
  }

  CommandHarness harness;
  Recorder recorder;
};

TEST_F(CommandModelTest, ExecuteRejectsBadCallsWithoutQueueingOrCalling) {
  // The bodies of this command and the next do nothing, because no call in this test may get as
  // far as running them.
  harness.registry().add("test/none", std::make_unique<Command>(std::vector<MetaType>{}, MetaType::fromType<void>(),
                                                                 [](auto&, const auto&, CallbackFn) {}));
  harness.registry().add(
      "test/typed", std::make_unique<Command>(
                        std::vector<MetaType>{MetaType::fromType<int>(), MetaType::fromType<float>()},
                        MetaType::fromType<void>(), [](auto&, const auto&, CallbackFn) {}));

  struct Case {
    std::string name;
    Arguments arguments;
    ErrorId expected;
    // Holds just the parameters a case wants compared; others in the error are ignored.
    std::vector<std::pair<std::string, ErrorArg>> params;
  };
  const std::vector<Case> cases = {
      {"test/unknown", {}, ErrorId::EDITOR_COMMAND_NOT_REGISTERED, {{"command", std::string("test/unknown")}}},
      {"test/none",
       {ecs::MetaAny(1)},
       ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT,
       {{"received", std::int64_t{1}}, {"expected", std::int64_t{0}}}},
      // Both arguments mismatch: only the first is reported.
      {"test/typed",
       {ecs::MetaAny(1.0f), ecs::MetaAny(2)},
       ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH,
       {{"index", std::int64_t{0}}, {"expectedType", std::string("int")}, {"actualType", std::string("float")}}},
      // No conversion from int to float.
      {"test/typed",
       {ecs::MetaAny(1), ecs::MetaAny(2)},
       ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH,
       {{"index", std::int64_t{1}}, {"expectedType", std::string("float")}, {"actualType", std::string("int")}}},
      {"test/typed",
       {ecs::MetaAny(), ecs::MetaAny(2.0f)},
       ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH,
       {{"index", std::int64_t{0}}, {"actualType", std::string("<not-reflected>")}}},
      {"test/double",
       {ecs::MetaAny(IgnoredCommand{3})},
       ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH,
       {{"index", std::int64_t{0}}, {"command", std::string("test/double")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case. A refused call must not create an entity, so the count has to be
    // the same afterwards.
    const std::size_t aliveBefore = harness.main().registry.alive();
    Result<void> result = execute(harness.services, c.name, c.arguments, recorder.callback(c.name));
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().contains(c.expected));
    for (const auto& [name, value] : c.params) EXPECT_EQ(param(result.error(), name), value) << name;
    EXPECT_EQ(harness.main().registry.alive(), aliveBefore);
    EXPECT_TRUE(harness.queue().batches.empty());
  }
  // Runs an update after all refusals, to show that no callback was kept for later.
  harness.update();
  EXPECT_TRUE(recorder.log.empty());
}

TEST_F(CommandModelTest, DependentArgumentAcceptsAnyTypeAndUntypedReturnPassesAnything) {
  ASSERT_TRUE(execute(harness.services, "test/answer", {ecs::MetaAny(7)}, recorder.callback("int")).hasValue());
  ASSERT_TRUE(execute(harness.services, "test/answer", {ecs::MetaAny()}, recorder.callback("empty")).hasValue());
  // Nothing runs before the next update.
  EXPECT_TRUE(recorder.log.empty());
  // Two calls make two batches and so two passes, answered in the order of the calls.
  EXPECT_EQ(harness.update(), 2u);
  ASSERT_EQ(recorder.log, (std::vector<std::string>{"int", "empty"}));
  ASSERT_TRUE(recorder.results[0].hasValue());
  EXPECT_EQ(recorder.results[0].value().cast<int>(), 7);
  ASSERT_TRUE(recorder.results[1].hasValue());
  // The result is a success whose value is empty: hasValue() is true for the Result, while the
  // MetaAny inside converts to false.
  EXPECT_FALSE(recorder.results[1].value());
}

TEST_F(CommandModelTest, ReturnValuesAreCheckedAgainstTheDeclaredType) {
  // The body captures the answer by copy, because it runs long after this helper has returned.
  const auto addReturning = [this](const std::string& name, MetaType returnType, Result<ecs::MetaAny> answer) {
    harness.registry().add(name, std::make_unique<Command>(
                                     std::vector<MetaType>{}, returnType,
                                     [answer](core::ServiceRegistry&, const Arguments&, CallbackFn callback) {
                                       callback(answer);
                                     }));
  };
  // A declared void is untyped, so the int reaches the caller. The next two declare int and answer
  // with something else, which the wrapper replaces by a mismatch error.
  addReturning("test/voidGetsInt", MetaType::fromType<void>(), ecs::MetaAny(1));
  addReturning("test/intGetsFloat", MetaType::fromType<int>(), ecs::MetaAny(1.5f));
  addReturning("test/intGetsNothing", MetaType::fromType<int>(), ecs::MetaAny());
  addReturning("test/intGetsError", MetaType::fromType<int>(), makeError(ErrorId::SCENE_NOT_VALID));
  harness.registry().add("test/ignored", createComponentBasedCommand(MetaType::fromType<IgnoredCommand>(),
                                                                     MetaType::fromType<int>()));

  for (const char* name : {"test/voidGetsInt", "test/intGetsFloat", "test/intGetsNothing", "test/intGetsError"}) {
    ASSERT_TRUE(execute(harness.services, name, {}, recorder.callback(name)).hasValue());
  }
  // Registered while four calls already wait in the queue; adding a command does not disturb them.
  harness.registry().add("test/ignoredVoid", createComponentBasedCommand(MetaType::fromType<IgnoredCommand>(),
                                                                         MetaType::fromType<void>()));
  ASSERT_TRUE(execute(harness.services, "test/ignored", {ecs::MetaAny(IgnoredCommand{1})},
                      recorder.callback("test/ignored"))
                  .hasValue());
  ASSERT_TRUE(execute(harness.services, "test/ignoredVoid", {ecs::MetaAny(IgnoredCommand{1})},
                      recorder.callback("test/ignoredVoid"))
                  .hasValue());
  harness.update();
  // The first four calls answer from their bodies in passes 1 to 4. Passes 5 and 6 only queue
  // component entities, which are answered in passes 7 and 8, so the results still follow the
  // order of the calls.
  ASSERT_EQ(recorder.results.size(), 6u);

  ASSERT_TRUE(recorder.results[0].hasValue());
  EXPECT_EQ(recorder.results[0].value().cast<int>(), 1);

  const Error& wrongType = recorder.results[1].error();
  EXPECT_TRUE(wrongType.contains(ErrorId::EDITOR_COMMAND_RETURN_TYPE_MISMATCH));
  EXPECT_EQ(param(wrongType, "actualType"), ErrorArg(std::string("float")));
  EXPECT_EQ(param(wrongType, "expectedType"), ErrorArg(std::string("int")));

  // An empty value has no type to name, so the placeholder text appears.
  EXPECT_EQ(param(recorder.results[2].error(), "actualType"), ErrorArg(std::string("<not-reflected>")));
  // A command's own failure reaches the caller unchanged.
  EXPECT_TRUE(recorder.results[3].error().contains(ErrorId::SCENE_NOT_VALID));
  // No system took the component: whatever the declared result, the
  // command is not done.
  EXPECT_TRUE(recorder.results[4].error().contains(ErrorId::EDITOR_COMMAND_UNIMPLEMENTED));
  // void accepts any value, yet the missing system is still reported, because errors pass the
  // wrapper whatever the declared type.
  ASSERT_FALSE(recorder.results[5].hasValue());
  EXPECT_TRUE(recorder.results[5].error().contains(ErrorId::EDITOR_COMMAND_UNIMPLEMENTED));
}

TEST_F(CommandModelTest, CallbacksFollowTheQueueProtocolWithinOneUpdate) {
  // "test/nested" answers at once and runs "test/answer" from its body.
  harness.registry().add(
      "test/nested",
      std::make_unique<Command>(std::vector<MetaType>{}, MetaType::fromType<void>(),
                                [this](core::ServiceRegistry& services, const Arguments&, CallbackFn callback) {
                                  // Answers before it makes the inner call, so "nested" is logged
                                  // before "inner" has even been queued.
                                  callback(ecs::MetaAny());
                                  // An ASSERT macro returns from the enclosing function without a
                                  // value, which works here because the lambda returns void.
                                  ASSERT_TRUE(execute(services, "test/answer", {ecs::MetaAny(std::string("inner"))},
                                                      recorder.callback("inner"))
                                                  .hasValue());
                                }));
  ASSERT_TRUE(execute(harness.services, "test/double", {ecs::MetaAny(DoubleCommand{1})}, recorder.callback("x1"))
                  .hasValue());
  ASSERT_TRUE(execute(harness.services, "test/nested", {}, recorder.callback("nested")).hasValue());
  ASSERT_TRUE(execute(harness.services, "test/double", {ecs::MetaAny(DoubleCommand{-1})}, recorder.callback("x2"))
                  .hasValue());
  ASSERT_TRUE(execute(harness.services, "test/double", {ecs::MetaAny(DoubleCommand{2})}, recorder.callback("x3"))
                  .hasValue());

  // Passes: x1, nested, x2, x3 (their ExecuteCommand entities), then the
  // component entities of x1, the inner command, x2 and x3, in queue order.
  EXPECT_EQ(harness.update(), 8u);
  // "nested" answers in pass 2 from its own body. x1 needs its component entity, which comes up in
  // pass 5, followed by the inner command in pass 6, x2 in pass 7 and x3 in pass 8.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"nested", "x1", "inner", "x2", "x3"}));
  // The values 1 and 2 are doubled to 2 and 4, while -1 takes the failing branch and its error
  // arrives in its turn.
  EXPECT_EQ(recorder.results[1].value().cast<int>(), 2);
  EXPECT_TRUE(recorder.results[3].error().contains(ErrorId::SCENE_NOT_VALID));
  EXPECT_EQ(recorder.results[4].value().cast<int>(), 4);
  // Every command entity is gone once the update is over.
  EXPECT_EQ(harness.main().registry.alive(), 0u);
  EXPECT_TRUE(harness.queue().batches.empty());
}

// Answers its command by putting a batch in front of the queue.
struct FollowUpCommand {
  // Tells separate chains apart in the log of visits.
  int id = 0;
  // The number of follow-ups still to come. Zero ends the chain, and a negative number asks for an
  // empty batch.
  int hops = 0;
};
class FollowUpSystem : public ICommandSystem<FollowUpCommand> {
 public:
  // The vector belongs to the test and must outlive the system. Holding it by reference also lets
  // the const update append to it.
  FollowUpSystem(entities::MainEntitiesService& main, std::vector<int>& seen)
      : ICommandSystem<FollowUpCommand>(main), seen_(seen) {}
  using ICommandSystem<FollowUpCommand>::update;
  std::optional<CommandBuffer> update(const ecs::Entity, const FollowUpCommand& command,
                                      core::ServiceRegistry& services) const override {
    // Packs both fields into one number: id 1 with 2 hops gives 12, and id 3 with -1 hops gives
    // 29.
    seen_.push_back(command.id * 10 + command.hops);
    // An empty batch is not the same as no batch: this one is returned to be run, while
    // std::nullopt below asks for nothing further.
    if (command.hops < 0) return CommandBuffer{};
    if (command.hops == 0) return std::nullopt;
    auto& main = services.get<entities::MainEntitiesService>();
    const ecs::Entity next = main.registry.create();
    // Counts down by one for each entity, so a chain that starts at 2 visits 2, 1 and 0 and then
    // stops.
    main.registry.emplace<FollowUpCommand>(next, FollowUpCommand{command.id, command.hops - 1});
    return CommandBuffer{next};
  }

 private:
  std::vector<int>& seen_;
};

TEST_F(CommandModelTest, ReturnedBatchRunsNextAndDeferredWorkWaitsForTheNextUpdate) {
  std::vector<int> seen;
  harness.commandSystems.push_back(std::make_unique<FollowUpSystem>(harness.main(), seen));
  auto& main = harness.main();
  // A chain with two follow-ups is queued ahead of a command with none, to see whether the
  // follow-ups overtake the second batch.
  const ecs::Entity first = main.registry.create();
  main.registry.emplace<FollowUpCommand>(first, FollowUpCommand{1, 2});
  const ecs::Entity other = main.registry.create();
  main.registry.emplace<FollowUpCommand>(other, FollowUpCommand{9, 0});
  harness.queue().enqueue({first});
  harness.queue().enqueue({other});

  std::vector<std::string> order;
  // A named std::function lets the lambda refer to itself. The deferred copies still reach `poll`
  // and `order` by reference, so both must outlive the updates below.
  std::function<void()> poll = [&] {
    order.push_back("poll");
    harness.queue().defer(ExecuteFunction{poll}, harness.main());
  };
  harness.queue().defer(ExecuteFunction{poll}, main);
  harness.queue().defer(ExecuteFunction{[&] { order.push_back("second"); }}, main);

  // The first command and its two follow-ups run before the batch queued
  // second, then the two deferred functions, each in a pass of its own.
  EXPECT_EQ(harness.update(), 6u);
  // Id 1 leaves 12, 11 and 10 before id 9 leaves 90, so a returned batch goes to the front of the
  // queue and not to its end.
  EXPECT_EQ(seen, (std::vector<int>{12, 11, 10, 90}));
  // The function deferred by "poll" during this update is not run in it; otherwise "poll" would
  // appear again and keep the update going up to its limit.
  EXPECT_EQ(order, (std::vector<std::string>{"poll", "second"}));
  // The self-deferring function runs exactly once per update.
  harness.update();
  // Each of these two updates adds one "poll"; "second" did not defer itself again and stays at
  // one entry.
  harness.update();
  EXPECT_EQ(order, (std::vector<std::string>{"poll", "second", "poll", "poll"}));
}

TEST_F(CommandModelTest, AnEmptyReturnedBatchCostsOneMorePass) {
  std::vector<int> seen;
  harness.commandSystems.push_back(std::make_unique<FollowUpSystem>(harness.main(), seen));
  const ecs::Entity entity = harness.main().registry.create();
  harness.main().registry.emplace<FollowUpCommand>(entity, FollowUpCommand{3, -1});
  harness.queue().enqueue({entity});
  // One pass runs the command and the other commits the empty batch it returned. With std::nullopt
  // there would have been a single pass.
  EXPECT_EQ(harness.update(), 2u);
  EXPECT_EQ(seen, std::vector<int>{29});
}

TEST_F(CommandModelTest, AnUpdateTakesAtMostItsLimitOfBatchesAndTheRestWait) {
  // Five calls give five batches, more than two updates of two passes can take.
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(execute(harness.services, "test/answer", {ecs::MetaAny(i)}, recorder.callback(std::to_string(i)))
                    .hasValue());
  }
  EXPECT_EQ(harness.update(2), 2u);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"1", "2"}));
  // Reaching the limit drops nothing: batches 3, 4 and 5 stay queued.
  EXPECT_TRUE(harness.queue().hasWaitingBatches());
  // A function deferred meanwhile runs after the batches still waiting.
  harness.queue().defer(ExecuteFunction{[&] { recorder.log.push_back("deferred"); }}, harness.main());
  // This update takes 3 and 4, and the next takes 5 and the deferred function, which uses up the
  // limit of two exactly.
  EXPECT_EQ(harness.update(2), 2u);
  EXPECT_EQ(harness.update(2), 2u);
  EXPECT_FALSE(harness.queue().hasWaitingBatches());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"1", "2", "3", "4", "5", "deferred"}));
  // With nothing queued an update still runs one (empty) pass.
  EXPECT_EQ(harness.update(2), 1u);
}

TEST_F(CommandModelTest, CommitPassesOverDeadEntitiesAndReportsChange) {
  auto& registry = harness.main().registry;
  // Destroyed before the commit, so the batch below names an entity that no longer exists.
  const ecs::Entity gone = registry.create();
  registry.destroy(gone);
  const ecs::Entity render = registry.create();
  registry.emplace<RenderToScreenCommand>(render);
  const ecs::Entity other = registry.create();
  registry.emplace<IgnoredCommand>(other);

  // Neither entity counts as a change: one is dead and the other carries only the render request.
  EXPECT_FALSE(CommandQueue::commitBatch({gone, render}, harness.main()));
  EXPECT_FALSE(registry.valid(gone));
  // Being no change of the frame does not exempt the entity: it is still tagged as committed and
  // marked for destruction.
  EXPECT_TRUE((registry.allOf<CommittedTag, entities::EntityDestroyTag>(render)));
  EXPECT_TRUE(CommandQueue::commitBatch({other}, harness.main()));
  // An empty batch commits without a change.
  EXPECT_FALSE(CommandQueue::commitBatch({}, harness.main()));
}

TEST_F(CommandModelTest, AFailedPassAnswersEveryDroppedCommandOnce) {
  ASSERT_TRUE(execute(harness.services, "test/answer", {ecs::MetaAny(1)}, recorder.callback("named")).hasValue());
  auto& registry = harness.main().registry;
  // Built by hand, without execute, so its callback sits in a CommandCallback from the start,
  // while the named command was queued with its callback inside the ExecuteCommand.
  const ecs::Entity component = registry.create();
  registry.emplace<IgnoredCommand>(component);
  registry.emplace<CommandCallback>(component, CommandCallback{recorder.callback("component")});
  const ecs::Entity throwing = registry.create();
  // A callback that throws when it is answered. It must not keep the others from receiving their
  // answers.
  registry.emplace<CommandCallback>(throwing, CommandCallback{[](const Result<ecs::MetaAny>&) {
                                      throw std::runtime_error("callback failed");
                                    }});
  // Takes the named command's entity out of the queue and puts the throwing callback in the
  // middle, so that a command still waits behind it.
  const CommandBuffer batch{harness.queue().popBatch().front(), throwing, component};

  // The pass that committed the batch fails before any system ran.
  CommandQueue::commitBatch(batch, harness.main());
  CommandQueue::failBatch(batch, harness.main(), makeError(ErrorId::SCENE_NOT_VALID));

  // The throwing callback leaves no entry of its own; "component" after "named" shows that the
  // answering went on past it.
  ASSERT_EQ(recorder.log, (std::vector<std::string>{"named", "component"}));
  for (const auto& result : recorder.results) EXPECT_TRUE(result.error().contains(ErrorId::SCENE_NOT_VALID));
  // All three entities are gone, including the one whose callback threw.
  for (const ecs::Entity entity : batch) EXPECT_FALSE(registry.valid(entity));
  // Nothing of the batch may be left for a later update to answer again, so the log stays at two.
  harness.update();
  EXPECT_EQ(recorder.log.size(), 2u);
}

TEST_F(CommandModelTest, CommandsOfOneBatchAreAnsweredInTheOrderTheyWereQueued) {
  // "test/fanOut" queues one batch of three commands, one of which no system
  // answers; all three are answered in the pass after its own.
  harness.registry().add(
      "test/fanOut",
      std::make_unique<Command>(std::vector<MetaType>{}, MetaType::fromType<void>(),
                                [this](core::ServiceRegistry& services, const Arguments&, CallbackFn callback) {
                                  auto& main = services.get<entities::MainEntitiesService>();
                                  CommandBuffer batch;
                                  for (const char* tag : {"a", "b", "c"}) {
                                    const ecs::Entity entity = main.registry.create();
                                    // The middle command is the one without a system, so an answer
                                    // given out of turn would show up in the log.
                                    if (std::string(tag) == "b") {
                                      main.registry.emplace<IgnoredCommand>(entity);
                                    } else {
                                      // Turns the tag into a number: 'a' gives 1 and 'c' gives 3,
                                      // so the doubled answers are 2 and 6.
                                      main.registry.emplace<DoubleCommand>(entity, DoubleCommand{tag[0] - 'a' + 1});
                                    }
                                    // The callbacks are made in the order a, b, c, and that is the
                                    // order in which the answers are expected.
                                    main.registry.emplace<CommandCallback>(entity,
                                                                           CommandCallback{recorder.callback(tag)});
                                    batch.push_back(entity);
                                  }
                                  // The three entities go in as one batch and therefore share one
                                  // pass.
                                  services.get<CommandQueue>().enqueue(batch);
                                  callback(ecs::MetaAny());
                                }));
  ASSERT_TRUE(execute(harness.services, "test/fanOut", {}, recorder.callback("fanOut")).hasValue());
  // One pass for the body of "test/fanOut" and one for its batch of three.
  EXPECT_EQ(harness.update(), 2u);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"fanOut", "a", "b", "c"}));
  EXPECT_EQ(recorder.results[1].value().cast<int>(), 2);
  EXPECT_TRUE(recorder.results[2].error().contains(ErrorId::EDITOR_COMMAND_UNIMPLEMENTED));
  EXPECT_EQ(recorder.results[3].value().cast<int>(), 6);
}

TEST_F(CommandModelTest, AThrowingPassAnswersItsCommandOnceAndQueuedCommandsRunLater) {
  harness.commandSystems.push_back(std::make_unique<ThrowingCommandSystem>(harness.main()));
  harness.registry().add("test/throwing", createComponentBasedCommand(MetaType::fromType<ThrowingCommand>(),
                                                                      MetaType::fromType<int>()));
  harness.registry().add("test/throwBeforeAnswer",
                         std::make_unique<Command>(std::vector<MetaType>{}, MetaType::fromType<void>(),
                                                   [](core::ServiceRegistry&, const Arguments&, CallbackFn) {
                                                     // Leaves without touching the callback, so the
                                                     // answer has to come from the failed pass.
                                                     throw std::runtime_error("body failed");
                                                   }));
  harness.registry().add("test/throwAfterAnswer",
                         std::make_unique<Command>(std::vector<MetaType>{}, MetaType::fromType<void>(),
                                                   [](core::ServiceRegistry&, const Arguments&, CallbackFn callback) {
                                                     // The first answer counts, although the body throws
                                                     // afterwards. The second call with 6 must have no
                                                     // effect, and the declared void lets the int
                                                     // through.
                                                     callback(ecs::MetaAny(5));
                                                     callback(ecs::MetaAny(6));
                                                     throw std::runtime_error("body failed late");
                                                   }));
  struct Case {
    const char* name;
    Arguments arguments;
    std::optional<int> answer;  // nothing: answered with the pass's error
  };
  const std::vector<Case> cases = {
      {"test/throwBeforeAnswer", {}, std::nullopt},
      {"test/throwAfterAnswer", {}, 5},
      {"test/throwing", {ecs::MetaAny(ThrowingCommand{1})}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A recorder for each case keeps the counts separate. It is captured by reference, so the
    // update at the end of the loop must use up its callbacks before it goes out of scope.
    Recorder calls;
    ASSERT_TRUE(execute(harness.services, c.name, c.arguments, calls.callback(c.name)).hasValue());
    ASSERT_TRUE(
        execute(harness.services, "test/answer", {ecs::MetaAny(7)}, calls.callback("later")).hasValue());
    // The first two cases throw in pass 1 and leave "later" in the queue. For "test/throwing" pass
    // 1 queues the component, pass 2 answers "later" and pass 3 throws.
    EXPECT_THROW(harness.update(), std::runtime_error);
    const auto answersTo = [&calls](const std::string& tag) {
      return std::count(calls.log.begin(), calls.log.end(), tag);
    };
    // Must hold before the lookup below: without an entry std::find returns end() and the index
    // would lie past the results.
    ASSERT_EQ(answersTo(c.name), 1);
    // Finds the answer by its tag, since "later" comes first in the log when the component's
    // system throws.
    const Result<ecs::MetaAny>& answer =
        calls.results[std::find(calls.log.begin(), calls.log.end(), c.name) - calls.log.begin()];
    if (c.answer) {
      ASSERT_TRUE(answer.hasValue());
      EXPECT_EQ(answer.value().cast<int>(), *c.answer);
    } else {
      ASSERT_FALSE(answer.hasValue());
      EXPECT_TRUE(answer.error().contains(ErrorId::BINDING_HOST_CALLBACK_THREW)) << answer.error().getMessage();
    }
    // The next update runs what was still queued; nobody is answered twice.
    harness.update();
    // Counted again after the second update, which would show an entity that had been answered and
    // yet left in place.
    EXPECT_EQ(answersTo(c.name), 1);
    EXPECT_EQ(answersTo("later"), 1);
    // The pass that threw leaves no command entity behind either.
    EXPECT_EQ(harness.main().registry.alive(), 0u);
  }
}

TEST_F(CommandModelTest, HandlersReportThroughTheLastStoredResult) {
  auto& main = harness.main();
  const ecs::Entity entity = main.registry.create();
  (void)succeed(main, entity, ecs::MetaAny(1));
  (void)succeed(main, entity, ecs::MetaAny(2));
  // The second call replaces the stored result; a handler may report more than once and the last
  // one stands.
  EXPECT_EQ(main.registry.get<CommandResult>(entity).result.value().cast<int>(), 2);
  (void)fail(main, entity, ErrorId::EDITOR_COMMAND_NOT_REGISTERED, {{"command", std::string("x")}});
  const Result<ecs::MetaAny>& stored = main.registry.get<CommandResult>(entity).result;
  // An error replaces an earlier success in the same way.
  ASSERT_FALSE(stored.hasValue());
  EXPECT_TRUE(stored.error().contains(ErrorId::EDITOR_COMMAND_NOT_REGISTERED));
  EXPECT_EQ(param(stored.error(), "command"), ErrorArg(std::string("x")));
  // A handler that destroyed its own entity reports into nothing.
  main.destroyEntity(entity);
  (void)succeed(main, entity, ecs::MetaAny(3));
  (void)fail(main, entity, ErrorId::SCENE_NOT_VALID);
  EXPECT_FALSE(main.registry.valid(entity));
  // The earlier result went with the entity, and the two late reports created no new one.
  EXPECT_EQ(main.registry.storage<CommandResult>().size(), 0u);
}

TEST_F(CommandModelTest, ACommandRemovedAfterQueueingAnswersNotRegistered) {
  ASSERT_TRUE(execute(harness.services, "test/answer", {ecs::MetaAny(1)}, recorder.callback("late")).hasValue());
  // The name was valid when execute checked it, so the call was accepted. It is looked up again
  // when its pass runs, and that lookup fails.
  harness.registry().remove("test/answer");
  harness.update();
  // The accepted call is still answered exactly once, with an error in place of the value.
  ASSERT_EQ(recorder.results.size(), 1u);
  EXPECT_TRUE(recorder.results[0].error().contains(ErrorId::EDITOR_COMMAND_NOT_REGISTERED));
}

TEST_F(CommandModelTest, CommandSystemsAreNamedAfterTheirBase) {
  // The name is that of the ICommandSystem instance, not of the class derived from it, so two
  // systems for the same component would share a name.
  EXPECT_EQ(harness.commandSystems[0]->name, "qor::commands::ICommandSystem<qor::commands::ExecuteCommand>");
  EXPECT_EQ(harness.commandSystems[1]->name, "qor::commands::ICommandSystem<qor::commands::ExecuteFunction>");
  // This system passes itself to its System base as the template argument and so carries its own
  // name.
  EXPECT_EQ(harness.callbackSystem.name, "qor::commands::CommandCallbackSystem");
}

}  // namespace
}  // namespace qor::commands
