/*
 * Tests how compute contexts are made by type: creators are kept in one registry under the type's
 * number, and createContext looks one up and hands it an untyped argument. The cases cover
 * replacing a creator, types that have none, arguments of the wrong type, and the behaviour of the
 * contexts that need no graphics driver. The registry is shared by all the tests of the process,
 * so a test that adds a key has to take it out again.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "engine/compute/context_factory.h"
#include "engine/compute/glfw_context.h"
#include "engine/compute/offscreen_cpu_context.h"

namespace qor::compute {
namespace {

// Gives a printable id in either case, so that an unexpected success shows up as a failed
// comparison and error() is read only when there is one.
std::string errorIdOf(const Result<std::shared_ptr<IComputeContext>>& result) {
  return result.hasValue() ? std::string("(no error)") : std::string(result.error().id());
}

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one. Callers get null on failure and must check it.
std::shared_ptr<IComputeContext> contextOf(ContextType type, const std::any& argument) {
  auto result = createContext(type, argument);
  EXPECT_TRUE(result.hasValue()) << result.error().getFullMessage();
  return result.hasValue() ? *result : nullptr;
}

TEST(ContextFactoryTest, RegisteringAgainReplacesTheCreatorAndAnEmptyRegistrationChangesNothing) {
  constexpr unsigned kKey = 4711;
  // The width marks which creator made a context: 10 for the first registration, 20 for the
  // second.
  auto creatorMaking = [](std::uint32_t width) {
    return ContextCreator([width](const std::any&) -> Result<std::shared_ptr<IComputeContext>> {
      return std::shared_ptr<IComputeContext>(std::make_shared<OffscreenCPUContext>(width, 1u));
    });
  };
  ContextRegistry& first = registerContextCreator(kKey, creatorMaking(10));
  ContextRegistry& second = registerContextCreator(kKey, creatorMaking(20));
  EXPECT_EQ(&first, &second);
  // Passing nullopt hands back the registry without touching the creator already there, which is
  // how a test can look into it.
  ContextRegistry& third = registerContextCreator(kKey, std::nullopt);
  EXPECT_EQ(&first, &third);
  ASSERT_TRUE(first.contains(kKey));
  auto made = first.at(kKey)(std::any());
  ASSERT_TRUE(made.hasValue());
  EXPECT_EQ((*made)->getWidth(), 20u);

  // An empty registration under an unused key must not leave an entry behind, or a lookup would
  // find a creator that cannot be called.
  registerContextCreator(kKey + 1, std::nullopt);
  EXPECT_FALSE(first.contains(kKey + 1));
  // Taken out so that the later tests do not find this creator.
  first.erase(kKey);
}

TEST(ContextFactoryTest, KeysWithoutACreatorReportTheirType) {
  // These numbers must stay without a creator; registering one for any of them makes this test
  // fail. The message carries the number in decimal, so key 3 ends in "type 3." and a line break.
  for (const unsigned key : {1u, 3u, 5u, 6u, 8u, 10u}) {
    auto result = createContext(static_cast<ContextType>(key), std::any());
    ASSERT_FALSE(result.hasValue()) << key;
    EXPECT_EQ(result.error().id(), "COMPUTE.CONTEXT_CREATE_FN_NOT_FOUND");
    EXPECT_EQ(result.error().getMessage(), "Context creation function not found for type " + std::to_string(key) + ".\n");
  }
}

TEST(ContextFactoryTest, EveryBuiltKindHasACreator) {
  const ContextRegistry& registry = registerContextCreator(0, std::nullopt);
  for (const ContextType type : {ContextType::WindowEGL, ContextType::GLFW, ContextType::OffscreenEGL,
                                 ContextType::OffscreenCPU, ContextType::Dummy}) {
    EXPECT_TRUE(registry.contains(static_cast<unsigned>(type))) << static_cast<unsigned>(type);
  }
}

// std::any_cast matches the exact type held, so a tuple of int or unsigned long is not taken for
// one of unsigned, though the values would fit. The kinds answer a mismatch in two ways:
// OffscreenCPU and GLFW succeed with a null context, while both EGL kinds return an error. A
// caller therefore has to check the pointer as well as the result.
TEST(ContextFactoryTest, CreatorArgumentsOfTheWrongType) {
  struct Case {
    ContextType type;
    std::any argument;
    std::string error;  // empty: success with an empty context
  };
  const Case cases[] = {
      {ContextType::OffscreenCPU, std::any(), ""},
      {ContextType::OffscreenCPU, std::any(std::tuple<int, int>(2, 2)), ""},
      {ContextType::OffscreenCPU, std::any(std::tuple<unsigned long, unsigned long>(2, 2)), ""},
      {ContextType::GLFW, std::any(), ""},
      {ContextType::GLFW, std::any(std::shared_ptr<int>()), ""},
      {ContextType::OffscreenEGL, std::any(), "COMPUTE.EGL_INVALID_CONTEXT_TYPE"},
      {ContextType::OffscreenEGL, std::any(std::tuple<int, int>(2, 2)), "COMPUTE.EGL_INVALID_CONTEXT_TYPE"},
      {ContextType::WindowEGL, std::any(std::tuple<unsigned, unsigned>(2, 2)), "COMPUTE.EGL_INVALID_CONTEXT_TYPE"},
      {ContextType::WindowEGL, std::any(std::tuple<unsigned, unsigned, unsigned>(1, 2, 2)),
       "COMPUTE.EGL_INVALID_CONTEXT_TYPE"},
  };
  for (const Case& c : cases) {
    // Adds the type's number to the failures reported from this pass of the loop.
    SCOPED_TRACE(static_cast<unsigned>(c.type));
    auto result = createContext(c.type, c.argument);
    if (c.error.empty()) {
      ASSERT_TRUE(result.hasValue()) << result.error().getFullMessage();
      EXPECT_EQ(*result, nullptr);
    } else {
      EXPECT_EQ(errorIdOf(result), c.error);
      // The comparison above does not stop the test, so error() is guarded against a result that
      // holds a value.
      if (!result.hasValue()) {
        EXPECT_EQ(result.error().getMessage(), "Invalid context type passed to the creation function.\n");
      }
    }
  }
}

TEST(ContextFactoryTest, TheDummyContextDrawsNothing) {
  // The argument is not looked at.
  auto context = contextOf(ContextType::Dummy, std::any(std::string("ignored")));
  ASSERT_NE(context, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<DummyComputeContext>(context), nullptr);
  // The size set is ignored: the width and height below stay 0.
  context->setSize(30, 40);
  EXPECT_EQ(context->getWidth(), 0u);
  EXPECT_EQ(context->getHeight(), 0u);
  EXPECT_EQ(context->getPixelRatio(), 1.0f);
  // any_cast throws if the value held is not an int, so this checks the type along with the
  // number.
  EXPECT_EQ(std::any_cast<int>(context->getDisplayFramebuffer()), 1);
  EXPECT_EQ(std::any_cast<int>(context->getNativeContext()), 1);
  EXPECT_EQ(context->getBackend(), ComputeBackend::None);
  EXPECT_FALSE(context->getMaxTextureSize().has_value());
  EXPECT_EQ(context->supportsWorkingColorSpace(WorkingColorSpace::sRGB), ColorSpaceSupport::Supported);
  EXPECT_EQ(context->supportsWorkingColorSpace(WorkingColorSpace::DisplayP3), ColorSpaceSupport::UnsupportedByEngine);
  EXPECT_EQ(context->supportsWorkingColorSpace(static_cast<WorkingColorSpace>(1)),
            ColorSpaceSupport::UnsupportedByEngine);
  // There is nothing to compare afterwards; the call only has to return.
  context->swapBuffers();
}

TEST(ContextFactoryTest, TheFrameLoopRunsUntilTheFrameReturnsFalse) {
  const std::shared_ptr<IComputeContext> contexts[] = {std::make_shared<DummyComputeContext>(),
                                                       std::make_shared<OffscreenCPUContext>(4u, 4u)};
  for (const auto& context : contexts) {
    int calls = 0;
    // The calls return true, true and false, so the one that ends the loop is counted too and the
    // total is 3.
    context->runLoop([&calls] { return ++calls < 3; });
    EXPECT_EQ(calls, 3);
    calls = 0;
    context->runLoop([&calls] {
      ++calls;
      return false;
    });
    // The frame runs before its answer can stop the loop, hence one call and not none.
    EXPECT_EQ(calls, 1);
    // Calling an empty std::function throws this exception, and runLoop has to let it through to
    // the caller.
    EXPECT_THROW(context->runLoop(std::function<bool()>()), std::bad_function_call);
  }
}

}  // namespace
}  // namespace qor::compute
