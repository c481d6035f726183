#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/designblocks/base/generator_links.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/generated_blocks.h"

namespace qor::designblocks {
namespace {

// What appendLinkedTo gives, each entity at its first place.
std::vector<ecs::Entity> linkedTo(const ecs::Registry& registry, ecs::Entity generator) {
  std::vector<ecs::Entity> found;
  appendLinkedTo(registry, generator, found);
  std::vector<ecs::Entity> out;
  for (const ecs::Entity e : found) {
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  }
  return out;
}

// Over many links made, moved and destroyed, a generator finds exactly the
// live entities whose relationship names it, in the order they were linked,
// and its list stays within a bound of them.
TEST(GeneratorLinks, AGeneratorFindsWhatNamesItNowAndNothingThatWent) {
  ecs::Registry registry;
  const ecs::Entity first = registry.create();
  const ecs::Entity second = registry.create();
  std::vector<ecs::Entity> kept;
  for (int i = 0; i < 1000; ++i) {
    const ecs::Entity e = registry.create();
    linkToGenerator(registry, e, first);
    if (i % 3 == 0) {
      registry.destroy(e);
    } else if (i % 3 == 1) {
      linkToGenerator(registry, e, second);
    } else {
      linkToGenerator(registry, e, first);  // linked again
      kept.push_back(e);
    }
  }
  EXPECT_EQ(linkedTo(registry, first), kept);
  EXPECT_EQ(linkedTo(registry, second).size(), 333u);
  EXPECT_LE(registry.get<GeneratedLinks>(first).value.size(), 4 * kept.size());
  for (const ecs::Entity e : kept) EXPECT_EQ(registry.get<GeneratorRelationship>(e).generator, first);

  // A link whose relationship was rewritten elsewhere is not found either.
  registry.replace<GeneratorRelationship>(kept.front(), GeneratorRelationship{second});
  EXPECT_EQ(linkedTo(registry, first), std::vector<ecs::Entity>(kept.begin() + 1, kept.end()));
  EXPECT_TRUE(linkedTo(registry, registry.create()).empty());
}

}  // namespace
}  // namespace qor::designblocks
