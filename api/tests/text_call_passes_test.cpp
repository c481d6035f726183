// How often a text call of the facade brings the scene up to date: once
// where it starts, also when it reads what the systems lay out, never for a
// call that is refused or that only puts text in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/system_service.h"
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

}  // namespace
}  // namespace qor::testing::appearance
