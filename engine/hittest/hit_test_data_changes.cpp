/*
 * Collects the entities whose components feed hit geometry, by listening to the scene registry's
 * signals. Once connected, each signal goes through record into one change set, which take hands
 * over as a plain list. The `everything` flag stands above that list: while it is true the list is
 * incomplete and all blocks must be rebuilt. A run therefore connects first, reads the flag or
 * takes the list, and calls forget last.
 */
#include "engine/hittest/hit_test_data_changes.h"

#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"

namespace qor::hittest {

namespace {

namespace db = designblocks;

// Construct, update and destroy of T record the entity.
template <typename T>
void listen(ecs::Registry& registry, HitTestDataChanges& changes, std::vector<ecs::ScopedConnection>& out) {
  // Every component type leads to the same record function, so the record tells which entity was
  // touched but not why.
  ecs::listenToChanges<T, &HitTestDataChanges::record>(registry, changes, out);
}

}  // namespace

// Members are destroyed in reverse order, so the change set would go before the connections;
// disconnecting first ends the listening while the record still exists.
HitTestDataChanges::~HitTestDataChanges() { disconnect(); }

void HitTestDataChanges::connect(ecs::Registry& registry) {
  // A repeated call for the same registry keeps the record and the flag, so each run may call
  // this.
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  auto& out = connections_;
  // Which blocks are rebuilt, and through which type.
  listen<db::DesignBlockTag>(registry, *this, out);
  listen<db::DesignBlockType>(registry, *this, out);
  listen<db::GeneratedDesignBlockTag>(registry, *this, out);
  listen<db::PageTag>(registry, *this, out);
  listen<db::CommonDesignBlockProps>(registry, *this, out);
  listen<scene::Parent>(registry, *this, out);
  // Removing the tag is a signal as well. noteRebuild clears these tags before it calls forget, so
  // its own clearing does not ask for another rebuild.
  listen<NeedsHitTestDataUpdateTag>(registry, *this, out);
  listen<HitTestChildrenOnlyTag>(registry, *this, out);
  // The geometry and what decides which parts of it answer.
  listen<db::DesignBlockFrame>(registry, *this, out);
  listen<layout::Size>(registry, *this, out);
  listen<scene::LocalToWorld>(registry, *this, out);
  // A change on a fill or shape block records that block itself; addChangedBlocks then finds the
  // blocks that use it.
  listen<db::CachedShapePath>(registry, *this, out);
  listen<db::DesignBlockShape>(registry, *this, out);
  listen<db::DontShowShapeOutlineHighlight>(registry, *this, out);
  listen<types::Opacity>(registry, *this, out);
  listen<db::Fill>(registry, *this, out);
  listen<db::SolidColor>(registry, *this, out);
  listen<types::FillColor>(registry, *this, out);
  listen<types::BackgroundColor>(registry, *this, out);
  listen<types::Stroke>(registry, *this, out);
  // Text blocks.
  listen<db::Text>(registry, *this, out);
  listen<db::ResolvedTextData>(registry, *this, out);
  listen<db::LaidOutTextBounds>(registry, *this, out);
  listen<db::TextOnPathContours>(registry, *this, out);
  // Everything before the connection is unknown.
  everything = true;
}

void HitTestDataChanges::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  changes_.clear();
  // Changes made while nothing listens go unseen, so a later run cannot rely on the record.
  everything = true;
}

// Leaves `everything` as it is. An entity in the list may have been destroyed since it was noted,
// so the caller must check that it is still valid.
void HitTestDataChanges::take(std::vector<ecs::Entity>& out) {
  changes_.take(taken_);
  out.clear();
  out.reserve(taken_.size());
  for (const ecs::EntityChange& change : taken_) out.push_back(change.block);
}

void HitTestDataChanges::forget() {
  changes_.clear();
  // From here the record alone decides what is rebuilt, so this may only follow a run that has
  // noted all it named.
  everything = false;
}

}  // namespace qor::hittest
