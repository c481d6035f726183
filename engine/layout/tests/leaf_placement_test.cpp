// Leaves placed without flexbox nodes: random scenes of pages, stacks,
// groups, nested blocks, graphics and measured texts, with random sizes,
// edges, margins, rotations and directions, then random edits, lay out to
// the same frames as with a node for every block, and as a layout of the
// whole scene from scratch.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/designblocks/base/design_block.h"
#include "engine/layout/leaf_placement.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::layout::testing {
namespace {

const char* const kMeasuredKey = "measured-for-layout";

// A block type whose content wraps like text: the narrower the block, the
// higher its content; `lines` sets how much content a block holds. Counts
// its measurements.
class WrappingType final : public designblocks::DesignBlock<WrappingType, designblocks::Camera> {
 public:
  glm::vec2 measure(core::ServiceRegistry& /*services*/, Entity entity, glm::vec2 available, MeasureMode /*widthMode*/,
                    MeasureMode /*heightMode*/) const override {
    ++measurements;
    const auto found = lines.find(ecs::toIntegral(entity));
    const float amount = found == lines.end() ? 1.0f : found->second;
    return {available.x, std::ceil(amount * 300.0f / std::max(available.x, 1.0f)) * 11.3f};
  }
  mutable std::map<std::uint32_t, float> lines;
  mutable int measurements = 0;
};

class LeafScene : public LayoutFixture {
 public:
  using LayoutFixture::attach;
  using LayoutFixture::block;
  using LayoutFixture::child;
  using LayoutFixture::frame;
  using LayoutFixture::reg;
  using LayoutFixture::runAll;
  using LayoutFixture::services;

  LeafScene(unsigned seed, bool leavesAlone) : random_(seed) {
    types_ = &services.add(std::make_unique<designblocks::DesignBlocksRegistry>());
    auto type = std::make_unique<WrappingType>();
    wrapping = type.get();
    types_->add(kMeasuredKey, std::move(type));
    services.get<FlexboxLayoutService>().setPlacesLeavesAlone(leavesAlone);
  }

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  // Lengths with fractions, as the arithmetic of the placement rounds them.
  float amount(unsigned n) { return float(pick(n)) + float(pick(8)) * 0.37f; }

  LayoutValue length(bool points) {
    if (points || pick(3) != 0) return LayoutValue::designUnits(amount(300));
    switch (pick(4)) {
      case 0:
        return LayoutValue::percent(float(pick(100)) / 100.0f);
      case 1:
        return LayoutValue::undefined();
      case 2:
        return LayoutValue::autoValue();
      default:
        return LayoutValue::designUnits(std::nanf(""));
    }
  }
  // A random style, mostly that of a leaf that stands alone.
  void style(Entity e) {
    Position position;
    position.type = pick(6) == 0 ? PositionType::Relative : PositionType::Absolute;
    position.left = pick(5) == 0 ? length(false) : LayoutValue::designUnits(amount(400));
    position.top = pick(5) == 0 ? length(false) : LayoutValue::designUnits(amount(400));
    if (pick(4) == 0) position.right = length(false);
    if (pick(4) == 0) position.bottom = length(false);
    reg().emplaceOrReplace<Position>(e, position);
    const bool measured = reg().allOf<designblocks::CanMeasureTag>(e);
    LayoutValue height = length(false);
    if (measured && pick(3) != 0) height = pick(2) == 0 ? LayoutValue::autoValue() : LayoutValue::undefined();
    reg().emplaceOrReplace<Size>(e, pick(5) == 0 ? length(false) : length(true), height);
    if (pick(3) == 0) reg().emplaceOrReplace<Margin>(e, Margin{amount(9), amount(9), amount(9), amount(9)});
    if (pick(8) == 0) reg().emplaceOrReplace<FlexDirection>(e, FlexDirection(pick(4)));
    if (pick(4) == 0) {
      reg().emplaceOrReplace<scene::EulerRotation>(e, scene::EulerRotation{glm::vec3(0, 0, amount(3))});
    }
  }

