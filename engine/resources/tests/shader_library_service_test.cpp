// The engine's shader library: sources from the bundle through the
// resource registry, messages to the engine's logger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/effects/kernels.h"
#include "engine/resources/tests/media_test_support.h"

namespace qor::compute {
namespace {

using testing::MediaServices;

const std::string kName = "//velmar.dravik/shader/dot_pattern";
const std::string kLocation = "bundle://velmar.dravik/shaders/dot_pattern.sksl";

std::vector<std::uint8_t> textBytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ShaderLibraryServiceTest, WaitsForTheBundleThenCompilesOnce) {
  gfx::registerEffectKernels();
  MediaServices env;
  env.putPending(kLocation);
  EXPECT_FALSE(env.shaders->getEffect(env.services, kName).has_value());
  EXPECT_TRUE(env.log().lines.empty());

  env.putReady(kLocation, textBytes("// #kernel mask_color\nuniform shader image;\n"), types::MimeType::None);
  const auto first = env.shaders->getEffect(env.services, kName);
  ASSERT_TRUE(first && *first);
  // Later calls are lookups: the bundle entry may even be gone.
  env.registry->removeResource(kLocation);
  const auto second = env.shaders->getEffect(env.services, kName);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->get(), first->get());
  EXPECT_EQ(env.registry->findResource(kLocation), nullptr);
}

TEST(ShaderLibraryServiceTest, CompileErrorsAreLoggedOnEveryCallAndGiveAnEngagedNull) {
  gfx::registerEffectKernels();
  MediaServices env;
  env.putReady(kLocation, textBytes("// #kernel no_such_kernel\n"), types::MimeType::None);
  for (int call = 0; call < 2; ++call) {
    const auto effect = env.shaders->getEffect(env.services, kName);
    ASSERT_TRUE(effect.has_value());
    EXPECT_EQ(*effect, nullptr);
  }
  int compileErrors = 0;
  for (const auto& [level, line] : env.log().lines) {
    if (level == logger::LogLevel::Error && line.find("Failed to compile shader " + kName) != std::string::npos &&
        line.find("no_such_kernel") != std::string::npos) {
      ++compileErrors;
    }
  }
  EXPECT_EQ(compileErrors, 2);
}

TEST(ShaderLibraryServiceTest, TheEngineOwnSourcesStandInForAFileTheBundleLacks) {
  // No bundle to read from (no entry, no base path): the engine's own
  // source, the same effect object on every call.
  MediaServices env;
  const auto adjustments = env.shaders->getEffect(env.services, "//velmar.dravik/shader/adjustments");
  ASSERT_TRUE(adjustments && *adjustments);
  EXPECT_EQ(env.shaders->getEffect(env.services, "//velmar.dravik/shader/adjustments")->get(), adjustments->get());
  // A bundle entry that failed to load: the engine's own source as well.
  resource::Resource failed;
  failed.state = resource::ResourceState::Failed;
  failed.error = resource::ResourceError::FetchFailed;
  env.registry->setResource(kLocation, failed);
  const auto dots = env.shaders->getEffect(env.services, kName);
  ASSERT_TRUE(dots && *dots);
  // A name of no source anywhere has no answer.
  EXPECT_FALSE(env.shaders->getEffect(env.services, "//velmar.dravik/shader/no_such_shader").has_value());
}

}  // namespace
}  // namespace qor::compute
