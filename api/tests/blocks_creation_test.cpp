// Creating, duplicating and destroying blocks through the facade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/blocks_test_support.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_cache.h"

namespace qor::testing {
namespace {

// Drives the facade and then looks into the registry for what the facade does not show, such as
// components, parents, tags and the number of living entities. Refusals are judged by their error
// id and, where entities could leak, by a live count taken before and after. typeOf turns a failed
// lookup into the error id in angle brackets, so a mismatch prints something like <BLOCK.UNKNOWN>
// instead of reading a value that is not there. Feature switches and scopes are set before the
// call they govern.
std::string typeOf(QOR& api, Block block) {
  auto type = api.getType(block);
  return type.hasValue() ? type.value() : "<" + std::string(type.error().id()) + ">";
}

TEST_F(BlocksTest, CreateTakesABareKindOrAFullKey) {
  for (const std::string key : {"graphic", "//velmar.qor/graphic"}) {
    auto block = qor().create(key);
    ASSERT_TRUE(block.hasValue()) << key;
    EXPECT_EQ(typeOf(qor(), block.value()), "//velmar.qor/graphic") << key;
    // Creation does not attach: the block stays without a parent until the caller puts it
    // somewhere.
    EXPECT_FALSE(scene().registry.allOf<scene::Parent>(toEntity(block.value()))) << key;
  }
  auto page = qor().create("page");
  ASSERT_TRUE(page.hasValue());
  EXPECT_EQ(typeOf(qor(), page.value()), "//velmar.qor/page");
}

// The key is normalised first, and the error reports the full form. An empty key becomes the bare
// prefix, which names no type. "fill/color" becomes a known type, but one that create does not
// hand out, so it gets the other error id.
TEST_F(BlocksTest, CreateRefusesKeysItMayNotMake) {
  const auto countBefore = scene().registry.alive();
  const struct {
    std::string key;
    const char* id;
    const char* type;  // expected "type" parameter, nullptr for none
  } cases[] = {
      {"", "BLOCK.UNKNOWN_BLOCK_TYPE", "//velmar.qor/"},
      {"spaceship", "BLOCK.UNKNOWN_BLOCK_TYPE", "//velmar.qor/spaceship"},
      {"scene", "BLOCK.SCENE_CREATE_DIFFERENT", nullptr},
      {"group", "BLOCK.CREATION_NOT_ALLOWED", "//velmar.qor/group"},
      {"stack", "BLOCK.CREATION_NOT_ALLOWED", "//velmar.qor/stack"},
      {"camera", "BLOCK.CREATION_NOT_ALLOWED", "//velmar.qor/camera"},
      {"fill/color", "BLOCK.CREATION_NOT_ALLOWED", "//velmar.qor/fill/color"},
      {"//velmar.qor/shape/star", "BLOCK.CREATION_NOT_ALLOWED", "//velmar.qor/shape/star"},
  };
  for (const auto& c : cases) {
    auto result = qor().create(c.key);
    ASSERT_FALSE(result.hasValue()) << c.key;
    EXPECT_EQ(result.error().id(), c.id) << c.key;
    if (c.type != nullptr) {
      EXPECT_EQ(stringParam(result.error(), "type"), c.type) << c.key;
    } else {
      // The scene has an error of its own that carries no parameters at all, so the whole list
      // must be empty, not just the type.
      EXPECT_TRUE(paramsOf(result.error()).empty()) << c.key;
    }
  }
  // Counted once after all the rows, so a leak shows up here without telling which key caused it.
  EXPECT_EQ(scene().registry.alive(), countBefore) << "a refused creation left entities behind";
}

// Left and top hold a real zero, while right and bottom stay undefined. For those two only the
// unit is compared, which leaves the number beside an undefined unit open.
TEST_F(BlocksTest, CreatedBlocksStartAtTheOriginWithADefaultSize) {
  const Block block = newBlock("graphic");
  const auto& position = scene().registry.get<layout::Position>(toEntity(block));
  EXPECT_EQ(position.left, layout::LayoutValue::designUnits(0.0f));
  EXPECT_EQ(position.top, layout::LayoutValue::designUnits(0.0f));
  EXPECT_EQ(position.right.unit, layout::LayoutUnit::Undefined);
  EXPECT_EQ(position.bottom.unit, layout::LayoutUnit::Undefined);
  EXPECT_EQ(position.type, layout::PositionType::Absolute);
  EXPECT_EQ(scene().registry.get<layout::Size>(toEntity(block)), layout::Size(100.0f, 100.0f));
}

// The default wording belongs to the text kind and is set when it is created; a caption also holds
// text but must start empty.
TEST_F(BlocksTest, ANewTextSaysText) {
  const Block text = qor().create("text").value();
  EXPECT_EQ(qor().getString(text, "text/text").value(), "Text");
  // Other blocks that hold text, and texts the engine makes, do not.
  settings().features.videoCaptionsEnabled = true;
  const Block caption = qor().create("caption").value();
  EXPECT_EQ(qor().getString(caption, "caption/text").value(), "");
}

// A new scene starts with empty media caches.
TEST_F(BlocksTest, ANewSceneEmptiesTheMediaCaches) {
  // The least an image has to implement, so the cache can be filled without loading or decoding
  // anything.
  struct Picture : compute::IImage {
    compute::ImageType getType() const override { return compute::ImageType::SVG; }
    float getWidth() const override { return 1.0f; }
    float getHeight() const override { return 1.0f; }
  };
  auto& images = services().get<compute::ImageCache>();
  images.addImage("buffer://1", std::make_shared<Picture>());
  // Makes sure the entry is really there first; otherwise the failed lookup after the new scene
  // would prove nothing.
  ASSERT_TRUE(images.get("buffer://1"));
  createSceneWithPage();
  EXPECT_FALSE(images.get("buffer://1"));
  // The byte total is kept beside the entries. Dropping the entries without resetting it would
  // leave the cache counting bytes it no longer holds.
  EXPECT_EQ(images.totalBytes, 0u);
}

// The switch is read at each call, so turning it on takes effect at once in the same scene. While
// it is off the refusal has its own error id, which tells a disabled feature from a type that
// create never makes.
TEST_F(BlocksTest, CaptionTracksNeedTheCaptionsFeature) {
  settings().features.videoCaptionsEnabled = false;
  const auto countBefore = scene().registry.alive();
  auto refused = qor().create("captionTrack");
  EXPECT_EQ(errorIdOf(refused), "BLOCK.CAPTION_TRACKS_DISABLED");
  EXPECT_EQ(scene().registry.alive(), countBefore);

  settings().features.videoCaptionsEnabled = true;
  auto made = qor().create("captionTrack");
  ASSERT_TRUE(made.hasValue());
  EXPECT_EQ(typeOf(qor(), made.value()), "//velmar.qor/captionTrack");
}

TEST_F(BlocksTest, CreateFillTakesTheSevenFillKinds) {
  auto color = qor().createFill("color");
  ASSERT_TRUE(color.hasValue());
  EXPECT_EQ(typeOf(qor(), color.value()), "//velmar.qor/fill/color");
  // Fills are render blocks: they carry the tag for that and have no layout position, unlike a
  // block made by create.
  EXPECT_TRUE(scene().registry.allOf<designblocks::RenderBlockTag>(toEntity(color.value())));
  EXPECT_FALSE(scene().registry.allOf<layout::Position>(toEntity(color.value())));

  auto linear = qor().createFill("//velmar.qor/fill/gradient/linear");
  ASSERT_TRUE(linear.hasValue());
  EXPECT_EQ(typeOf(qor(), linear.value()), "//velmar.qor/fill/gradient/linear");

  // "graphic" is a valid block kind, but here it gets the fill prefix and becomes
  // "//velmar.qor/fill/graphic", which names no fill. The error reports that full key.
  auto graphic = qor().createFill("graphic");
  EXPECT_EQ(errorIdOf(graphic), "BLOCK.UNKNOWN_FILL_TYPE");
  EXPECT_EQ(stringParam(graphic.error(), "type"), "//velmar.qor/fill/graphic");
}

// A trailing number in brackets is read as a counter and raised until the name is free: "Title
// (9)" would give 10, which another block holds, so the copy gets 11. A name without a counter
// continues at 2, and an empty name stays empty.
TEST_F(BlocksTest, DuplicateNamesTheCopyAfterTheFreeCounter) {
  const struct {
    const char* source;
    std::vector<const char*> others;
    const char* expected;
  } cases[] = {
      {"", {}, ""},
      {"Photo", {}, "Photo (2)"},
      {"Title (9)", {"Title (10)"}, "Title (11)"},
      {"Photo (2)", {}, "Photo (3)"},
  };
  for (const auto& c : cases) {
    const auto setName = [&](Block block, const std::string& name) {
      scene().registry.patch<designblocks::CommonDesignBlockProps>(
          toEntity(block), [&](designblocks::CommonDesignBlockProps& props) { props.name = name; });
    };
    const Block source = newBlock();
    setName(source, c.source);
    std::vector<Block> others;
    for (const char* name : c.others) {
      others.push_back(newBlock());
      setName(others.back(), name);
    }
    // Passing false leaves the copy without a parent, so only its name is of interest here.
    auto copy = qor().duplicate(source, false);
    ASSERT_TRUE(copy.hasValue()) << c.source;
    EXPECT_NE(copy.value(), source);
    EXPECT_EQ(scene().registry.get<designblocks::CommonDesignBlockProps>(toEntity(copy.value())).name, c.expected)
        << c.source;
    // Clean up so the names of one case do not reach the next.
    for (Block block : others) ASSERT_TRUE(qor().destroy(block).hasValue());
    ASSERT_TRUE(qor().destroy(source).hasValue());
    ASSERT_TRUE(qor().destroy(copy.value()).hasValue());
  }
}

// The copy goes directly behind its source and not to the end of the list: copying the first of
// two children puts the copy between them. Attaching is the default; with false the copy has no
// parent component at all.
TEST_F(BlocksTest, DuplicateAttachesTheCopyRightAfterTheSource) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block first = createBlockIn("//velmar.qor/graphic", page);
  const Block second = createBlockIn("//velmar.qor/graphic", page);