  Entity leaf(Entity parent) {
    const Entity e = child(parent);
    if (pick(3) == 0) {
      reg().emplace<designblocks::CanMeasureTag>(e);
      reg().emplace<designblocks::DesignBlockType>(e, designblocks::DesignBlockType{kMeasuredKey});
      wrapping->lines[ecs::toIntegral(e)] = amount(5);
    }
    style(e);
    leaves.push_back(e);
    return e;
  }
  Entity container(Entity parent) {
    const Entity e = child(parent);
    switch (pick(3)) {
      case 0: {
        // A stack: its own size or its content's, items in flow and a few
        // placed ones.
        style(e);
        reg().emplaceOrReplace<FlexDirection>(e, FlexDirection(pick(4)));
        if (pick(2) == 0) reg().emplaceOrReplace<Size>(e, Size());
        for (unsigned i = 0, n = 1 + pick(4); i < n; ++i) {
          const Entity item = leaf(e);
          reg().patch<Position>(item, [](Position& p) { p.type = PositionType::Relative; });
        }
        for (unsigned i = 0, n = pick(3); i < n; ++i) leaf(e);
        break;
      }
      case 1:
        reg().emplace<designblocks::Group>(e);
        reg().emplace<DoNotLayoutTag>(e);
        for (unsigned i = 0, n = 1 + pick(4); i < n; ++i) leaf(e);
        break;
      default:
        style(e);
        for (unsigned i = 0, n = 1 + pick(4); i < n; ++i) leaf(e);
        break;
    }
    containers.push_back(e);
    return e;
  }
  void build() {
    sceneBlock = block();
    for (unsigned p = 0, pages = 1 + pick(3); p < pages; ++p) {
      const Entity page = child(sceneBlock);
      reg().emplace<designblocks::PageTag>(page);
      reg().emplace<Size>(page, 200.0f + amount(800), 200.0f + amount(800));
      reg().emplace<Position>(page, 0.0f, float(p) * 1100.0f);
      containers.push_back(page);
      for (unsigned i = 0, n = 5 + pick(30); i < n; ++i) {
        if (pick(5) == 0) {
          container(page);
        } else {
          leaf(page);
        }
      }
    }
  }

  Entity any(const std::vector<Entity>& from) {
    return from.empty() ? ecs::nullEntity : from[pick(static_cast<unsigned>(from.size()))];
  }
  // A block whose parent was destroyed keeps naming it until it is moved.
  void detach(Entity e) {
    const Entity parent = reg().get<scene::Parent>(e).value;
    if (reg().valid(parent)) reg().patch<scene::Children>(parent, [e](scene::Children& c) { std::erase(c.value, e); });
    reg().remove<scene::Parent>(e);
  }
  // One random edit of the scene.
  void edit() {
    std::erase_if(leaves, [&](Entity e) { return !reg().valid(e); });
    std::erase_if(containers, [&](Entity e) { return !reg().valid(e); });
    const Entity e = any(leaves);
    const Entity into = any(containers);
    if (e == ecs::nullEntity) return;
    switch (pick(14)) {
      case 0:
        style(e);
        break;
      case 1:
        reg().patch<Position>(e, [&](Position& p) { p.left = LayoutValue::designUnits(amount(500)); });
        break;
      case 2:
        reg().patch<Size>(e, [&](Size& s) { s.width = LayoutValue::designUnits(amount(200)); });
        break;
      case 3:
        leaf(into);
        break;
      case 4:
        detach(e);
        reg().destroy(e);
        break;
      case 5:
        if (into == e) break;
        detach(e);
        attach(e, into);
        break;
      case 6:
        // Content that measures otherwise.
        wrapping->lines[ecs::toIntegral(e)] = amount(6);
        reg().emplaceOrReplace<NeedsLayoutTag>(e);
        break;
      case 7:
        // A leaf that gets a child of its own.
        leaf(e);
        containers.push_back(e);
        break;
      case 8:
        reg().emplaceOrReplace<FlexDirection>(into, FlexDirection(pick(4)));
        break;
      case 9:
        if (reg().allOf<designblocks::PageTag>(into)) {
          reg().emplaceOrReplace<Size>(into, 100.0f + amount(900), 100.0f + amount(900));
        } else {
          style(into);
        }
        break;
      case 10:
        reg().patch<Position>(e, [&](Position& p) {
          p.type = p.type == PositionType::Absolute ? PositionType::Relative : PositionType::Absolute;
        });
        break;
      case 11:
        if (reg().allOf<DoNotLayoutTag>(e)) {
          reg().remove<DoNotLayoutTag>(e);
        } else {
          reg().emplace<DoNotLayoutTag>(e);
        }
        break;
      case 12:
        if (reg().allOf<designblocks::CanMeasureTag>(e)) {
          reg().remove<designblocks::CanMeasureTag>(e);
        } else {
          reg().emplace<designblocks::CanMeasureTag>(e);
          reg().emplaceOrReplace<designblocks::DesignBlockType>(e, designblocks::DesignBlockType{kMeasuredKey});
        }
        break;
      default:
        reg().patch<Position>(e, [&](Position& p) {
          p.left = LayoutValue::undefined();
          p.right = LayoutValue::designUnits(amount(100));
        });
        break;
    }
  }

