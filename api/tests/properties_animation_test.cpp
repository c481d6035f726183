// The easing and text-animation keys of animation blocks: the checks in
// their order (valid block, animation block, component), reads and writes
// by key and directly, and that each write touches only its own member.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/playback/qor_animation_properties.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"

namespace qor::testing::appearance {
namespace {

using animation::AnimationEasing;
using animation::TextAnimationProps;
using animation::TextAnimationWritingStyle;

// Adds direct access to the stored text settings, so the tests can compare the whole component and
// not only what the getters return.
class AnimationPropertiesTest : public AppearanceTest {
 public:
  // Reads the registry without any of the facade's checks, so the block must be one that carries
  // TextAnimationProps, as the "baseline" animation does here. The result is a reference to the
  // component, not a copy, so use it at once and do not keep it across changes to the registry.
  const TextAnimationProps& propsOf(Block block) {
    return scene().registry.get<TextAnimationProps>(toEntity(block));
  }
};

// Each row fails at one check and passes the ones before it: "plain" is a valid animation block,
// so it gets as far as the component check, while "design" is valid but stops at the animation
// check.
TEST_F(AnimationPropertiesTest, ChecksComeInOrder) {
  const Block withBoth = qor().createAnimation("baseline").value();
  const Block plain = qor().createAnimation("blur_loop").value();  // neither easing nor text settings
  const Block design = graphic();
  // The design block now has an animation attached, yet it must still be refused: owning an
  // animation does not make a block one, and the call does not carry on to the attached animation.
  ASSERT_TRUE(qor().setInAnimation(design, withBoth).hasValue());
  // Calls by key and direct calls are mixed on purpose of coverage: both routes must give the same
  // ids for the same failed check.
  const struct {
    const char* what;
    std::string id;
    const char* expected;
  } cases[] = {
      {"unknown", errorIdOf(getAnimationEasing(qor(), kNeverIssued)), "BLOCK.UNKNOWN"},
      {"destroyed", errorIdOf(setTextAnimationOverlap(qor(), destroyedBlock(), 0.5f)), "BLOCK.UNKNOWN"},
      {"design block easing", errorIdOf(getAnimationEasing(qor(), design)), "BLOCK.TARGET_NOT_AN_ANIMATION"},
      {"design block overlap", errorIdOf(qor().getFloat(design, "textAnimationOverlap")),
       "BLOCK.TARGET_NOT_AN_ANIMATION"},
      {"no easing", errorIdOf(qor().getEnum(plain, "animationEasing")),
       "BLOCK.ANIMATION_NO_EASING_PROPERTY_ON_BLOCK"},
      {"no writing style", errorIdOf(setTextAnimationWritingStyle(qor(), plain, TextAnimationWritingStyle::Word)),
       "BLOCK.ANIMATION_NO_WRITING_STYLE_PROPERTY"},
      {"no overlap", errorIdOf(getTextAnimationOverlap(qor(), plain)), "BLOCK.ANIMATION_NO_OVERLAP_PROPERTY"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.id, c.expected) << c.what;
}

// Style and overlap live in one component, so a setter that rebuilt the component from its own
// argument would reset the other member. The writes alternate between the two to catch this.
TEST_F(AnimationPropertiesTest, WritesKeepTheOtherMember) {
  const Block block = qor().createAnimation("baseline").value();
  ASSERT_TRUE(qor().setEnum(block, "textAnimationWritingStyle", "Character").hasValue());
  ASSERT_TRUE(qor().setFloat(block, "textAnimationOverlap", 0.75f).hasValue());
  // Comparing the whole struct shows that the overlap write, which came second, kept the style set
  // before it.
  EXPECT_EQ(propsOf(block), (TextAnimationProps{TextAnimationWritingStyle::Character, 0.75f}));
  ASSERT_TRUE(setTextAnimationWritingStyle(qor(), block, TextAnimationWritingStyle::Word).hasValue());
  EXPECT_EQ(propsOf(block).overlap, 0.75f);
  EXPECT_EQ(qor().getEnum(block, "textAnimationWritingStyle").value(), "Word");

  // Any finite overlap is stored as given; non-finite ones are refused
  // directly as they are by key.
  for (const float overlap : {-3.0f, 12.0f}) {
    // Unlike opacity, the overlap has no 0 to 1 limit, so -3 and 12 must come back unchanged and
    // not clamped.
    ASSERT_TRUE(setTextAnimationOverlap(qor(), block, overlap).hasValue());
    EXPECT_EQ(qor().getFloat(block, "textAnimationOverlap").value(), overlap);
  }
  EXPECT_EQ(errorIdOf(setTextAnimationOverlap(qor(), block, std::numeric_limits<float>::quiet_NaN())),
            "BLOCK.VALUE_NOT_FINITE");
  // 12 is the value left by the last pass of the loop, so the refused NaN did not replace it.
  EXPECT_EQ(propsOf(block).overlap, 12.0f);

  ASSERT_TRUE(qor().setEnum(block, "animationEasing", "EaseInOutSpring").hasValue());
  EXPECT_EQ(getAnimationEasing(qor(), block).value(), AnimationEasing::EaseInOutSpring);
  // The order is part of the check: the names are not sorted alphabetically, and comparing vectors
  // fails on a changed order as well as on a missing name.
  EXPECT_EQ(qor().getEnumValues("textAnimationWritingStyle").value(),
            (std::vector<std::string>{"Block", "Line", "Character", "Word"}));
  // Kept in a local variable so that begin() and end() in the loop belong to the same vector.
  const auto keys = qor().findAllProperties(block).value();
  for (const char* key : {"animationEasing", "textAnimationOverlap", "textAnimationWritingStyle"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
}

}  // namespace
}  // namespace qor::testing::appearance
