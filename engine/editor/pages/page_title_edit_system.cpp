// The system of page_title_editing.h that runs a started title edit.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/pages/page_title_editing.h"
#include "engine/editor/pages/page_tree_watch.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/undo_steps.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::editor {

namespace {

using designblocks::PageTitleEditing;
using ecs::Entity;

constexpr const char* kTitleTextEditMode = "qor/editMode/text";

// The storage's entities from last to first.
template <typename T>
std::vector<Entity> holdersBackwards(ecs::Registry& reg) {
  // The handles are copied out, so callers may remove components or destroy blocks while they go
  // through the result. A storage of three entities yields indices 2, 1, 0; an empty or absent one
  // yields an empty list.
  std::vector<Entity> holders;
  if (const auto* storage = reg.findStorage<T>()) {
    for (std::size_t i = storage->size(); i-- > 0;) holders.push_back(storage->at(i));
  }
  return holders;
}

// An edited title's block is told by its kind alone, so a copy that carries the kind but not the
// edit component counts as orphaned. A child without a kind never does.
bool orphaned(const ecs::Registry& reg, Entity child) {
  const auto* kind = reg.tryGet<designblocks::DesignBlockKind>(child);
  return kind != nullptr && kind->value == "pageTitle" && !reg.allOf<PageTitleEditing>(child);
}

// The pages whose titles the watch's noted blocks may have orphaned (a
// noted page, the page a noted block hangs right below), in the order of a
// search of every page.
std::vector<Entity> pagesToCheck(const ecs::Registry& reg, const PageTreeWatch& watch) {
  std::vector<Entity> pages;
  const auto add = [&](Entity page) {
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  };
  // One noted block can add two pages, itself and its parent, and several noted blocks can lead to
  // the same page, which add() keeps once. The linear search stays cheap because the watch notes
  // at most 64 blocks before it asks for every page instead.
  for (const Entity block : watch.titleBlocks) {
    // A block may have been destroyed between the change that noted it and this pass.
    if (!reg.valid(block)) continue;
    if (reg.allOf<designblocks::PageTag>(block)) add(block);
    const auto* parent = reg.tryGet<scene::Parent>(block);
    if (parent != nullptr && reg.valid(parent->value) && reg.allOf<designblocks::PageTag>(parent->value)) {
      add(parent->value);
    }
  }
  if (const auto* tags = reg.findStorage<designblocks::PageTag>()) {
    // Descending storage index is the order holdersBackwards gives, so the narrow and the full
    // search destroy orphans in the same order. Each page here was added only after its PageTag
    // was seen, so the index exists.
    std::sort(pages.begin(), pages.end(), [&](Entity a, Entity b) { return tags->index(a) > tags->index(b); });
  }
  return pages;
}

// Title blocks that lost their edit (a document's copy of one, say). The
// search runs only after something that can orphan a title happened (every
// pass without the tree watch), over the pages those changes tell of while
// they are few.
void destroyOrphanedTitles(core::ServiceRegistry& services, ecs::Registry& reg) {
  std::vector<Entity> pages;
  bool everyPage = true;
  if (auto* watch = services.getService<PageTreeWatch>()) {
    // Connecting again to the same registry does nothing. A first connection sets titlesToCheck
    // and manyTitles, so that pass searches every page.
    watch->connect(reg);
    if (!watch->titlesToCheck) return;
    everyPage = watch->manyTitles;
    if (!everyPage) pages = pagesToCheck(reg, *watch);
    // The notes are cleared before anything is destroyed, so changes that the destruction below
    // raises are kept for the next pass instead of being wiped.
    watch->titlesToCheck = false;
    watch->manyTitles = false;
    watch->titleBlocks.clear();
  }
  if (everyPage) pages = holdersBackwards<designblocks::PageTag>(reg);
  // Orphans are gathered first and destroyed afterwards, because destroying a block can change the
  // child lists being read here. The duplicate check keeps a block from being destroyed twice.
  std::vector<Entity> orphans;
  for (const Entity page : pages) {
    const auto* children = reg.tryGet<scene::Children>(page);
    if (children == nullptr) continue;
    for (const Entity child : children->value) {
      if (orphaned(reg, child) && std::find(orphans.begin(), orphans.end(), child) == orphans.end()) {
        orphans.push_back(child);
      }
    }
  }
  for (const Entity orphan : orphans) designblocks::DesignBlockActions::destroyBlock(services, orphan);
}

// Makes the block the sole selection before the mode switches. The started flag then keeps the
// next pass from starting the block again while it waits for the text mode to tag it as being
// edited.
void start(core::ServiceRegistry& services, Entity block) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  designblocks::DesignBlockActions::deselectAll(scene);
  scene.registry.getOrEmplace<selection::SelectedTag>(block);
  setEditMode(services.get<entities::MainEntitiesService>().registry, scene.registry, kTitleTextEditMode, std::string());
  scene.registry.patch<PageTitleEditing>(block, [](PageTitleEditing& editing) { editing.started = true; });
}