  std::map<std::uint32_t, DesignBlockFrame> frames() {
    std::map<std::uint32_t, DesignBlockFrame> out;
    for (const Entity e : reg().view<DesignBlockFrame>()) out[ecs::toIntegral(e)] = reg().get<DesignBlockFrame>(e);
    return out;
  }
  void layOutFromScratch() {
    services.get<FlexboxLayoutService>().changes().everything = true;
    runAll();
  }

  Entity sceneBlock = ecs::nullEntity;
  std::vector<Entity> leaves;
  std::vector<Entity> containers;
  WrappingType* wrapping = nullptr;

 private:
  void TestBody() override {}
  std::mt19937 random_;
  designblocks::DesignBlocksRegistry* types_ = nullptr;
};

// Frames compared bit for bit (NaN with NaN): each block's frame in `seen`
// equals its frame in one of `wanted`. The flexbox layout of a node takes
// a length within a tolerance of its last one for the same, so a layout
// done step by step may end a rounding apart from one from scratch; a leaf
// placed alone matches one or the other.
bool sameVector(const glm::vec3& a, const glm::vec3& b) {
  for (int i = 0; i < 3; ++i) {
    if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  }
  return true;
}

void expectFramesOfEither(const std::map<std::uint32_t, DesignBlockFrame>& seen,
                          const std::vector<std::map<std::uint32_t, DesignBlockFrame>>& wanted) {
  for (const auto& frames : wanted) {
    for (const auto& [id, frame] : seen) EXPECT_TRUE(frames.contains(id)) << "block " << id << " has a frame";
    for (const auto& [id, frame] : frames) EXPECT_TRUE(seen.contains(id)) << "block " << id << " has no frame";
    if (seen.size() != frames.size()) return;
  }
  for (const auto& [id, frame] : seen) {
    const bool matches = std::any_of(wanted.begin(), wanted.end(), [&](const auto& frames) {
      const DesignBlockFrame& other = frames.at(id);
      return sameVector(frame.origin, other.origin) && sameVector(frame.dimensions, other.dimensions);
    });
    const DesignBlockFrame& first = wanted.front().at(id);
    EXPECT_TRUE(matches) << "block " << id << " at (" << frame.origin.x << ", " << frame.origin.y << ") "
                         << frame.dimensions.x << " x " << frame.dimensions.y << ", wanted (" << first.origin.x << ", "
                         << first.origin.y << ") " << first.dimensions.x << " x " << first.dimensions.y;
  }
}

TEST(LeafPlacementTest, LeavesLayOutAsNodesDoThroughRandomEdits) {
  // Seeds that once found a fault come first: 317 placed a measured block
  // with margins on its own a rounding off the height a layout of its owner
  // gives it; 949 left a node never laid out under an owner placed on its
  // own in a pass before and given a child while its owner's list was built
  // again; 1007 moved a block under a leaf, which stayed a leaf.
  std::vector<unsigned> seeds{317, 949, 1007};
  for (unsigned seed = 1; seed <= 100; ++seed) seeds.push_back(seed);
  for (const unsigned seed : seeds) {
    SCOPED_TRACE(seed);
    // The same scene and edits: leaves placed alone step by step, a node
    // for every block step by step, and the same laid out from scratch in
    // every round.
    LeafScene alone(seed, true);
    LeafScene nodes(seed, false);
    LeafScene scratch(seed, false);
    std::vector<LeafScene*> scenes{&alone, &nodes, &scratch};
    for (LeafScene* scene : scenes) scene->build();
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(round);
      alone.runAll();
      nodes.runAll();
      scratch.layOutFromScratch();
      expectFramesOfEither(alone.frames(), {nodes.frames(), scratch.frames()});
      if (::testing::Test::HasFailure()) return;
      // All scenes draw the same numbers.
      const unsigned edits = 1 + alone.pick(4);
      EXPECT_EQ(nodes.pick(4) + 1, edits);
      EXPECT_EQ(scratch.pick(4) + 1, edits);
      for (unsigned i = 0; i < edits; ++i) {
        for (LeafScene* scene : scenes) scene->edit();
      }
    }
  }
}