  auto attached = qor().duplicate(first);
  ASSERT_TRUE(attached.hasValue());
  auto children = qor().getChildren(page);
  ASSERT_TRUE(children.hasValue());
  EXPECT_EQ(children.value(), (std::vector<Block>{first, attached.value(), second}));

  auto loose = qor().duplicate(first, false);
  ASSERT_TRUE(loose.hasValue());
  EXPECT_FALSE(scene().registry.allOf<scene::Parent>(toEntity(loose.value())));
}

// The copy is marked with a tag that keeps the source page as its reference, and this tag, not a
// finished position, is what the test looks for.
TEST_F(BlocksTest, DuplicatedPagesArePlacedNextToTheirSource) {
  auto [sceneBlock, page] = createSceneWithPage();
  auto copy = qor().duplicate(page);
  ASSERT_TRUE(copy.hasValue());
  const auto* tag = scene().registry.tryGet<designblocks::NeedsFreeLayoutAutoPositionTag>(toEntity(copy.value()));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->referencePage, toEntity(page));
}

// Both scopes are deferred and the block's own flags are off, so each call is refused before it
// changes anything.
TEST_F(BlocksTest, DuplicateAndDestroyAskTheirScopes) {
  const Block block = newBlock();
  enforceScopes(true);
  settings().globalScopes.lifecycle.duplicate = types::GlobalScopeState::Defer;
  settings().globalScopes.lifecycle.destroy = types::GlobalScopeState::Defer;
  const auto countBefore = scene().registry.alive();

  auto copy = qor().duplicate(block);
  EXPECT_EQ(errorIdOf(copy), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(messageOf(copy.error()), "Duplication of this block is not allowed. Missing scope: \"lifecycle/duplicate\"");
  auto destroyed = qor().destroy(block);
  EXPECT_EQ(errorIdOf(destroyed), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(destroyed.error(), "scope"), "lifecycle/destroy");
  EXPECT_EQ(scene().registry.alive(), countBefore);
  // A copy made and a block destroyed by mistake would cancel out in the count, so the block
  // itself is asked for too.
  EXPECT_TRUE(qor().isValid(block));

  // With enforcement off the same block's flags are not looked at.
  enforceScopes(false);
  EXPECT_TRUE(qor().duplicate(block).hasValue());
  EXPECT_TRUE(qor().destroy(block).hasValue());
}

TEST_F(BlocksTest, DestroyRemovesTheBlockOnceAndRefusesCameras) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block child = createBlockIn("//velmar.qor/graphic", page);
  ASSERT_TRUE(qor().destroy(child).hasValue());
  EXPECT_FALSE(qor().isValid(child));
  // The fallback is a list with one block in it, so a failed getChildren cannot pass for an empty
  // list of children.
  EXPECT_EQ(qor().getChildren(page).valueOr(std::vector<Block>{Block{1}}), std::vector<Block>{});
  auto again = qor().destroy(child);
  EXPECT_EQ(errorIdOf(again), "BLOCK.UNKNOWN");
  EXPECT_EQ(intParam(again.error(), "block"), static_cast<std::int64_t>(child));

  // create refuses cameras, so the one that came with the scene is looked up.
  const Block camera = toBlock(designblocks::DesignBlockUtils::findCameraOfScene(scene(), toEntity(sceneBlock)));
  // Rules out an unusable id, so the refusal that follows is about the block being a camera.
  ASSERT_TRUE(qor().isValid(camera));
  EXPECT_EQ(errorIdOf(qor().destroy(camera)), "BLOCK.CAMERA_DESTRUCTION_NOT_ALLOWED");
  EXPECT_TRUE(qor().isValid(camera));

  // Render blocks and pages may go.
  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());
  EXPECT_TRUE(qor().destroy(fill.value()).hasValue());
  EXPECT_TRUE(qor().destroy(page).hasValue());
  EXPECT_FALSE(qor().isValid(page));
}

// The generated block is alive and sits below a valid page, yet it is not valid for callers:
// validity is decided for the block itself and not taken over from its parent.
TEST_F(BlocksTest, IsValidFollowsTheBlockCheck) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block generated = newGeneratedChild(page);
  EXPECT_TRUE(qor().isValid(page));
  EXPECT_TRUE(qor().isValid(sceneBlock));
  EXPECT_FALSE(qor().isValid(generated));
  EXPECT_FALSE(qor().isValid(4294967295u));
}

}  // namespace
}  // namespace qor::testing
