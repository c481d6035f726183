// How often a text call of the facade brings the scene up to date: once
// where it starts, also when it reads what the systems lay out, never for a
// call that is refused or that only puts text in place.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/system_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_decoration.h"
#include "engine/types/character_ink_box.h"

namespace qor::testing::appearance {
namespace {

class TextCallPassesTest : public AppearanceTest {
 protected:
  void SetUp() override {
    AppearanceTest::SetUp();
    // Runs once in every pass over the systems.
    services().get<entities::SystemService>().addSystem(std::make_unique<entities::FunctionalSystem>(
        [this](core::ServiceRegistry&) { ++passes_; }, "Pass Counter"));
  }

  int passesOf(const std::function<void()>& call) {
    passes_ = 0;
    call();
    return passes_;
  }

 private:
  int passes_ = 0;
};

TEST_F(TextCallPassesTest, ATextCallBringsTheSceneUpToDateOnceOrNotAtAll) {
  const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
  const Block block = textBlock("abc\ndef");
  const Block notText = graphic();
  struct Case {
    std::string name;
    std::function<void()> call;
    int passes;
  };
  const std::vector<Case> cases = {
      {"getTextColors", [&] { (void)qor().getTextColors(block, -1, -1); }, 1},
      {"setTextColor", [&] { (void)qor().setTextColor(block, red, 0, 2); }, 1},
      {"setTextCase", [&] { (void)qor().setTextCase(block, text::TextCase::Uppercase, -1, -1); }, 1},
      {"getTextFontSizes", [&] { (void)qor().getTextFontSizes(block, 0, 3); }, 1},
      {"setTextFontSize", [&] { (void)qor().setTextFontSize(block, 20.0f, -1, -1); }, 1},
      {"getTextListStyle", [&] { (void)qor().getTextListStyle(block, 1); }, 1},
      {"setTextLineHeight", [&] { (void)qor().setTextLineHeight(block, 1.5f, -1); }, 1},
      {"getTextParagraphIndices", [&] { (void)qor().getTextParagraphIndices(block, -1, -1); }, 1},
      {"toggleBoldFont", [&] { (void)qor().toggleBoldFont(block, 0, 2); }, 1},
      {"getTextCharacterInkBoxes", [&] { (void)qor().getTextCharacterInkBoxes(block, 0, 2); }, 1},
      {"removeText", [&] { (void)qor().removeText(block, 0, 1); }, 1},
      {"replaceText, which puts text in place", [&] { (void)qor().replaceText(block, "x", 0, 1); }, 0},
      {"a call on a block that is not a text", [&] { (void)qor().getTextColors(notText, -1, -1); }, 0},
      {"a call on a block that is gone", [&] { (void)qor().setTextColor(destroyedBlock(), red, -1, -1); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(passesOf(c.call), c.passes) << c.name;
}

// Colouring a text a character at a time (each call bringing the scene up
// to date) lays it out once, after the calls: a text block laid out before
// keeps its layout while text calls recolour it, where each call's pass
// resolved and laid out the whole text again for the last call's colours
// (2,000 characters took 13.7 s). The next pass that is no text call's (a
// read of what is laid out) lays it out with every colour, as calls with
// such a read after each do. Other styles of runs (a size, a case, a
// decoration) wait alike; new characters are laid out in the next call's
// pass.
TEST_F(TextCallPassesTest, ATextRecolouredACharacterAtATimeIsLaidOutOnceAfterTheCalls) {
  auto textOf = [&](const char* text) {
    const Block block = createBlockIn("//velmar.qor/text", page);
    EXPECT_TRUE(qor().replaceText(block, text, -1, -1).hasValue());
    return block;
  };
  const Block block = textOf("The quick brown fox jumps"), reference = textOf("The quick brown fox jumps");
  qor().update();
  const AppearanceSignalCounter<designblocks::ResolvedTextData> resolved(reg());
  auto colour = [](int i) { return types::makeSRGBColor(float(i % 3) / 2, float(i % 5) / 4, float(i % 7) / 6, 1); };
  constexpr int kCharacters = 25;
  for (int i = 0; i < kCharacters; ++i) ASSERT_TRUE(qor().setTextColor(block, colour(i), i, i + 1).hasValue());
  (void)qor().getTextColors(block, -1, -1);
  // (The first call may find the layout still settling from the update.)
  EXPECT_LE(resolved.constructed() + resolved.updated(), 1);
  // A read of what is laid out runs a pass of its own.
  const int during = resolved.updated();
  (void)qor().getGlobalBoundingBoxWidth(block);
  EXPECT_EQ(resolved.updated(), during + 1);
  for (int i = 0; i < kCharacters; ++i) {
    ASSERT_TRUE(qor().setTextColor(reference, colour(i), i, i + 1).hasValue());
    (void)qor().getGlobalBoundingBoxWidth(reference);
  }
  const auto& laidOut = reg().get<designblocks::ResolvedTextData>(toEntity(block));
  EXPECT_TRUE(laidOut == reg().get<designblocks::ResolvedTextData>(toEntity(reference)));
  EXPECT_EQ(laidOut.runs.size(), std::size_t(kCharacters));
  // Sizes, cases and decorations of ranges wait for the read as colours do.
  const int sized = resolved.updated();
  for (int i = 0; i < kCharacters; ++i) {
    ASSERT_TRUE(qor().setTextFontSize(block, 20.0f + float(i % 3), i, i + 1).hasValue());
    ASSERT_TRUE(qor().setTextCase(block, i % 2 ? text::TextCase::Uppercase : text::TextCase::Lowercase, i, i + 1)
                    .hasValue());
    ASSERT_TRUE(toggleTextDecorationLine(qor(), block, text::TextDecorationLine::Underline, i, i + 1).hasValue());
  }
  (void)qor().getTextColors(block, -1, -1);
  EXPECT_EQ(resolved.updated(), sized);
  (void)qor().getGlobalBoundingBoxWidth(block);
  EXPECT_EQ(resolved.updated(), sized + 1);
  // New characters are no style: the next call's pass lays the text out.
  ASSERT_TRUE(qor().setTextColor(block, colour(1), 0, 1).hasValue());
  ASSERT_TRUE(qor().replaceText(block, "x", 0, 1).hasValue());
  const int before = resolved.updated();
  (void)qor().getTextColors(block, -1, -1);
  EXPECT_EQ(resolved.updated(), before + 1);
}

// Typefaces set a range at a time change the fonts of runs, never the
// characters: they wait for the read as colours do, and the text laid out
// after them is the text laid out with a read after each call. (Each call
// took the block's text as a copy and wrote it back whole, so that its pass
// resolved the fonts of the whole text again: 34 ms a call on a megabyte.)
// The getters of ranges read the text where the block keeps it and make
// no pass lay it out.
TEST_F(TextCallPassesTest, TypefacesSetARangeAtATimeWaitForTheReadAsColoursDo) {
  const std::string dejavu = "file:///usr/share/fonts/truetype/dejavu/";
  const assets::Typeface sans{"DejaVu Sans", {{dejavu + "DejaVuSans.ttf", "Book", 400, 0}}};
  const assets::Typeface serif{"DejaVu Serif", {{dejavu + "DejaVuSerif.ttf", "Book", 400, 0}}};
  auto textOf = [&](const char* text) {
    const Block block = createBlockIn("//velmar.qor/text", page);
    EXPECT_TRUE(qor().replaceText(block, text, -1, -1).hasValue());
    EXPECT_TRUE(qor().setTypeface(block, sans, -1, -1).hasValue());
    return block;
  };
  const Block block = textOf("The quick brown fox jumps"), reference = textOf("The quick brown fox jumps");
  // Both typefaces' fonts loaded and the texts settled.
  ASSERT_TRUE(qor().setTypeface(reference, serif, 0, 1).hasValue());
  ASSERT_TRUE(qor().setTypeface(reference, sans, 0, 1).hasValue());
  for (int i = 0; i < 200; ++i) {
    qor().update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const AppearanceSignalCounter<designblocks::ResolvedTextData> resolved(reg());
  constexpr int kCharacters = 25;
  for (int i = 0; i < kCharacters; ++i) {
    ASSERT_TRUE(qor().setTypeface(block, i % 2 ? serif : sans, i, i + 1).hasValue());
  }
  const auto listed = qor().getTypefaces(block, -1, -1);
  ASSERT_TRUE(listed.hasValue());
  EXPECT_EQ(listed.value().size(), 2u);
  (void)qor().getTextFontWeights(block, 0, 3);
  (void)qor().getTextParagraphIndices(block, -1, -1);
  EXPECT_LE(resolved.constructed() + resolved.updated(), 1);
  const int during = resolved.updated();
  (void)qor().getGlobalBoundingBoxWidth(block);
  EXPECT_EQ(resolved.updated(), during + 1);
  for (int i = 0; i < kCharacters; ++i) {
    ASSERT_TRUE(qor().setTypeface(reference, i % 2 ? serif : sans, i, i + 1).hasValue());
    (void)qor().getGlobalBoundingBoxWidth(reference);
  }
  EXPECT_TRUE(reg().get<designblocks::Text>(toEntity(block)) == reg().get<designblocks::Text>(toEntity(reference)));
  const auto& laidOut = reg().get<designblocks::ResolvedTextData>(toEntity(block));
  EXPECT_TRUE(laidOut == reg().get<designblocks::ResolvedTextData>(toEntity(reference)));
  EXPECT_GE(laidOut.runs.size(), std::size_t(kCharacters));
}

}  // namespace
}  // namespace qor::testing::appearance