// A page of graphics placed absolutely lays out with nodes for the scene
// and the page alone; its texts are measured once, and again only when
// their content or width changes.
TEST(LeafPlacementTest, PlacedLeavesGetNoNodesAndKeepTheirMeasurements) {
  LeafScene t(7, true);
  t.sceneBlock = t.block();
  const Entity page = t.child(t.sceneBlock);
  t.reg().emplace<Size>(page, 800.0f, 600.0f);
  std::vector<Entity> graphics;
  for (int i = 0; i < 20; ++i) {
    const Entity e = t.child(page);
    t.reg().emplace<Position>(e, float(i) * 10.0f, 5.0f);
    t.reg().emplace<Size>(e, 9.0f, 9.0f);
    graphics.push_back(e);
  }
  const Entity text = t.child(page);
  t.reg().emplace<designblocks::CanMeasureTag>(text);
  t.reg().emplace<designblocks::DesignBlockType>(text, designblocks::DesignBlockType{kMeasuredKey});
  t.reg().emplace<Position>(text, 30.0f, 40.0f);
  t.reg().emplace<Size>(text, LayoutValue::designUnits(100.0f), LayoutValue::autoValue());
  t.runAll();
  auto& flexbox = t.services.get<FlexboxLayoutService>();
  EXPECT_EQ(flexbox.nodeCount(), 2u);
  EXPECT_EQ(flexbox.leafCount(), 21u);
  expectFrame(t.frame(graphics[3]), 30, 5, 9, 9);
  // ceil(300 / 100) lines of 11.3.
  expectFrame(t.frame(text), 30, 40, 100, 3 * 11.3f);
  EXPECT_EQ(t.wrapping->measurements, 1);

  struct Case {
    const char* name;
    std::function<void()> change;
    int measurements;
    DesignBlockFrame frame;
  };
  const Case cases[] = {
      {"moved", [&] { t.reg().patch<Position>(text, [](Position& p) { p.left.value = 50; }); }, 0,
       {{50, 40, 0}, {100, 3 * 11.3f, 0}}},
      {"another block added",
       [&] {
         const Entity e = t.child(page);
         t.reg().emplace<Position>(e, 1.0f, 1.0f);
         t.reg().emplace<Size>(e, 2.0f, 2.0f);
       },
       0, {{50, 40, 0}, {100, 3 * 11.3f, 0}}},
      {"the page resized", [&] { t.reg().emplaceOrReplace<Size>(page, 900.0f, 700.0f); }, 0,
       {{50, 40, 0}, {100, 3 * 11.3f, 0}}},
      {"narrower", [&] { t.reg().patch<Size>(text, [](Size& s) { s.width.value = 60; }); }, 1,
       {{50, 40, 0}, {60, 5 * 11.3f, 0}}},
      {"more content",
       [&] {
         t.wrapping->lines[ecs::toIntegral(text)] = 2.0f;
         t.reg().emplaceOrReplace<NeedsLayoutTag>(text);
       },
       1, {{50, 40, 0}, {60, 10 * 11.3f, 0}}},
      {"placed by its right edge",
       [&] {
         t.reg().patch<Position>(text, [](Position& p) {
           p.left = LayoutValue::undefined();
           p.right = LayoutValue::designUnits(40.0f);
         });
       },
       0, {{800, 40, 0}, {60, 10 * 11.3f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = t.wrapping->measurements;
    c.change();
    t.runAll();
    EXPECT_EQ(t.wrapping->measurements - before, c.measurements);
    expectFrame(t.frame(text), c.frame.origin.x, c.frame.origin.y, c.frame.dimensions.x, c.frame.dimensions.y);
  }
  // A page that turns its children right to left lays them out with nodes.
  t.reg().emplace<FlexDirection>(page, FlexDirection::RowReverse);
  t.runAll();
  EXPECT_EQ(flexbox.leafCount(), 0u);
  EXPECT_EQ(flexbox.nodeCount(), 2u + 22u);
}

// What makes a block a leaf that stands alone, one component at a time.
TEST(LeafPlacementTest, StandAloneLeafStyleTakesOnlyWhatPlacesAlone) {
  struct Case {
    const char* name;
    std::function<void(ecs::Registry&, Entity)> give;
    bool standsAlone;
  };
  const Case cases[] = {
      {"points", [](ecs::Registry&, Entity) {}, true},
      {"in flow", [](ecs::Registry& r, Entity e) { r.patch<Position>(e, [](Position& p) { p.type = PositionType::Relative; }); }, false},
      {"percent edge", [](ecs::Registry& r, Entity e) { r.patch<Position>(e, [](Position& p) { p.top = LayoutValue::percent(0.5f); }); }, false},
      {"unset edges", [](ecs::Registry& r, Entity e) { r.emplaceOrReplace<Position>(e, Position()); }, true},
      {"percent width", [](ecs::Registry& r, Entity e) { r.patch<Size>(e, [](Size& s) { s.width = LayoutValue::percent(1.0f); }); }, false},
      {"negative width", [](ecs::Registry& r, Entity e) { r.patch<Size>(e, [](Size& s) { s.width.value = -1.0f; }); }, false},
      {"auto height", [](ecs::Registry& r, Entity e) { r.patch<Size>(e, [](Size& s) { s.height = LayoutValue::autoValue(); }); }, false},
      {"auto height, measured",
       [](ecs::Registry& r, Entity e) {
         r.patch<Size>(e, [](Size& s) { s.height = LayoutValue::autoValue(); });
         r.emplace<designblocks::CanMeasureTag>(e);
       },
       true},
      {"auto height, measured, held by top and bottom",
       [](ecs::Registry& r, Entity e) {
         r.patch<Size>(e, [](Size& s) { s.height = LayoutValue::autoValue(); });
         r.patch<Position>(e, [](Position& p) { p.bottom = LayoutValue::designUnits(3.0f); });
         r.emplace<designblocks::CanMeasureTag>(e);
       },
       false},
      {"margins", [](ecs::Registry& r, Entity e) { r.emplace<Margin>(e, Margin{1, 2, 3, 4}); }, true},
      {"margin not a number", [](ecs::Registry& r, Entity e) { r.emplace<Margin>(e, Margin{std::nanf(""), 0, 0, 0}); }, false},
      {"reversed", [](ecs::Registry& r, Entity e) { r.emplace<FlexDirection>(e, FlexDirection::ColumnReverse); }, false},
      {"with a child", [](ecs::Registry& r, Entity e) { r.emplace<scene::Children>(e).value = {r.create()}; }, false},
      {"an empty list of children", [](ecs::Registry& r, Entity e) { r.emplace<scene::Children>(e); }, true},
      {"a group", [](ecs::Registry& r, Entity e) { r.emplace<designblocks::Group>(e); }, false},
      {"not laid out", [](ecs::Registry& r, Entity e) { r.emplace<DoNotLayoutTag>(e); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ecs::Registry registry;
    const Entity e = registry.create();
    registry.emplace<Position>(e, 10.0f, 20.0f);
    registry.emplace<Size>(e, 30.0f, 40.0f);
    c.give(registry, e);
    EXPECT_EQ(standAloneLeafStyle(registry, e).has_value(), c.standsAlone);
  }
}

}  // namespace
}  // namespace qor::layout::testing
