// The block state a host sets for content it provides.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "api/tests/blocks_test_support.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::testing {
namespace {

// Each test sets a block's state through the facade and then reads the entity's components and
// getState to see how it was kept. A pending or failed block carries one component for that state,
// and a ready block carries neither. The fixture's helpers look straight into the scene's
// registry, so a test can tell a wrong stored value from a wrong answer of the facade. They take a
// facade Block and convert it to its entity on the way.
class BlockStateTest : public BlocksTest {
 protected:
  ecs::Registry& reg() { return scene().registry; }
  bool hasPending(Block block) { return reg().allOf<designblocks::ExternalPendingState>(toEntity(block)); }
  bool hasError(Block block) { return reg().allOf<designblocks::ExternalErrorState>(toEntity(block)); }
  bool needsRender(Block block) { return reg().allOf<designblocks::NeedsRenderTag>(toEntity(block)); }
  void clearRenderRequest(Block block) { reg().remove<designblocks::NeedsRenderTag>(toEntity(block)); }
};

TEST_F(BlockStateTest, EachStateReplacesTheOther) {
  const Block block = newBlock();

  ASSERT_TRUE(qor().setState(block, BlockStatePending{0.25f}).hasValue());
  EXPECT_TRUE(hasPending(block));
  EXPECT_FALSE(hasError(block));
  EXPECT_FLOAT_EQ(reg().get<designblocks::ExternalPendingState>(toEntity(block)).progress, 0.25f);

  // The pending component from the previous step must go when the error arrives. If it stayed, the
  // block would be in two states at once.
  ASSERT_TRUE(qor().setState(block, BlockStateError{BlockStateErrorType::ImageDecoding}).hasValue());
  EXPECT_FALSE(hasPending(block));
  EXPECT_TRUE(hasError(block));

  // 1 is the upper end of the accepted range. Full progress still counts as pending, and only an
  // explicit ready state ends it.
  ASSERT_TRUE(qor().setState(block, BlockStatePending{1.0f}).hasValue());
  EXPECT_TRUE(hasPending(block));
  EXPECT_FALSE(hasError(block));

  ASSERT_TRUE(qor().setState(block, BlockStateReady{}).hasValue());
  EXPECT_FALSE(hasPending(block));
  EXPECT_FALSE(hasError(block));
}

// The host enum and the engine enum are separate types, so the pairs are written out by name
// instead of being cast from one to the other. Each pair is checked both ways, host to stored
// component and back through getState.
TEST_F(BlockStateTest, ErrorTypesAreStoredInTheEnginesNumbering) {
  const Block block = newBlock();
  const struct {
    BlockStateErrorType host;
    designblocks::BlockErrorType stored;
  } cases[] = {
      {BlockStateErrorType::AudioDecoding, designblocks::BlockErrorType::AUDIO_DECODING_UNSUPPORTED},
      {BlockStateErrorType::ImageDecoding, designblocks::BlockErrorType::IMAGE_DECODING_UNSUPPORTED},
      {BlockStateErrorType::FileFetch, designblocks::BlockErrorType::FILE_FETCH_FAILED},
      {BlockStateErrorType::Unknown, designblocks::BlockErrorType::UNKNOWN},
      {BlockStateErrorType::VideoDecoding, designblocks::BlockErrorType::VIDEO_DECODING_UNSUPPORTED},
  };
  // The block is reused, so from the second pair on setState also has to overwrite an error that
  // is already there.
  for (const auto& c : cases) {
    ASSERT_TRUE(qor().setState(block, BlockStateError{c.host}).hasValue());
    EXPECT_EQ(reg().get<designblocks::ExternalErrorState>(toEntity(block)).type, c.stored)
        << static_cast<int>(c.host);
    auto state = qor().getState(block);
    ASSERT_TRUE(state.hasValue());
    // Asserted before std::get, which throws when the variant holds another alternative.
    ASSERT_TRUE(std::holds_alternative<BlockStateError>(state.value())) << static_cast<int>(c.host);
    EXPECT_EQ(std::get<BlockStateError>(state.value()).type, c.host);
  }
}

TEST_F(BlockStateTest, PendingProgressOutsideZeroToOneChangesNothing) {
  const Block block = newBlock();
  // The error gives a refused call something to damage. If the pending state were written, or the
  // error removed, before the progress is checked, the loop below would see it.
  ASSERT_TRUE(qor().setState(block, BlockStateError{BlockStateErrorType::FileFetch}).hasValue());
  // NaN compares false with both bounds, so a check that only looks for values below 0 or above 1
  // would let it through.
  for (float progress : {-0.01f, 1.01f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()}) {
    auto result = qor().setState(block, BlockStatePending{progress});
    EXPECT_EQ(errorIdOf(result), "BLOCK.PENDING_PROGRESS_INVALID") << progress;
    EXPECT_TRUE(hasError(block));
    EXPECT_FALSE(hasPending(block));
  }
  // 0 is the lower end of the range and is accepted, replacing the error that survived the loop.
  ASSERT_TRUE(qor().setState(block, BlockStatePending{0.0f}).hasValue());
  auto state = qor().getState(block);
  ASSERT_TRUE(state.hasValue());
  ASSERT_TRUE(std::holds_alternative<BlockStatePending>(state.value()));
  EXPECT_FLOAT_EQ(std::get<BlockStatePending>(state.value()).progress, 0.0f);
}

TEST_F(BlockStateTest, EveryStateAsksForADrawAndRaisesComponentEvents) {
  const Block block = newBlock();
  // The new block may already carry the tag. Removing it first means that the tag seen below comes
  // from setState.
  clearRenderRequest(block);
  ASSERT_TRUE(qor().setState(block, BlockStateReady{}).hasValue());
  EXPECT_TRUE(needsRender(block));

  // The lambdas capture the counters by reference, so the counters are declared before the
  // connections and outlive them.
  int added = 0;
  int updated = 0;
  ecs::ScopedConnection onAdd =
      ecs::Sink(scene().getComponentAddedSignal<designblocks::ExternalPendingState>())
          .connectCallable([&](const entities::ComponentAddedEvent<designblocks::ExternalPendingState>&) { ++added; });
  ecs::ScopedConnection onUpdate =
      ecs::Sink(scene().getComponentUpdatedSignal<designblocks::ExternalPendingState>())
          .connectCallable(
              [&](const entities::ComponentUpdatedEvent<designblocks::ExternalPendingState>&) { ++updated; });
  // The same progress is set twice on purpose. The first call adds the component and the second
  // one, though nothing differs, still raises an update, which gives one event of each kind.
  ASSERT_TRUE(qor().setState(block, BlockStatePending{0.5f}).hasValue());
  ASSERT_TRUE(qor().setState(block, BlockStatePending{0.5f}).hasValue());
  EXPECT_EQ(added, 1);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(reg().get<designblocks::ExternalPendingState>(toEntity(block)).progress, 0.5f);
}

TEST_F(BlockStateTest, UnknownBlocksAreRefused) {
  const Block block = newBlock();
  // Destroying a real block leaves an id that was valid a moment ago, and both the setter and the
  // getter must refuse it.
  ASSERT_TRUE(qor().destroy(block).hasValue());
  EXPECT_EQ(errorIdOf(qor().setState(block, BlockStateReady{})), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().getState(block)), "BLOCK.UNKNOWN");
}

TEST_F(BlockStateTest, ReadyBlocksReadAsReady) {
  // No state was ever set here, so the answer has to come from the absence of a stored state, not
  // from an error.
  const Block block = newBlock();
  auto state = qor().getState(block);
  ASSERT_TRUE(state.hasValue());
  EXPECT_TRUE(std::holds_alternative<BlockStateReady>(state.value()));
}

}  // namespace
}  // namespace qor::testing
