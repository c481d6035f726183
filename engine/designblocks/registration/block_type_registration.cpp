/*
 * Fills a DesignBlocksRegistry with block objects, each stored under a string key. Both public
 * functions are flat lists that hand their lines to the add helper, and the second also calls the
 * effect and blur registrations in its midst. They keep no state and test nothing, so each is
 * meant to run once for a registry. DesignBlocksModule::initialize runs the second list and then
 * visits the registered types to set up their reflection, so a type has to be in the registry by
 * then.
 */
#include "engine/designblocks/registration/block_type_registration.h"

#include <memory>
#include <string>

#include "engine/designblocks/blocks/animations/baseline_animation_block.h"
#include "engine/designblocks/blocks/animations/block_swipe_text_animation_block.h"
#include "engine/designblocks/blocks/animations/blur_animation_block.h"
#include "engine/designblocks/blocks/animations/blur_loop_animation_block.h"
#include "engine/designblocks/blocks/animations/breathing_loop_animation_block.h"
#include "engine/designblocks/blocks/animations/crop_zoom_animation_block.h"
#include "engine/designblocks/blocks/design/audio_block.h"
#include "engine/designblocks/blocks/design/camera_block.h"
#include "engine/designblocks/blocks/effects/adjustments_block.h"
#include "engine/designblocks/blocks/effects/cross_cut_block.h"
#include "engine/designblocks/blocks/fills/conical_gradient_block.h"
#include "engine/designblocks/blocks/shapes/cutout_block.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/design/frame_block.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/design/metrics_block.h"
#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/design/scene_block.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/line_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/blocks/shapes/vector_path_shape_block.h"
#include "engine/designblocks/blocks/decorations/solid_border.h"
#include "engine/designblocks/blocks/fills/solid_color_block.h"
#include "engine/designblocks/blocks/decorations/solid_color_fill.h"
#include "engine/designblocks/blocks/design/timeline_blocks.h"
#include "engine/designblocks/blocks/animations/in_out_animation_blocks.h"
#include "engine/designblocks/blocks/animations/loop_animation_blocks.h"
#include "engine/designblocks/blocks/animations/motion_animation_blocks.h"
#include "engine/designblocks/blocks/animations/text_animation_blocks.h"
#include "engine/designblocks/blocks/effects/blur_blocks.h"
#include "engine/designblocks/blocks/effects/effect_blocks.h"
#include "engine/designblocks/blocks/text/text_block.h"

