#include "engine/designblocks/base/document_page_dimensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

constexpr const char* kStackKey = "//velmar.qor/stack";

// The page size a scene records, found from the end of its child lists, is
// the one the order of all its pages gives: over seeded scenes of pages
// (generated or not, of fixed or automatic size), stacks holding pages and
// other blocks, blocks of other types, lists that name destroyed blocks,
// and now and then a page format.
TEST(DocumentPageDimensions, TheLastPageFoundFromTheEndIsTheLastOfAllPages) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ecs::Registry reg;
    const auto block = [&](const char* key) {
      const ecs::Entity e = reg.create();
      reg.emplace<DesignBlockType>(e, DesignBlockType{key});
      return e;
    };
    const auto child = [&](ecs::Entity holder) {
      const unsigned kind = random() % 6;
      if (kind == 5) {
        const ecs::Entity gone = reg.create();
        reg.destroy(gone);
        return gone;
      }
      const ecs::Entity e = block(kind < 3 ? kPageTypeKey : "//velmar.qor/graphic");
      if (kind < 3 && random() % 4 == 0) reg.emplace<GeneratedDesignBlockTag>(e);
      if (random() % 3 != 0) {
        const float side = static_cast<float>(10 + random() % 90);
        reg.emplace<layout::Size>(e, layout::Size{layout::LayoutValue::designUnits(side),
                                                  random() % 5 == 0 ? layout::LayoutValue::autoValue()
                                                                    : layout::LayoutValue::designUnits(side + 1)});
      }
      reg.getOrEmplace<scene::Children>(holder).value.push_back(e);
      return e;
    };
    const ecs::Entity root = block(kSceneTypeKey);
    reg.emplace<SceneProps>(root);
    if (random() % 8 == 0) reg.get<SceneProps>(root).pageFormatId = "format";
    if (random() % 10 != 0) reg.emplace<scene::Children>(root);
    for (unsigned i = random() % 8; reg.allOf<scene::Children>(root) && i > 0; --i) {
      if (random() % 3 == 0) {
        // Holding its type's props, as every stack does.
        const ecs::Entity stack = block(kStackKey);
        reg.emplace<Stack>(stack);
        reg.get<scene::Children>(root).value.push_back(stack);
        for (unsigned j = random() % 5; j > 0; --j) child(stack);
      } else {
        child(root);
      }
    }
    const std::optional<types::Size2> found = recordedScenePageDimensions(reg, root);
    const std::optional<types::Size2> ordered = documentPageDimensions(reg, root, scenePagesInChildOrder(reg, root));
    EXPECT_EQ(found, ordered);
  }
  ecs::Registry reg;
  EXPECT_FALSE(recordedScenePageDimensions(reg, ecs::nullEntity).has_value());
}

}  // namespace
}  // namespace qor::designblocks
