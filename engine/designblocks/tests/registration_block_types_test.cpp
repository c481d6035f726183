/*
 * Checks which block types the two registration functions put into a DesignBlocksRegistry, in what
 * order, and which class stands behind a key. Registration order is recovered from the registry's
 * own iteration and compared with a wanted sequence. The built-in types are registered before
 * those of the module, and the number of keys between the two calls marks where the module's
 * begin.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/designblocks/base/design_block.h"

namespace qor::designblocks {
namespace {

// forEach visits the newest entry first, so the collected keys are reversed to give the order of
// registration.
std::vector<std::string> keysInOrder(DesignBlocksRegistry& registry) {
  std::vector<std::string> keys;
  registry.forEach([&](const std::string& key, IDesignBlock&) { keys.push_back(key); });
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// Whether `keys` holds `expected` as a subsequence, in this order.
bool inOrder(const std::vector<std::string>& keys, const std::vector<std::string>& expected) {
  auto it = keys.begin();
  for (const auto& key : expected) {
    // The search goes on from the last match and never back: in a, b, c the sequence a, c is
    // found, while c, a fails because a does not occur from c onwards.
    it = std::find(it, keys.end(), key);
    if (it == keys.end()) return false;
  }
  return true;
}

TEST(MoreRegistration, BuiltInTypesComeFirstInTheirOrder) {
  DesignBlocksRegistry registry;
  registerBuiltInBlockTypes(registry);
  // Taken before the second registration, so it is also the index of the module's first key, used
  // below.
  const std::size_t builtIn = keysInOrder(registry).size();
  registerDesignBlocksModuleBlockTypes(registry);
  const std::vector<std::string> keys = keysInOrder(registry);
  // A set drops duplicates, so equal sizes mean that no key is listed twice.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  EXPECT_EQ(keys.front(), "//velmar.qor/graphic");
  EXPECT_EQ(keys[builtIn], "SolidBorder");
  // Other keys may stand between these, so a type added in the middle does not break this check;
  // the first and last keys are pinned separately.
  EXPECT_TRUE(inOrder(keys, {"//velmar.qor/graphic", "//velmar.qor/frame", "//velmar.qor/fill/color",
                             "//velmar.qor/fill/gradient/linear", "//velmar.qor/fill/gradient/radial",
                             "//velmar.qor/fill/gradient/conical", "//velmar.qor/scene", "//velmar.qor/camera",
                             "//velmar.qor/fill/image", "//velmar.qor/fill/video", "//velmar.qor/fill/pixelStream",
                             "//velmar.qor/animation/blur", "//velmar.qor/animation/baseline",
                             "//velmar.qor/animation/crop_zoom", "//velmar.qor/animation/blur_loop",
                             "//velmar.qor/animation/breathing_loop", "//velmar.qor/animation/block_swipe_text",
                             "SolidBorder", "SolidColorFill", "//velmar.qor/effect/adjustments",
                             "//velmar.qor/effect/cross_cut", "//velmar.qor/stack", "//velmar.qor/page",
                             "//velmar.qor/audio", "//velmar.qor/captionTrack", "//velmar.qor/shape/vector_path",
                             "//velmar.qor/shape/rect", "//velmar.qor/shape/ellipse", "//velmar.qor/shape/line",
                             "//velmar.qor/shape/star", "//velmar.qor/shape/polygon", "//velmar.qor/group",
                             "//velmar.qor/track", "//velmar.qor/image", "//velmar.qor/sticker",
                             "//velmar.qor/shapes/rect", "//velmar.qor/shapes/ellipse", "//velmar.qor/shapes/line",
                             "//velmar.qor/shapes/star", "//velmar.qor/shapes/polygon", "//velmar.qor/vector_path"}));
  EXPECT_EQ(keys.back(), "//velmar.qor/vector_path");
}

TEST(MoreRegistration, KeysFindTheirClasses) {
  DesignBlocksRegistry registry;
  registerBuiltInBlockTypes(registry);
  registerDesignBlocksModuleBlockTypes(registry);
  struct Case {
    const char* key;
    const char* typeName;
  };
  // Class names do not follow from the keys: shapes/star belongs to a Legacy class, and scene to a
  // class without the Block ending.
  const Case cases[] = {
      {"//velmar.qor/animation/crop_zoom", "qor::designblocks::CropZoomAnimationBlock"},
      {"//velmar.qor/camera", "qor::designblocks::CameraBlock"},
      {"//velmar.qor/fill/gradient/conical", "qor::designblocks::ConicalGradientBlock"},
      {"//velmar.qor/scene", "qor::designblocks::Scene"},
      {"//velmar.qor/audio", "qor::designblocks::AudioBlock"},
      {"//velmar.qor/effect/adjustments", "qor::designblocks::AdjustmentsBlock"},
      {"//velmar.qor/page", "qor::designblocks::PageBlock"},
      {"//velmar.qor/track", "qor::designblocks::TrackBlock"},
      {"//velmar.qor/shapes/star", "qor::designblocks::LegacyStarShapeBlock"},
      {"//velmar.qor/shapes/rect", "qor::designblocks::LegacyRectShapeBlock"},
  };
  for (const auto& c : cases) EXPECT_EQ(registry.get(c.key).typeName, c.typeName);
  // Keys are matched by exact spelling, and the spellings are mixed: crop_zoom has an underscore
  // while pixelStream is in camel case. Changing either style would lose the type.
  EXPECT_FALSE(registry.has("//velmar.qor/animation/cropZoom"));
  EXPECT_TRUE(registry.has("//velmar.qor/fill/pixelStream"));
  EXPECT_FALSE(registry.has("//velmar.qor/fill/pixel_stream"));
  // Two keys of one class get two instances.
  EXPECT_NE(&registry.get("//velmar.qor/track"), &registry.get("//velmar.qor/captionTrack"));
}

}  // namespace
}  // namespace qor::designblocks