void commit(core::ServiceRegistry& services, Entity block) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  // A copy, since the component is removed from the block further down.
  const PageTitleEditing editing = reg.get<PageTitleEditing>(block);
  const Entity page = editing.page;
  bool renamed = false;
  // The page may have been deleted during the edit. The typed text is then dropped, no undo step
  // is added and nothing is selected, but the temporary block still goes.
  if (reg.valid(page)) {
    // With the name "Intro" and the text "Intro" nothing is written and no undo step follows; with
    // the text "Cover" the name is patched once and one step is added.
    if (const auto* common = reg.tryGet<designblocks::CommonDesignBlockProps>(page);
        common != nullptr && common->name != editing.text) {
      reg.patch<designblocks::CommonDesignBlockProps>(page, [&editing](auto& props) { props.name = editing.text; });
      renamed = true;
    }
  }
  reg.remove<PageTitleEditing>(block);
  reg.remove<selection::SelectedTag>(block);
  designblocks::DesignBlockActions::destroyBlock(services, block);
  // The step is added after the temporary block is destroyed, so the block is no longer in the
  // scene by then.
  if (renamed) (void)addUndoStep(services);
  if (reg.valid(page)) reg.getOrEmplace<selection::SelectedTag>(page);
}

// Each edit moves through three states, at most one step per pass: new (neither flag), started
// (the mode was asked for) and active (the text mode has tagged the block). For example, one pass
// starts a shaped block, a later one finds the tag and makes it active, further ones copy the
// typed text, and the first one without the tag commits it.
void updatePageTitleEdits(core::ServiceRegistry& services) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  destroyOrphanedTitles(services, reg);
  // Read once, before any start below switches the mode. A block started in this pass is first
  // judged as started in the next one, when the mode is read afresh.
  const bool textMode =
      getSingletonComponent<EditorState>(services.get<entities::MainEntitiesService>().registry).editMode ==
      kTitleTextEditMode;
  // Starts and commits wait until the loop is over, because they change the selection, the mode
  // and the block tree that the loop's decisions are based on.
  std::vector<Entity> starts;
  std::vector<Entity> commits;
  for (const Entity block : holdersBackwards<PageTitleEditing>(reg)) {
    const PageTitleEditing& editing = reg.get<PageTitleEditing>(block);
    const bool edited = reg.allOf<TextIsBeingEditedTag>(block);
    // Laid out, and so shaped whenever the text mode asks.
    const bool shaped = reg.allOf<designblocks::Text, designblocks::DesignBlockFrame>(block);
    // A new block that is not yet shaped matches no branch and simply waits for a later pass.
    if (!editing.active && shaped && !editing.started) {
      starts.push_back(block);
    } else if (editing.started && edited) {
      reg.patch<PageTitleEditing>(block, [](PageTitleEditing& e) {
        e.started = false;
        e.active = true;
      });
    } else if (editing.active && edited) {
      const auto* text = reg.tryGet<designblocks::Text>(block);
      // Patching only on a difference avoids raising an update for a component that stays the
      // same. The kept text is what commit writes, so it no longer depends on the block's Text
      // once the mode has ended.
      if (text != nullptr && text->text != editing.text) {
        const std::string typed = text->text;
        reg.patch<PageTitleEditing>(block, [&typed](PageTitleEditing& e) { e.text = typed; });
      }
    } else if (editing.active || (editing.started && !textMode)) {
      // The text mode ended the edit, or was left before it began.
      commits.push_back(block);
    }
  }
  for (const Entity block : starts) start(services, block);
  for (const Entity block : commits) commit(services, block);
}

}  // namespace

// The system works on the services captured here by reference, not on the registry passed to it at
// each run, so they must outlive the system.
std::unique_ptr<entities::FunctionalSystem> createPageTitleEditSystem(core::ServiceRegistry& services) {
  return std::make_unique<entities::FunctionalSystem>(
      [&services](core::ServiceRegistry&) { updatePageTitleEdits(services); }, "Page Title Edit System");
}

}  // namespace qor::editor
