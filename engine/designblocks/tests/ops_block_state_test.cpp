/*
 * Checks how blocks record loading and failure as components, and how those records are read back.
 * The first tests push resource and shader results into a block through BlockStateOps and look at
 * the PendingState, WaitingOnResource and ErrorState left on it. Later ones write such components
 * by hand and read the reason text, or the summary over a block, its fill and its loop animation.
 * The remaining tests cover names for copies, the list of selected blocks and the choice of an
 * image source by width.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/resource.h"

namespace qor::designblocks {
namespace {

using resource::Resource;
using resource::ResourceError;
using resource::ResourceState;

// GoogleTest builds a new fixture for each test, so entities do not carry over between tests.
// Cases looped inside one test do share the registry and must clear it or use fresh entities.
class BlockStateTest : public ::testing::Test {
 protected:
  testing::OpsServices s;
  ecs::Registry& r() { return s.registry(); }

  // The entity carries a name and no block type, so the search for taken names has to work from
  // CommonDesignBlockProps alone.
  ecs::Entity named(const std::string& name) {
    const ecs::Entity e = r().create();
    r().emplace<CommonDesignBlockProps>(e, CommonDesignBlockProps{name});
    return e;
  }
};

// The failure text stays empty here; a test that needs one sets it on the result. Passing {} for
// the error selects the enumerator of value zero, which need not be the Unknown of the default
// argument.
Resource resourceIn(ResourceState state, ResourceError error = ResourceError::Unknown, int completed = 0,
                    int total = 0) {
  Resource res;
  res.state = state;
  res.error = error;
  res.completed = completed;
  res.total = total;
  return res;
}

TEST_F(BlockStateTest, ResourceLoadingUpdatesPendingAndWaiting) {
  const ecs::Entity b = r().create();
  BlockStateOps::applyResourceState(*s.scene, b, resourceIn(ResourceState::Pending, {}, 1, 4), "a.png",
                                    BlockErrorType::UNKNOWN);
  // ASSERT rather than EXPECT, because the next lines read the component and must not run when it
  // is absent.
  ASSERT_TRUE(r().allOf<PendingState>(b));
  EXPECT_EQ(r().get<PendingState>(b).completed, 1u);
  EXPECT_EQ(r().get<WaitingOnResource>(b).uri, "a.png");
  // The block already has both components now, so this report must overwrite them: completed goes
  // from 1 to 3 and the uri from a.png to b.png.
  BlockStateOps::applyResourceState(*s.scene, b, resourceIn(ResourceState::Pending, {}, 3, 4), "b.png",
                                    BlockErrorType::UNKNOWN);
  EXPECT_EQ(r().get<PendingState>(b).completed, 3u);
  EXPECT_EQ(r().get<WaitingOnResource>(b).uri, "b.png");
}

TEST_F(BlockStateTest, FailedResourcesRecordTheirKind) {
  // forced is the last argument of applyResourceState. While it is UNKNOWN the recorded type
  // follows from the resource's own error, and Cancelled, which has no matching type, stays
  // UNKNOWN.
  struct Case {
    ResourceError error;
    BlockErrorType forced;
    BlockErrorType expected;
  };
  const Case cases[] = {
      {ResourceError::FetchFailed, BlockErrorType::UNKNOWN, BlockErrorType::FILE_FETCH_FAILED},
      {ResourceError::ImageDecodingFailed, BlockErrorType::UNKNOWN, BlockErrorType::IMAGE_DECODING_UNSUPPORTED},
      {ResourceError::VideoDecodingFailed, BlockErrorType::UNKNOWN, BlockErrorType::VIDEO_DECODING_UNSUPPORTED},
      {ResourceError::AudioDecodingFailed, BlockErrorType::UNKNOWN, BlockErrorType::AUDIO_DECODING_UNSUPPORTED},
      {ResourceError::Unresolved, BlockErrorType::UNKNOWN, BlockErrorType::FILE_FETCH_FAILED},
      {ResourceError::Cancelled, BlockErrorType::UNKNOWN, BlockErrorType::UNKNOWN},
      {ResourceError::Unresolved, BlockErrorType::FILE_FETCH_FAILED, BlockErrorType::FILE_FETCH_FAILED},
  };
  for (const auto& c : cases) {
    // The trace prints the error as a number. Both Unresolved rows print the same one, so tell
    // them apart by the expected type or the forced value.
    SCOPED_TRACE(static_cast<int>(c.error));
    const ecs::Entity b = r().create();
    // Starting out as pending shows that a failure also ends the wait, rather than leaving the
    // block both pending and failed.
    r().emplace<PendingState>(b);
    BlockStateOps::applyResourceState(*s.scene, b, resourceIn(ResourceState::Failed, c.error), "x://y", c.forced);
    EXPECT_FALSE(r().allOf<PendingState>(b));
    ASSERT_TRUE(r().allOf<ErrorState>(b));
    EXPECT_EQ(r().get<ErrorState>(b).type, c.expected);
    EXPECT_EQ(r().get<ErrorState>(b).uri, "x://y");
  }
  // Why the load failed goes with the error, and a later failure replaces it.
  const ecs::Entity b = r().create();
  // The error is set by hand instead of through a table row because the reason text is a separate
  // field of the resource.
  Resource failed = resourceIn(ResourceState::Failed, ResourceError::FetchFailed);
  failed.failure = "HTTP status 404";
  BlockStateOps::applyResourceState(*s.scene, b, failed, "x://y", BlockErrorType::UNKNOWN);
  EXPECT_EQ(r().get<ErrorState>(b).reason, "HTTP status 404");
  failed.failure.clear();
  BlockStateOps::applyResourceState(*s.scene, b, failed, "x://z", BlockErrorType::UNKNOWN);
  // The expected value names a type and a uri only, so its reason is empty: the HTTP text of the
  // first failure must be gone, not kept beside the new uri.
  EXPECT_EQ(r().get<ErrorState>(b), (ErrorState{BlockErrorType::FILE_FETCH_FAILED, "x://z"}));
}

TEST_F(BlockStateTest, ReadyResourceKeepsShaderErrorsAndReadyShaderKeepsOthers) {
  const ecs::Entity b = r().create();
  r().emplace<ErrorState>(b, ErrorState{BlockErrorType::FILE_FETCH_FAILED, "u"});
  BlockStateOps::applyResourceState(*s.scene, b, resourceIn(ResourceState::Ready), "u", BlockErrorType::UNKNOWN);
  EXPECT_FALSE(r().allOf<ErrorState>(b));

  // A block holds a single ErrorState, and its type tells which side reported it. A ready resource
  // clears the fetch error above but must leave a shader error alone, or a broken shader would
  // look repaired as soon as an image arrives. The previous call removed the component, which is
  // why emplace can add it again.
  r().emplace<ErrorState>(b, ErrorState{BlockErrorType::SHADER_COMPILATION_FAILED, ""});
  BlockStateOps::applyResourceState(*s.scene, b, resourceIn(ResourceState::Ready), "u", BlockErrorType::UNKNOWN);
  EXPECT_TRUE(r().allOf<ErrorState>(b));
  // The optional has three cases: empty means still compiling, a null pointer inside means
  // compilation failed, and a real pointer means the shader is ready. What it points to does not
  // matter here.
  BlockStateOps::applyShaderState(*s.scene, b, "k", std::optional<std::shared_ptr<int>>(std::make_shared<int>(1)));
  EXPECT_FALSE(r().allOf<ErrorState>(b));

  r().emplace<ErrorState>(b, ErrorState{BlockErrorType::IMAGE_DECODING_UNSUPPORTED, "u"});
  // Pending and error are handled apart: the ready shader ends the wait although the image error
  // is not its to clear.
  r().emplace<PendingState>(b);
  BlockStateOps::applyShaderState(*s.scene, b, "k", std::optional<std::shared_ptr<int>>(std::make_shared<int>(1)));
  EXPECT_TRUE(r().allOf<ErrorState>(b));
  EXPECT_FALSE(r().allOf<PendingState>(b));
}

TEST_F(BlockStateTest, CompilingShaderKeepsResourceCountersAndFailureDropsTheUri) {
  const ecs::Entity b = r().create();
  // The block is already waiting for an image, 2 of 5 done. A compiling shader has no counters of
  // its own, so it must not reset these or replace the uri.
  r().emplace<PendingState>(b, PendingState{2, 5, false});
  r().emplace<WaitingOnResource>(b, WaitingOnResource{"image"});
  BlockStateOps::applyShaderState(*s.scene, b, "shader", std::optional<std::shared_ptr<int>>());
  EXPECT_EQ(r().get<PendingState>(b), (PendingState{2, 5, false}));
  EXPECT_EQ(r().get<WaitingOnResource>(b).uri, "image");

  // With nothing pending yet, the compiling shader does create the records: default counters, and
  // its key as the thing waited for.
  const ecs::Entity fresh = r().create();
  BlockStateOps::applyShaderState(*s.scene, fresh, "shader", std::optional<std::shared_ptr<int>>());
  EXPECT_EQ(r().get<PendingState>(fresh), PendingState{});
  EXPECT_EQ(r().get<WaitingOnResource>(fresh).uri, "shader");

  r().emplace<ErrorState>(b, ErrorState{BlockErrorType::FILE_FETCH_FAILED, "image"});
  // This optional is not empty; it holds a null pointer, which is the failed case and not the
  // compiling one.
  BlockStateOps::applyShaderState(*s.scene, b, "shader", std::optional<std::shared_ptr<int>>(nullptr));
  // The old uri named the image, so keeping it would blame the wrong resource for a shader
  // failure. With an empty uri the reason text below has no parentheses.
  EXPECT_EQ(r().get<ErrorState>(b), (ErrorState{BlockErrorType::SHADER_COMPILATION_FAILED, ""}));
  EXPECT_FALSE(r().allOf<PendingState>(b));
  EXPECT_EQ(collectBlockErrorReasons(*s.scene, b), "SHADER_COMPILATION_FAILED");
}

TEST_F(BlockStateTest, ReasonTexts) {
  const ecs::Entity b = r().create();
  // A block without any error component also reads UNKNOWN, so this text cannot be used to find
  // out whether there is an error.
  EXPECT_EQ(collectBlockErrorReasons(*s.scene, b), "UNKNOWN");
  r().emplace<ErrorState>(b, ErrorState{BlockErrorType::FILE_FETCH_FAILED, "https://x/a.png"});
  EXPECT_EQ(collectBlockErrorReasons(*s.scene, b), "FILE_FETCH_FAILED (https://x/a.png)");
  r().replace<ErrorState>(b, ErrorState{BlockErrorType::FILE_FETCH_FAILED, "https://x/a.png", {}, "HTTP status 404"});
  EXPECT_EQ(collectBlockErrorReasons(*s.scene, b), "FILE_FETCH_FAILED: HTTP status 404 (https://x/a.png)");
  // The full pattern is type, colon, reason, then the uri and the third field in parentheses.
  // Empty parts vanish together with their punctuation, as the shorter texts above show.
  r().replace<ErrorState>(b, ErrorState{BlockErrorType::FILE_FETCH_FAILED, "f.ttf", "the default font", "gone"});
  EXPECT_EQ(collectBlockErrorReasons(*s.scene, b), "FILE_FETCH_FAILED: gone (f.ttf, the default font)");
  // The ErrorState from before is still on the block, so this shows that the external error takes
  // precedence and brings no uri or reason along.
  r().emplace<ExternalErrorState>(b, ExternalErrorState{BlockErrorType::VIDEO_DECODING_UNSUPPORTED});
  EXPECT_EQ(collectBlockErrorReasons(*s.scene, b), "VIDEO_DECODING_UNSUPPORTED");
  // A number without a known name gives UNKNOWN; the text does not fall back to the ErrorState
  // that is still there.
  r().replace<ExternalErrorState>(b, ExternalErrorState{static_cast<BlockErrorType>(9)});
  EXPECT_EQ(collectBlockErrorReasons(*s.scene, b), "UNKNOWN");
}

TEST_F(BlockStateTest, SummaryOverBlockAndRenderBlocks) {
  const ecs::Entity block = r().create();
  const ecs::Entity fill = r().create();
  const ecs::Entity loop = r().create();
  // The Fill and BlockAnimations components are the links by which the summary gets from the block
  // to its render blocks; the entities have no other relation.
  r().emplace<Fill>(block, Fill{true, fill});
  animation::BlockAnimations animations;
  animations.loop = loop;
  r().emplace<animation::BlockAnimations>(block, animations);

  EXPECT_FALSE(DesignBlockUtils::getBlockError(*s.scene, block).has_value());
  EXPECT_FALSE(DesignBlockUtils::getBlockPendingProgress(*s.scene, block).has_value());

  r().emplace<PendingState>(block, PendingState{1, 2, false});
  // The block itself is only pending, so the error found comes from its fill.
  r().emplace<ErrorState>(fill, ErrorState{BlockErrorType::IMAGE_DECODING_UNSUPPORTED, ""});
  EXPECT_EQ(DesignBlockUtils::getBlockError(*s.scene, block), BlockErrorType::IMAGE_DECODING_UNSUPPORTED);
  r().remove<ErrorState>(fill);
  EXPECT_FALSE(DesignBlockUtils::getBlockError(*s.scene, block).has_value());

  r().emplace<PendingState>(loop, PendingState{0, 0, false});  // total 0 counts as 0
  r().emplace<ExternalPendingState>(fill, ExternalPendingState{0.9f});
  // The progress is the plain mean over the three pending entities: 1 of 2 gives 0.5, the external
  // value 0.9 is taken as it is, and 0 of 0 gives 0, so about 0.467.
  EXPECT_FLOAT_EQ(*DesignBlockUtils::getBlockPendingProgress(*s.scene, block), (0.5f + 0.9f + 0.0f) / 3.0f);

  r().emplace<ErrorState>(block, ErrorState{BlockErrorType::FILE_FETCH_FAILED, ""});
  r().emplace<ExternalErrorState>(block, ExternalErrorState{BlockErrorType::AUDIO_DECODING_UNSUPPORTED});
  r().emplace<ErrorState>(loop, ErrorState{BlockErrorType::SHADER_COMPILATION_FAILED, ""});
  // Three errors compete now. The block's external error wins over its own ErrorState and over the
  // one on the loop.
  EXPECT_EQ(DesignBlockUtils::getBlockError(*s.scene, block), BlockErrorType::AUDIO_DECODING_UNSUPPORTED);

  // A destroyed render block is not visited.
  r().destroy(loop);
  // The fill's error went earlier and the block's two go here, so only the loop's could still be
  // reported. BlockAnimations keeps the id of the destroyed entity, which must therefore be
  // checked before use.
  r().remove<ExternalErrorState, ErrorState>(block);
  EXPECT_FALSE(DesignBlockUtils::getBlockError(*s.scene, block).has_value());
}

TEST_F(BlockStateTest, DuplicateNames) {
  struct Case {
    std::vector<std::string> others;
    std::string source;
    std::string expected;
  };
  // A suffix is a space and ASCII digits in parentheses at the end; anything else counts as part
  // of the base and gets " (2)" appended. The counter skips taken names: "Image (2)" would become
  // 3, but that exists, so 4. The largest number read as a suffix is 2147483647, and raising it
  // must not overflow; one more is treated as plain text.
  const std::vector<Case> cases = {
      {{}, "Image", "Image (2)"},
      {{"Image (3)"}, "Image (2)", "Image (4)"},
      {{"Image (2)"}, "Image", "Image (3)"},
      {{}, "A (2) (5)", "A (2) (6)"},
      {{}, "Copy (x)", "Copy (x) (2)"},
      {{}, "", ""},
      {{}, "(7)", "(7) (2)"},
      {{}, "Name(3)", "Name(3) (2)"},
      {{}, "Name ()", "Name () (2)"},
      {{}, "Name (\xd9\xa3)", "Name (\xd9\xa3) (2)"},  // a non-ASCII digit is no suffix
      {{}, " (0)", " (1)"},
      {{}, "Big (2147483647)", "Big (2147483648)"},
      {{}, "Huge (2147483648)", "Huge (2147483648) (2)"},
      {{}, "Huger (99999999999999999999999)", "Huger (99999999999999999999999) (2)"},
      {{}, "Neg (-3)", "Neg (-3) (2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // Names left by the previous case would count as taken and shift the expected numbers.
    r().clear();
    for (const auto& other : c.others) named(other);
    const ecs::Entity source = named(c.source);
    // The budget of 65536 bytes is far above these names, so nothing is shortened in this test.
    EXPECT_EQ(DesignBlockUtils::makeDuplicateName(*s.scene, source, 1 << 16), c.expected);
  }
  // An entity without CommonDesignBlockProps is handled like one with an empty name.
  const ecs::Entity unnamed = r().create();
  EXPECT_EQ(DesignBlockUtils::makeDuplicateName(*s.scene, unnamed, 1 << 16), "");
}

// A copy's name keeps to the budget of names, so that the scene saved with
// it loads again: the end of the base gives way to the suffix, by whole
// UTF-8 characters; with no room for a suffix the copy keeps the name.
TEST_F(BlockStateTest, DuplicateNamesKeepToTheBudget) {
  // The budget counts bytes, not characters, matching std::string::size().
  struct Case {
    std::vector<std::string> others;
    std::string source;
    std::size_t budget;
    std::string expected;
  };
  // The suffix is reserved first and the base gets the rest. " (10)" takes 5 of 9 bytes, leaving
  // "Imag"; whether a name is taken is judged after this cut, hence "Imag (11)" in the next row.
  // For the three é, 5 bytes remain and hold two of them. With a budget of 7 only 3 bytes remain,
  // too few for the four-byte emoji, so the base is empty.
  const std::vector<Case> cases = {
      {{}, "Image", 9, "Image (2)"},
      {{}, "Image", 8, "Imag (2)"},
      {{}, "Image (9)", 9, "Imag (10)"},
      {{"Imag (10)"}, "Image (9)", 9, "Imag (11)"},
      {{}, "\xc3\xa9\xc3\xa9\xc3\xa9", 9, "\xc3\xa9\xc3\xa9 (2)"},  // "ééé": no half of an é
      {{}, "\xf0\x9f\x98\x80x", 9, "\xf0\x9f\x98\x80x (2)"},  // fits as it is
      {{}, "\xf0\x9f\x98\x80xy", 8, "\xf0\x9f\x98\x80 (2)"},
      {{}, "\xf0\x9f\x98\x80xy", 7, " (2)"},
      {{}, "Name", 3, "Name"},
      {{}, "Name", 0, "Name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " within " + std::to_string(c.budget));
    r().clear();
    for (const auto& other : c.others) named(other);
    const ecs::Entity source = named(c.source);
    const std::string copy = DesignBlockUtils::makeDuplicateName(*s.scene, source, c.budget);
    EXPECT_EQ(copy, c.expected);
    // A name kept for lack of room may exceed the budget, as "Name" does with 4 bytes against 3,
    // so the size is checked only for names that changed.
    if (c.expected != c.source) {
      EXPECT_LE(copy.size(), c.budget);
    }
  }
}

TEST_F(BlockStateTest, SelectedBlocksSkipGeneratedAndRenderBlocks) {
  const ecs::Entity a = s.block();
  const ecs::Entity generated = s.block();
  const ecs::Entity notSelected = s.block();
  // Tagged as selected like the others, but without what s.block() adds to make an entity a block.
  const ecs::Entity noType = r().create();
  for (ecs::Entity e : {a, generated, noType}) r().emplace<selection::SelectedTag>(e);
  r().emplace<GeneratedDesignBlockTag>(generated);
  (void)notSelected;
  // The braces make a list with the one element a; parentheses could be read as a vector of that
  // many elements.
  EXPECT_EQ(DesignBlockUtils::getSelectedBlocks(*s.scene), std::vector<ecs::Entity>{a});
}

TEST_F(BlockStateTest, SourceForWidth) {
  types::SourceSet sources{{"s", 400, 1}, {"m", 800, 1}, {"l", 1600, 1}};
  using P = std::pair<std::string, std::uint32_t>;
  // The smallest width that is at least the wanted one is picked, so 500 gives 800 and an image is
  // not scaled up. An exact match counts, and beyond the largest width the largest is used.
  EXPECT_EQ(DesignBlockUtils::pickSourceForWidth(sources, 500), (P{"m", 800}));
  EXPECT_EQ(DesignBlockUtils::pickSourceForWidth(sources, 800), (P{"m", 800}));
  EXPECT_EQ(DesignBlockUtils::pickSourceForWidth(sources, 2000), (P{"l", 1600}));
  EXPECT_EQ(DesignBlockUtils::pickSourceForWidth(sources, 0), (P{"s", 400}));
}

}  // namespace
}  // namespace qor::designblocks
