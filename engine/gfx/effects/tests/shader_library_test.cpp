/*
 * Tests how shader sources are located, joined with their includes, compiled and cached, and how a
 * compiled effect takes uniforms and children. The library tests read from a Bundle, an in-memory
 * map that counts reads and records log messages through two callbacks. getEffect has three
 * outcomes here: no value while a source is missing, a null effect when compiling fails, and a
 * usable effect otherwise. The last test leaves the library out and goes from RuntimeEffect
 * through a builder to single colours.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/gfx/shaders/color.h"
#include "engine/gfx/effects/kernels.h"
#include "engine/gfx/effects/shader_library.h"

namespace qor::gfx {
namespace {

// Sources by location; missing entries are "not loaded yet".
struct Bundle {
  std::map<std::string, std::string> files;
  int reads = 0;
  std::vector<std::pair<int, std::string>> log;

  // Both callbacks hold this Bundle's address, so it must outlive the library and stay where it
  // is. A source put later is visible to a library made earlier.
  ShaderLibrary library() {
    return ShaderLibrary(
        [this](const std::string& location) -> std::optional<std::string> {
          // Counts misses too, so an unchanged count means the library did not ask at all.
          ++reads;
          const auto it = files.find(location);
          if (it == files.end()) return std::nullopt;
          return it->second;
        },
        [this](int level, const std::string& message) { log.emplace_back(level, message); });
  }
  // Keyed by location rather than name, because the reading callback is asked for locations.
  void put(const std::string& name, const std::string& text) { files[ShaderLibrary::sourceLocation(name)] = text; }
};

const std::string kA = "//velmar.dravik/shader/a";
const std::string kB = "//velmar.dravik/shader/b";
const std::string kC = "//velmar.dravik/shader/c";
const std::string kConstants = "//velmar.dravik/shader/common/qor_constants";

TEST(ShaderLibraryTest, SourceLocations) {
  EXPECT_EQ(ShaderLibrary::sourceLocation("//velmar.dravik/shader/dot_pattern"), "bundle://velmar.dravik/shaders/dot_pattern.sksl");
  // The prefix's dots match any character.
  EXPECT_EQ(ShaderLibrary::sourceLocation("//velmarXdravik/shader/x"), "bundle://velmar.dravik/shaders/x.sksl");
}

TEST(ShaderLibraryTest, IncludesExpandOnceInOrder) {
  // Needed before compiling: a #kernel line naming an unregistered kernel is an error. Each test
  // that compiles calls it, so each can run alone.
  registerEffectKernels();
  Bundle bundle;
  bundle.put(kA, "// #include " + kB + "\n// #include " + kC + "\n// #kernel mask_color\nuniform shader image;\nA");
  bundle.put(kB, "// #include " + kC + "\nB");
  bundle.put(kC, "// #include " + kA + "\nC");  // a cycle back to the top
  auto library = bundle.library();
  std::set<std::string> seen;
  auto effect = library.getEffect(kA);
  // The outer value says the sources were all there, the inner pointer that they compiled.
  ASSERT_TRUE(effect.has_value());
  ASSERT_TRUE(*effect);
  EXPECT_EQ((*effect)->children(), std::vector<std::string>{"image"});
  // A compile error shows the expansion: C, B, then A, each file once.
  Bundle broken = bundle;
  // This source names no #kernel and declares a uniform of an unknown type, so it fails to compile
  // although each include is found.
  broken.put(kA, "// #include " + kB + "\n// #include " + kC + "\nuniform wrong x;\nA");
  auto lib2 = broken.library();
  auto failed = lib2.getEffect(kA);
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(*failed);
  ASSERT_EQ(broken.log.size(), 1u);
  EXPECT_EQ(broken.log[0].first, 0);
  // Each included text is followed by a line feed, then one more before
  // the including text; files already included (the cycle back to A, C the
  // second time) add empty texts.
  const std::string textA = "// #include " + kB + "\n// #include " + kC + "\nuniform wrong x;\nA";
  const std::string textB = "// #include " + kC + "\nB", textC = "// #include " + kA + "\nC";
  const std::string expandedC = std::string("\n") + "\n" + textC;
  const std::string expandedB = expandedC + "\n" + "\n" + textB;
  // Three line feeds: one ends B's text, one ends the empty text of the repeated C, and one
  // precedes A's own text.
  const std::string expanded = expandedB + "\n" + "\n" + "\n" + textA;
  EXPECT_EQ(broken.log[0].second.substr(0, ("Failed to compile shader " + kA + ".\n").size()),
            "Failed to compile shader " + kA + ".\n");
  // Compares only a prefix, which leaves the wording of the compile error after the expansion
  // open.
  EXPECT_EQ(broken.log[0].second.substr(0, ("Failed to compile shader " + kA + ".\n" + expanded + "\n").size()),
            "Failed to compile shader " + kA + ".\n" + expanded + "\n");
  // Failures are not cached: every call compiles and logs again.
  EXPECT_FALSE(*lib2.getEffect(kA));
  EXPECT_EQ(broken.log.size(), 2u);
}

TEST(ShaderLibraryTest, CachesAndWaitsForSources) {
  registerEffectKernels();
  Bundle bundle;
  auto library = bundle.library();
  EXPECT_FALSE(library.getEffect(kA).has_value());  // not loaded yet
  EXPECT_TRUE(bundle.log.empty());
  // The same library now finds the source, so the earlier miss must not have been remembered.
  bundle.put(kA, "// #kernel placeholder_overlay_lines\nuniform float4 backgroundColor;\nuniform float imageWidth;\n");
  auto first = library.getEffect(kA);
  ASSERT_TRUE(first && *first);
  const int reads = bundle.reads;
  auto second = library.getEffect(kA);
  EXPECT_EQ(first->get(), second->get());
  EXPECT_EQ(bundle.reads, reads);  // a lookup, no load
}

TEST(ShaderLibraryTest, FailingIncludesAreLoggedByKind) {
  registerEffectKernels();
  Bundle bundle;
  bundle.put(kA, "// #include " + kConstants + "\n// #kernel mask_color\n");
  bundle.put(kB, "// #include " + kC + "\n// #kernel mask_color\n");
  bundle.put(kC + "x", "// #include bad path!\n// #include " + kA + "");  // not include lines
  auto library = bundle.library();
  EXPECT_FALSE(library.getEffect(kA).has_value());
  EXPECT_FALSE(library.getEffect(kB).has_value());
  ASSERT_EQ(bundle.log.size(), 2u);
  // The expected level depends on which include is missing: 2 for kConstants, 0 for kC. Unlike a
  // missing top source, both are logged.
  EXPECT_EQ(bundle.log[0], (std::pair<int, std::string>{2, "shader not loaded: " + kConstants}));
  EXPECT_EQ(bundle.log[1], (std::pair<int, std::string>{0, "shader not loaded: " + kC}));
}

TEST(RuntimeEffectTest, DeclarationsAndBuilder) {
  registerEffectKernels();
  EXPECT_FALSE(RuntimeEffect::makeForShader("uniform float a;\n").has_value());  // no kernel
  EXPECT_FALSE(RuntimeEffect::makeForShader("// #kernel nowhere\n").has_value());
  // One name declared twice is refused, as is the missing semicolon below.
  EXPECT_FALSE(RuntimeEffect::makeForShader("// #kernel mask_color\nuniform float a;\nuniform float2 a;\n").has_value());
  EXPECT_FALSE(RuntimeEffect::makeForShader("// #kernel mask_color\nuniform float a\n").has_value());
  auto effect = RuntimeEffect::makeForShader(
      "// #kernel mask_color\nuniform shader image;\nuniform float4 maskColor;\nuniform float4 maskMultiplier;\n"
      "uniform float4 notMaskMultiplier;\nuniform float2 replaceInsteadMultiply;\n");
  ASSERT_TRUE(effect.has_value()) << effect.error();
  // Counted in floats, without the shader child: 4 + 4 + 4 + 2 = 14.
  EXPECT_EQ((*effect)->uniformSize(), 14u);
  RuntimeShaderBuilder builder(*effect);
  const float red[] = {1, 0, 0, 1}, half[] = {0.5f, 0.5f, 0.5f, 1}, blue[] = {0, 0, 1, 1}, replace[] = {0, 1};
  EXPECT_TRUE(builder.setUniform("maskColor", red));
  EXPECT_FALSE(builder.setUniform("maskColor", replace));  // wrong size: skipped
  EXPECT_FALSE(builder.setUniform("nothing", 1.0f));
  EXPECT_TRUE(builder.setUniform("maskMultiplier", half));
  EXPECT_TRUE(builder.setUniform("notMaskMultiplier", blue));
  EXPECT_TRUE(builder.setUniform("replaceInsteadMultiply", replace));
  EXPECT_TRUE(builder.setChild("image", ColorShader::make({1, 0, 0, 1})));
  const Color4f masked = builder.makeShader()->colorAt({3, 3});
  EXPECT_NEAR(masked.r, 0.5f, 1e-5f);  // red matched the mask: multiplied
  // Replaces only the child; the uniforms set above stay in the builder.
  builder.setChild("image", ColorShader::make({0, 1, 0, 1}));
  const Color4f other = builder.makeShader()->colorAt({3, 3});
  // Green differs from maskColor, and the 1 in replace selects replacing here: multiplying green
  // by blue would give black instead.
  EXPECT_EQ(other, (Color4f{0, 0, 1, 1}));  // not masked: replaced
}

}  // namespace
}  // namespace qor::gfx
