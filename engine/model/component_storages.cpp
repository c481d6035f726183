// The one compiled copy of the storage of each component declared
// "extern template" in the headers below.
#include "engine/model/animation/animation_components.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/solid_border_props.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/camera_commands.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"

// Explicitly instantiates the ECS storage template for component types, which makes the compiler
// emit the template's member functions and static data here as ordinary linkable code. The
// included headers pair with these lines: an extern template declaration tells a unit to rely on
// this object file instead of instantiating the non-inline members itself. Nothing here runs or
// registers a component. The declaration has to come before the definition within a unit, so the
// includes must stay above the list. Adding a component to the scheme takes both halves, the
// declaration in its header and one line here; dropping a line whose declaration remains leaves
// callers with unresolved symbols at link time.
template class qor::ecs::Storage<qor::designblocks::ScaleLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::KenBurnsAnimation>;
template class qor::ecs::Storage<qor::designblocks::PanAnimation>;
template class qor::ecs::Storage<qor::designblocks::SlideAnimation>;
template class qor::ecs::Storage<qor::designblocks::SpinAnimation>;
// An explicit instantiation covers the ordinary members of the storage, including those that no
// caller uses, so a type listed here must satisfy what all of them require. Member templates are
// not covered and are still instantiated where they are called.
template class qor::ecs::Storage<qor::designblocks::SpreadTextAnimation>;
template class qor::ecs::Storage<qor::designblocks::JumpLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::MergeTextAnimation>;
template class qor::ecs::Storage<qor::designblocks::GrowAnimation>;
template class qor::ecs::Storage<qor::designblocks::PulsatingLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::SwayLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::TypewriterTextAnimation>;
template class qor::ecs::Storage<qor::designblocks::SpinLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::WipeAnimation>;
template class qor::ecs::Storage<qor::designblocks::ZoomAnimation>;
template class qor::ecs::Storage<qor::designblocks::SqueezeLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::FadeLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::PopAnimation>;
// The type has to be complete here, because the storage's members are compiled at this point. A
// new line therefore also needs the header that defines its component, and a forward declaration
// is generally not enough.
template class qor::ecs::Storage<qor::assets::LegacyAssetLookupTimeout>;
template class qor::ecs::Storage<qor::compute::BlitToScreenTag>;
// completed and total are unsigned integers and total may be 0, so a progress fraction needs a
// zero check and a conversion to floating point. With 3 of 4 units done, integer division gives 0
// where the fraction is 0.75.
template class qor::ecs::Storage<qor::designblocks::PendingState>;
// ErrorState and ExternalErrorState are separate types with separate storages, so an engine
// failure and one set by the host can be recorded side by side. Merging them would let one
// overwrite the other. WaitingOnResource, from the same header, has no extern declaration and so
// has no line here.
template class qor::ecs::Storage<qor::designblocks::ErrorState>;
template class qor::ecs::Storage<qor::designblocks::ExternalPendingState>;
template class qor::ecs::Storage<qor::designblocks::PendingDoneTag>;
template class qor::ecs::Storage<qor::designblocks::ExternalErrorState>;
// Tags are empty structs, yet each is a type of its own and gets its own storage code. Two tags
// with identical definitions cannot share a line.
template class qor::ecs::Storage<qor::designblocks::DisableSelectionTag>;
template class qor::ecs::Storage<qor::designblocks::NeedsRenderTag>;
template class qor::ecs::Storage<qor::designblocks::OutOfPageTag>;
template class qor::ecs::Storage<qor::designblocks::FixedAspectRatioTag>;
template class qor::ecs::Storage<qor::designblocks::DisableHighlightTag>;
template class qor::ecs::Storage<qor::designblocks::FixedSizeTag>;
template class qor::ecs::Storage<qor::designblocks::PermanentlyNonSelectableTag>;
// The frame compares by exact float equality, so a rounding difference in one coordinate makes two
// frames unequal. PreviousDesignBlockFrame has the same fields but is a different type without an
// extern declaration, so its storage is instantiated implicitly by the units that use it.
template class qor::ecs::Storage<qor::designblocks::DesignBlockFrame>;
template class qor::ecs::Storage<qor::designblocks::HiddenTag>;
template class qor::ecs::Storage<qor::designblocks::CommonDesignBlockProps>;
// Muting is a flag apart from the volume, so a block can be silenced and restored without losing
// its level: volume 0.4 stays 0.4 while muted is true. The defaults play at full volume and normal
// speed without looping.
template class qor::ecs::Storage<qor::designblocks::PlaybackControl>;
template class qor::ecs::Storage<qor::designblocks::PageTag>;
// The kind is free text that the host may choose, so it does not tell what a block is. Code that
// depends on the block's type has to read the key in DesignBlockType.
template class qor::ecs::Storage<qor::designblocks::DesignBlockKind>;
template class qor::ecs::Storage<qor::designblocks::GeneratedDesignBlockTag>;
template class qor::ecs::Storage<qor::designblocks::DesignBlockScopes>;
template class qor::ecs::Storage<qor::designblocks::PlaybackTime>;
template class qor::ecs::Storage<qor::designblocks::PageRef>;
template class qor::ecs::Storage<qor::designblocks::Duration>;
template class qor::ecs::Storage<qor::designblocks::TimeOffset>;
template class qor::ecs::Storage<qor::designblocks::DesignBlockShape>;
// The connections are an unordered set: connecting the same design block twice leaves one entry,
// and iteration order means nothing. Compare DesignBlockEffectsStack, a vector in which order
// counts and a repeated entity would stay repeated.
template class qor::ecs::Storage<qor::designblocks::RenderBlockConnections>;
template class qor::ecs::Storage<qor::designblocks::DesignBlockType>;
template class qor::ecs::Storage<qor::designblocks::DesignBlockTag>;
// Offset and length are fractions of the medium, not seconds. For a medium of 40 seconds, offset
// 0.25 and length 0.5 select the part from 10 to 30 seconds. Duration and TimeOffset hold seconds,
// so values cannot be moved between these components without converting them.
template class qor::ecs::Storage<qor::designblocks::Trim>;
template class qor::ecs::Storage<qor::designblocks::PlaceholderBehavior>;
template class qor::ecs::Storage<qor::designblocks::PlaceholderControls>;
// The in, loop and out slots are independent, and ecs::nullEntity marks an empty one. A reader has
// to check each slot before it looks up the animation entity.
template class qor::ecs::Storage<qor::animation::BlockAnimations>;
template class qor::ecs::Storage<qor::designblocks::TransformLockedTag>;
template class qor::ecs::Storage<qor::designblocks::RenderBlockTag>;
template class qor::ecs::Storage<qor::designblocks::Blur>;
// Stack order is part of the value: the same effects in another order compare as unequal.
template class qor::ecs::Storage<qor::designblocks::DesignBlockEffectsStack>;
template class qor::ecs::Storage<qor::designblocks::IsPlayingTag>;
template class qor::ecs::Storage<qor::animation::TextAnimationProps>;
template class qor::ecs::Storage<qor::designblocks::OverprintProps>;
// This component is an enumeration stored directly, not a struct, so the storage template has to
// work with types that are not classes. A value-initialised easing is 0, which is Linear.
template class qor::ecs::Storage<qor::animation::AnimationEasing>;
template class qor::ecs::Storage<qor::designblocks::UUID>;
template class qor::ecs::Storage<qor::designblocks::SoloPlaybackTag>;
template class qor::ecs::Storage<qor::designblocks::ExcludedInCurrentPlaybackFrameTag>;
template class qor::ecs::Storage<qor::designblocks::ClippedTag>;
template class qor::ecs::Storage<qor::designblocks::DisabledTag>;
// An empty member means that no animation wrote the property, which differs from a written zero.
// An opacity holding 0.0 makes the block fully transparent, while an empty opacity overrides
// nothing, so readers must test for a value instead of comparing with 0.
template class qor::ecs::Storage<qor::animation::AnimationOverrides>;
template class qor::ecs::Storage<qor::designblocks::IsPlaceholderTag>;
template class qor::ecs::Storage<qor::designblocks::DesignBlockMetadata>;
template class qor::ecs::Storage<qor::designblocks::LineOriginMarker>;
// This link leads to the owner of a generated block, whereas RootElement names the originating
// block and points to the block itself when it was not generated. A walk along RootElement must
// therefore stop at a self-reference.
template class qor::ecs::Storage<qor::designblocks::GeneratorRelationship>;
// Equality compares the shared path by pointer, so two outlines with the same points built
// separately are unequal. The cleared size of (-1, -1) keeps an empty cache from matching a block
// of size (0, 0).
template class qor::ecs::Storage<qor::designblocks::CachedShapePath>;
template class qor::ecs::Storage<qor::designblocks::SyncRotationInteractionWithSiblingsTag>;
template class qor::ecs::Storage<qor::designblocks::SyncSizeInteractionWithSiblingsTag>;
template class qor::ecs::Storage<qor::designblocks::RootElement>;
// The switch and the entity are separate, so a fill can be turned off while its render block stays
// attached. An enabled fill may still hold ecs::nullEntity, so both need checking; Blur has the
// same layout.
template class qor::ecs::Storage<qor::designblocks::Fill>;
template class qor::ecs::Storage<qor::designblocks::Adjustments>;
template class qor::ecs::Storage<qor::designblocks::DuoToneFilter>;
template class qor::ecs::Storage<qor::designblocks::MaskColor>;
template class qor::ecs::Storage<qor::designblocks::LUTFilter>;
template class qor::ecs::Storage<qor::designblocks::CrossCut>;
template class qor::ecs::Storage<qor::designblocks::Pixelize>;
template class qor::ecs::Storage<qor::designblocks::UniformBlur>;
template class qor::ecs::Storage<qor::designblocks::Posterize>;
template class qor::ecs::Storage<qor::designblocks::HSPSelectiveAdjustments>;
template class qor::ecs::Storage<qor::designblocks::Mirror>;
template class qor::ecs::Storage<qor::designblocks::Liquid>;
template class qor::ecs::Storage<qor::designblocks::MirroredBlur>;
template class qor::ecs::Storage<qor::designblocks::LinearBlur>;
template class qor::ecs::Storage<qor::designblocks::RadialBlur>;
template class qor::ecs::Storage<qor::designblocks::DotPattern>;
template class qor::ecs::Storage<qor::designblocks::InExportHierarchyTag>;
template class qor::ecs::Storage<qor::designblocks::ImageFill>;
template class qor::ecs::Storage<qor::designblocks::VideoFill>;
template class qor::ecs::Storage<qor::designblocks::VideoFillSource>;
template class qor::ecs::Storage<qor::designblocks::PixelStreamFill>;
template class qor::ecs::Storage<qor::designblocks::RadialGradient>;
template class qor::ecs::Storage<qor::designblocks::LinearGradient>;
template class qor::ecs::Storage<qor::designblocks::GraphicProps>;
template class qor::ecs::Storage<qor::designblocks::Group>;
template class qor::ecs::Storage<qor::designblocks::LaidOutTextBounds>;
template class qor::ecs::Storage<qor::designblocks::Camera>;
template class qor::ecs::Storage<qor::designblocks::Audio>;
template class qor::ecs::Storage<qor::designblocks::BlockSwipeTextAnimation>;
template class qor::ecs::Storage<qor::designblocks::CropZoomAnimation>;
template class qor::ecs::Storage<qor::designblocks::BaselineAnimation>;
template class qor::ecs::Storage<qor::designblocks::BlurAnimation>;
template class qor::ecs::Storage<qor::designblocks::BreathingLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::BlurLoopAnimation>;
template class qor::ecs::Storage<qor::designblocks::ConicalGradient>;
template class qor::ecs::Storage<qor::designblocks::PageDurationSourceTag>;
template class qor::ecs::Storage<qor::designblocks::PageDecorationTag>;
template class qor::ecs::Storage<qor::designblocks::NeedsFreeLayoutAutoPositionTag>;
template class qor::ecs::Storage<qor::designblocks::Page>;
template class qor::ecs::Storage<qor::designblocks::SceneProps>;
template class qor::ecs::Storage<qor::designblocks::VectorPath>;
template class qor::ecs::Storage<qor::designblocks::LineShape>;
template class qor::ecs::Storage<qor::designblocks::SolidBorderProps>;
template class qor::ecs::Storage<qor::designblocks::SolidColorFillProps>;
template class qor::ecs::Storage<qor::designblocks::SolidColor>;
template class qor::ecs::Storage<qor::designblocks::ResolvedTextData>;
template class qor::ecs::Storage<qor::designblocks::Text>;
template class qor::ecs::Storage<qor::designblocks::Stack>;
template class qor::ecs::Storage<qor::designblocks::Track>;
// Commands that are kept as components are treated like any other type here. Instantiating their
// storage executes no command.
template class qor::ecs::Storage<qor::editor::ZoomToBlockCommand>;
template class qor::ecs::Storage<qor::editor::ClampCameraCommand>;
template class qor::ecs::Storage<qor::editor::ClampCameraZoom>;
template class qor::ecs::Storage<qor::editor::DragHandleTag>;
template class qor::ecs::Storage<qor::editor::HandleDragCurrentPosition>;
template class qor::ecs::Storage<qor::editor::CroppableTag>;
template class qor::ecs::Storage<qor::editor::TransformIsBeingEditedTag>;
template class qor::ecs::Storage<qor::editor::CornerHandleBehavior>;
template class qor::ecs::Storage<qor::editor::EdgeHandleBehavior>;
template class qor::ecs::Storage<qor::editor::HandleInvisibleTag>;
template class qor::ecs::Storage<qor::editor::HandleTag>;
template class qor::ecs::Storage<qor::editor::RelativeResizeHandlePosition>;
template class qor::ecs::Storage<qor::editor::TextIsBeingEditedTag>;
template class qor::ecs::Storage<qor::editor::CropEditTag>;
template class qor::ecs::Storage<qor::editor::HoveredHandleTag>;
template class qor::ecs::Storage<qor::editor::TransformEditHandleTag>;
template class qor::ecs::Storage<qor::editor::PositionIsBeingEditedTag>;
template class qor::ecs::Storage<qor::editor::CropIsBeingEditedTag>;
template class qor::ecs::Storage<qor::editor::CreateHistorySnapshotIfNeeded>;
template class qor::ecs::Storage<qor::editor::EditorState>;
template class qor::ecs::Storage<qor::editor::HistoryEditName>;
template class qor::ecs::Storage<qor::editor::NeedsHistorySnapshotTag>;
// This type lives directly in namespace qor. The list stands at global scope, so each argument is
// spelled with its full namespace, and a type that moves to another namespace needs its line
// changed too.
template class qor::ecs::Storage<qor::EngineState>;
template class qor::ecs::Storage<qor::editor::HistoryBuffer>;
template class qor::ecs::Storage<qor::editor::HandleScreenPosition>;
template class qor::ecs::Storage<qor::editor::HandleScreenDimensions>;
template class qor::ecs::Storage<qor::editor::HandleScreenRotation>;
// The lines follow no order that the language requires, and namespaces may be mixed, as with this
// scene type among the editor ones. What matters is that a type appears once in the whole program,
// since a second explicit instantiation definition breaks the one-definition rule.
template class qor::ecs::Storage<qor::scene::HandleStyle>;
template class qor::ecs::Storage<qor::editor::HandleSortingOrder>;
template class qor::ecs::Storage<qor::editor::NeedsLegacyFlip>;
template class qor::ecs::Storage<qor::editor::LegacyFlipCommand>;
template class qor::ecs::Storage<qor::editor::HandleCursorType>;
template class qor::ecs::Storage<qor::editor::HandleCursorRotation>;
template class qor::ecs::Storage<qor::editor::VectorAnchorHandleTag>;
template class qor::ecs::Storage<qor::editor::SelectedVectorAnchorTag>;
template class qor::ecs::Storage<qor::hittest::HitTestData>;
template class qor::ecs::Storage<qor::hittest::HitTestPoint2D>;
template class qor::ecs::Storage<qor::events::TouchRotateEvent>;
template class qor::ecs::Storage<qor::events::TouchPinchEvent>;
template class qor::ecs::Storage<qor::events::TouchPanEvent>;
template class qor::ecs::Storage<qor::inputs::InputState>;
template class qor::ecs::Storage<qor::layout::Position>;
template class qor::ecs::Storage<qor::layout::Size>;
template class qor::ecs::Storage<qor::layout::Margin>;
template class qor::ecs::Storage<qor::layout::NeedsLayoutTag>;
template class qor::ecs::Storage<qor::layout::DoNotLayoutTag>;
template class qor::ecs::Storage<qor::scene::LineGizmo>;
template class qor::ecs::Storage<qor::scene::SegmentGizmo>;
template class qor::ecs::Storage<qor::scene::Parent>;
template class qor::ecs::Storage<qor::scene::Children>;
template class qor::ecs::Storage<qor::scene::SceneRef>;
template class qor::ecs::Storage<qor::scene::LocalToWorld>;
template class qor::ecs::Storage<qor::scene::EulerRotation>;
template class qor::ecs::Storage<qor::scene::Scale>;
template class qor::ecs::Storage<qor::scene::RootSceneTag>;
template class qor::ecs::Storage<qor::scene::LocalToParent>;
template class qor::ecs::Storage<qor::scene::SceneTag>;
template class qor::ecs::Storage<qor::scene::GizmoParent>;
template class qor::ecs::Storage<qor::scene::ExportSceneTag>;
template class qor::ecs::Storage<qor::scene::SceneRenderMetrics>;
// The selection tags have separate storages that share no static data, so a change to one tag does
// not by itself update the others.
template class qor::ecs::Storage<qor::selection::SelectedTag>;
template class qor::ecs::Storage<qor::selection::HoveringTag>;
template class qor::ecs::Storage<qor::selection::PreviouslySelectedTag>;
template class qor::ecs::Storage<qor::selection::MultiSelection>;
template class qor::ecs::Storage<qor::snapping::FinishSnappingTag>;
template class qor::ecs::Storage<qor::snapping::PositionSnappingTag>;
template class qor::ecs::Storage<qor::snapping::RotationSnappingData>;
template class qor::ecs::Storage<qor::text::SelectedTextEditingStyle>;
template class qor::ecs::Storage<qor::text::TextEditingState>;
// The opacity that an animation writes for the current frame has its own place in
// AnimationOverrides, in a different storage from this one.
template class qor::ecs::Storage<qor::types::Opacity>;
template class qor::ecs::Storage<qor::types::FillColor>;
template class qor::ecs::Storage<qor::types::BlendMode>;
template class qor::ecs::Storage<qor::types::BackgroundColor>;
template class qor::ecs::Storage<qor::settings::QORSettings>;