namespace qor::designblocks {

namespace {

// Builds the block with its default constructor and passes ownership to the registry, so TBlock
// needs such a constructor and must derive from the registry's block interface. The key comes from
// the caller and not from the class, which lets one class serve several keys.
template <typename TBlock>
void add(DesignBlocksRegistry& registry, const char* key) {
  registry.add(std::string(key), std::make_unique<TBlock>());
}

}  // namespace

// A new type needs its header included above and one line here. No key is written twice in the
// lines of this function and the next, and a new one should be just as distinct.
void registerBuiltInBlockTypes(DesignBlocksRegistry& registry) {
  add<GraphicDesignBlock>(registry, "//velmar.qor/graphic");
  add<FrameBlock>(registry, "//velmar.qor/frame");
  add<SolidColorBlock>(registry, "//velmar.qor/fill/color");
  add<LinearGradientBlock>(registry, "//velmar.qor/fill/gradient/linear");
  add<RadialGradientBlock>(registry, "//velmar.qor/fill/gradient/radial");
  // Where a block's header declares a key constant, the constant is used, so that other users of
  // the key cannot drift away from it; the remaining keys are spelled out in place.
  add<ConicalGradientBlock>(registry, kConicalGradientBlockKey);
  add<Scene>(registry, "//velmar.qor/scene");
  add<CameraBlock>(registry, kCameraBlockKey);
  add<ImageFillBlock>(registry, "//velmar.qor/fill/image");
  add<VideoFillBlock>(registry, "//velmar.qor/fill/video");
  add<PixelStreamFillBlock>(registry, "//velmar.qor/fill/pixelStream");
  add<BlurAnimationBlock>(registry, kBlurAnimationBlockKey);
  add<BaselineAnimationBlock>(registry, kBaselineAnimationBlockKey);
  add<CropZoomAnimationBlock>(registry, kCropZoomAnimationBlockKey);
  add<BlurLoopAnimationBlock>(registry, kBlurLoopAnimationBlockKey);
  add<BreathingLoopAnimationBlock>(registry, kBreathingLoopAnimationBlockKey);
  // The animations are not grouped strictly by kind: this text animation stands between a loop and
  // the fade. Sorting the lines would alter the registration order that the header describes as
  // fixed.
  add<BlockSwipeTextAnimationBlock>(registry, kBlockSwipeTextAnimationBlockKey);
  add<FadeAnimationBlock>(registry, kFadeAnimationBlockKey);
  add<SlideAnimationBlock>(registry, kSlideAnimationBlockKey);
  add<PanAnimationBlock>(registry, kPanAnimationBlockKey);
  add<WipeAnimationBlock>(registry, kWipeAnimationBlockKey);
  add<ZoomAnimationBlock>(registry, kZoomAnimationBlockKey);
  add<GrowAnimationBlock>(registry, kGrowAnimationBlockKey);
  add<PopAnimationBlock>(registry, kPopAnimationBlockKey);
  add<SpinAnimationBlock>(registry, kSpinAnimationBlockKey);
  add<KenBurnsAnimationBlock>(registry, kKenBurnsAnimationBlockKey);
  // A loop is a type of its own and not a mode of the plain animation: FadeAnimationBlock and
  // FadeLoopAnimationBlock, for instance, are separate classes under separate keys.
  add<FadeLoopAnimationBlock>(registry, kFadeLoopAnimationBlockKey);
  add<JumpLoopAnimationBlock>(registry, kJumpLoopAnimationBlockKey);
  add<PulsatingLoopAnimationBlock>(registry, kPulsatingLoopAnimationBlockKey);
  add<SwayLoopAnimationBlock>(registry, kSwayLoopAnimationBlockKey);
  add<SpinLoopAnimationBlock>(registry, kSpinLoopAnimationBlockKey);
  add<SqueezeLoopAnimationBlock>(registry, kSqueezeLoopAnimationBlockKey);
  add<ScaleLoopAnimationBlock>(registry, kScaleLoopAnimationBlockKey);
  add<MergeTextAnimationBlock>(registry, kMergeTextAnimationBlockKey);
  add<SpreadTextAnimationBlock>(registry, kSpreadTextAnimationBlockKey);
  add<TypewriterTextAnimationBlock>(registry, kTypewriterTextAnimationBlockKey);
}

void registerDesignBlocksModuleBlockTypes(DesignBlocksRegistry& registry) {
  // These two keys are bare names without the "//velmar.qor/" prefix, so code that handles keys
  // cannot count on the prefix being there.
  add<SolidBorder>(registry, "SolidBorder");
  add<SolidColorFill>(registry, "SolidColorFill");
  add<AdjustmentsBlock>(registry, kAdjustmentsBlockKey);
  add<CrossCutBlock>(registry, kCrossCutBlockKey);
  // The effect and blur types are listed in functions of their own. Calling them here places their
  // keys after the cross cut and before the stack.
  registerEffectBlockTypes(registry);
  registerBlurBlockTypes(registry);
  // The stack and page keys are repeated as kStackKey and kPageKey in designblocks_module.cpp. If
  // one side changed alone, changeLayout would no longer recognise the scene's stacks or pages,
  // and would report no error.
  add<StackBlock>(registry, "//velmar.qor/stack");
  add<PageBlock>(registry, "//velmar.qor/page");
  add<AudioBlock>(registry, kAudioBlockKey);
  add<TextBlock>(registry, kTextBlockKey);
  // Captions reuse the text block's class. The registry gets a second object, so anything kept in
  // the object is separate for the two keys, and code that must tell a caption from a text has to
  // look at the key.
  add<TextBlock>(registry, kCaptionBlockKey);
  // The same class is registered again under the plain track key further down; here too the key is
  // what separates a caption track from an ordinary one.
  add<TrackBlock>(registry, "//velmar.qor/captionTrack");
  add<VectorPathBlock>(registry, VectorPathBlock::kTypeKey);
  add<CutoutBlock>(registry, kCutoutBlockKey);
  add<RectShapeBlock>(registry, RectShapeBlock::kTypeKey);
  add<EllipseShapeBlock>(registry, EllipseShapeBlock::kTypeKey);
  add<LineShapeBlock>(registry, LineShapeBlock::kTypeKey);
  add<StarShapeBlock>(registry, StarShapeBlock::kTypeKey);
  add<PolygonShapeBlock>(registry, PolygonShapeBlock::kTypeKey);
  add<GroupBlock>(registry, "//velmar.qor/group");
  add<TrackBlock>(registry, "//velmar.qor/track");
  add<MetricsBlock>(registry, kMetricsBlockKey);
  // The legacy types have keys and classes of their own beside the current shapes:
  // "//velmar.qor/shapes/rect" leads to LegacyRectShapeBlock, while RectShapeBlock is found under
  // its own kTypeKey. Dropping a line here would leave blocks stored under that key without a
  // type.
  add<LegacyImageBlock>(registry, "//velmar.qor/image");
  add<StickerBlock>(registry, "//velmar.qor/sticker");
  add<LegacyRectShapeBlock>(registry, "//velmar.qor/shapes/rect");
  add<LegacyEllipseShapeBlock>(registry, "//velmar.qor/shapes/ellipse");
  add<LegacyLineShapeBlock>(registry, "//velmar.qor/shapes/line");
  add<LegacyStarShapeBlock>(registry, "//velmar.qor/shapes/star");
  add<LegacyPolygonShapeBlock>(registry, "//velmar.qor/shapes/polygon");
  add<LegacyVectorPathBlock>(registry, "//velmar.qor/vector_path");
}

}  // namespace qor::designblocks
