// Entries 16 to 20: the hit-test data reset group, hit-test data update,
// its selection-scoped companion, alpha coverage update and the hit-test
// group. Both groups carry their
// dependencies themselves; their members run as a whole after a watched
// change.
#include <memory>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/component_remove_system.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/hittest/hit_test_data_systems.h"
#include "engine/hittest/hit_test_system.h"
#include "engine/hittest/request_conversion.h"
#include "engine/hittest/selection_hit_test_data_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/render/alpha_coverage_system.h"
#include "engine/runtime/schedule.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/multi_selection_frame.h"
#include "engine/text/text_service.h"
#include "engine/types/appearance.h"
#include "engine/types/value_types.h"

namespace qor::schedule {

// The entries go from data to use: hit-test data is rebuilt or updated first, then the alpha
// coverage, and the hit test comes last, so that a request is answered from the state of this
// pass.
void addHitTestEntries(ScheduleContext& context) {
  entities::SceneEntitiesService& scene = context.scene;
  entities::MainEntitiesService& main = context.main;

  auto dataReset = std::make_shared<entities::SystemGroup>("Hittest Data Reset System Group");
  // Removal has to come first: it clears the data from all entities, and the generation system
  // then builds it anew. In the opposite order the fresh data would be deleted at once, and no
  // block could be hit until the next rebuild.
  dataReset->addSystem(std::make_unique<entities::ComponentRemoveSystem<hittest::HitTestData>>());
  dataReset->addSystem(std::make_unique<hittest::HitTestDataGenerationSystem>());
  // The group carries the dependencies so that both members run or neither does; a removal without
  // the generation would leave the scene without data. The camera and the settings concern all
  // blocks at once, hence the full reset instead of an update of single blocks.
  dataReset->addUpdateDependency<designblocks::Camera>(scene);
  dataReset->addUpdateDependency<settings::QORSettings>(main);
  context.append(dataReset);

  auto dataUpdate = std::make_unique<hittest::HitTestDataUpdateSystem>();
  dataUpdate->addUpdateDependency<layout::Size>(scene);
  dataUpdate->addUpdateDependency<scene::Parent>(scene);
  // Watching by base type covers the property components derived from it, so a new kind of block
  // needs no line of its own here.
  dataUpdate->addUpdateCollectorDependencyForBaseType<designblocks::BaseDesignBlockProps>(scene);
  // No SceneRef: every pointer request carries one, and a block changes
  // scene only with its Parent, which is watched.
  dataUpdate->addUpdateDependency<designblocks::Fill>(scene);
  dataUpdate->addUpdateDependency<designblocks::SolidColor>(scene);
  dataUpdate->addUpdateDependency<types::FillColor>(scene);
  dataUpdate->addUpdateDependency<types::BackgroundColor>(scene);
  dataUpdate->addUpdateDependency<types::Stroke>(scene);
  dataUpdate->addUpdateDependency<designblocks::DesignBlockShape>(scene);
  dataUpdate->addUpdateDependency<designblocks::DontShowShapeOutlineHighlight>(scene);
  dataUpdate->addUpdateDependency<text::ShapedTextBlock>(scene);
  dataUpdate->addUpdateDependency<designblocks::LaidOutTextBounds>(scene);
  // This tag lets other systems ask for an update explicitly when none of the watched components
  // has changed.
  dataUpdate->addUpdateDependency<hittest::NeedsHitTestDataUpdateTag>(scene);
  dataUpdate->addUpdateDependency<designblocks::Text>(scene);
  dataUpdate->addUpdateDependency<designblocks::CommonDesignBlockProps>(scene);
  dataUpdate->addUpdateDependency<designblocks::PageTag>(scene);
  context.addSystem(std::move(dataUpdate));

  // A selection change rebuilds the blocks whose selection changed.
  auto selectionData = std::make_unique<hittest::SelectionHitTestDataSystem>();
  // Moving the selection from block A to block B takes the tag from A and gives it to B: two
  // blocks to rebuild, while the data of the others stays.
  selectionData->addUpdateDependency<selection::SelectedTag>(scene);
  selectionData->addUpdateDependency<selection::PreviouslySelectedTag>(scene);
  context.addSystem(std::move(selectionData));

  // The list names what can alter which parts of a block are transparent: its fill and image, size
  // and crop, effects and blur. Fill and ImageFill are separate components, so an image can be
  // exchanged without the first one changing.
  auto alphaCoverage = std::make_unique<hittest::AlphaCoverageUpdateSystem>();
  alphaCoverage->addUpdateDependency<designblocks::Fill>(scene);
  alphaCoverage->addUpdateDependency<designblocks::ImageFill>(scene);
  alphaCoverage->addUpdateDependency<layout::Size>(scene);
  alphaCoverage->addUpdateDependency<types::Crop>(scene);
  alphaCoverage->addUpdateDependency<designblocks::DesignBlockEffectsStack>(scene);
  alphaCoverage->addUpdateDependency<designblocks::Blur>(scene);
  alphaCoverage->addUpdateDependency<designblocks::DisabledTag>(scene);
  alphaCoverage->addUpdateDependencyForBaseType<designblocks::BaseAlphaAffectingProps>(scene);
  // An image that finishes loading need not change any component of the block, so without this
  // line coverage worked out before its arrival could remain. The call takes the system by
  // reference and must stay above the move, which empties the pointer.
  context.dependOnFinishedResources(*alphaCoverage);
  alphaCoverage->addUpdateDependency<settings::QORSettings>(main);
  context.addSystem(std::move(alphaCoverage));

  auto hitTest = std::make_shared<entities::SystemGroup>("Hittest System Group");
  // Old results go first, then the test writes new ones, then these become the selection. Without
  // the removal, a request that hits nothing would leave the previous result in place to be
  // applied again.
  hitTest->addSystem(std::make_unique<entities::ComponentRemoveSystem<hittest::HitTestResult>>());
  hitTest->addSystem(std::make_unique<hittest::HitTestSystem>());
  hitTest->addSystem(std::make_unique<selection::HitTestResultToSelectionSystem>());
  // Points and frames are the requests that start a test. The hit-test data is not watched, so a
  // block that moves under a resting pointer starts none; its new data is used by the next
  // request.
  hitTest->addUpdateDependency<hittest::HitTestPoint2D>(scene);
  hitTest->addUpdateDependency<hittest::HitTestFrame2D>(scene);
  hitTest->addUpdateDependency<selection::HideHandlesAndOutline>(scene);
  context.append(hitTest);
}

}  // namespace qor::schedule
