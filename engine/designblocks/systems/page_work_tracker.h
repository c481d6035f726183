// Whether a page's own work in a pass (its update: number, decorations,
// title, margins; its post-layout: the title's font size and turn, the
// margin fills, the outline) can find anything it did not find when it last
// ran. The scene registry's signals of what that work reads count as
// changes, each noted against the page it belongs to: a block's change is
// its page's (through its page reference or its parents; a fill or shape
// block's is the page of the blocks it serves). A change of the scene, a
// stack or a camera (numbering, sizes in design units, zoom), of the
// settings or the engine's mode, of a template variable or a finished
// resource (fonts, pictures) counts for every page. Each kind of work of a
// page remembers the count at which it was last done.
//
// A page's changes ask the block walk for the page's update and the
// post-layout pass for its post-layout (a change every page reads, for
// every page's): pages are not in the work of every pass, so an edit of one
// block leaves the other pages out of the passes that follow it, which cost
// the pages that changed.
//
// What the update makes and what the layout makes of it ask for the
// post-layout alone, which runs after them in the same pass: a change of
// a block the page generated (its title and decorations), and a frame or
// world transform of one of its other blocks (but of a title being edited,
// whose frame the update reads), and a place, size or margin of one of its
// other blocks. The page's own frame and world transform
// ask for the update only where the update read them (readsOfLayout), so
// that the pass that lays a page out for the first time leaves nothing of
// it to the next.
//
// A service, so that the service registry disconnects it (reset) before the
// scene registry goes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/designblocks/blocks/design/page_work_marks.h"
#include "engine/designblocks/systems/scene_props_reads.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class DesignBlocksWalkTracker;
class PostLayoutChangeTracker;

class PageWorkTracker final : public PageWorkMarks {
 public:
  PageWorkTracker() = default;
  PageWorkTracker(const PageWorkTracker&) = delete;
  PageWorkTracker& operator=(const PageWorkTracker&) = delete;
  ~PageWorkTracker() override;
  // Disconnects before the registry goes.
  void reset() override { disconnect(); }

  // Listens to the scene and main registries and to the services whose
  // changes the work reads; called at the start of every pass. Connecting
  // to another scene registry disconnects from the first and forgets every
  // page.
  void connect(core::ServiceRegistry& services) override;
  void disconnect();

  // Whether the page's work of that kind was done after the last change it
  // reads; false for work never done and while not connected.
  bool upToDate(ecs::Entity page, PassWork work) const override;
  // The page's work of that kind was done just now.
  void done(ecs::Entity page, PassWork work) override;
  void readsOfLayout(ecs::Entity page, bool frame, std::optional<float> worldScale) override;
  // How often a page's work of that kind was done since the tracker was
  // made: what the passes cost in pages.
  std::uint64_t doneCount(PassWork work) const { return doneCounts_[static_cast<std::size_t>(work)]; }

  void recordBlock(ecs::Registry& registry, ecs::Entity block);
  // A place, size or margin changed.
  void recordPlacement(ecs::Registry& registry, ecs::Entity block);
  // A list of children made; a list of generated blocks changed.
  void recordMadeList(ecs::Registry& registry, ecs::Entity block);
  void recordGeneratorList(ecs::Registry& registry, ecs::Entity block);
  // A frame or world transform made or replaced.
  void recordFrame(ecs::Registry& registry, ecs::Entity block);
  void recordWorld(ecs::Registry& registry, ecs::Entity block);
  void recordAll(ecs::Registry& registry, ecs::Entity entity);
  // A scene's props made, changed or gone: every page, where its pages
  // read what changed.
  void recordScenePropsMade(ecs::Registry& registry, ecs::Entity scene);
  void recordSceneProps(ecs::Registry& registry, ecs::Entity scene);
  void recordScenePropsGone(ecs::Registry& registry, ecs::Entity scene);
  void recordVariable(const std::string& name);

 private:
  struct Stamp {
    ecs::Entity page = ecs::nullEntity;
    std::uint64_t changed = 0;
    std::array<std::uint64_t, 2> done{};
    // Asked for since its work was last done.
    bool asked = false;
    // What the last update read of the page's layout (readsOfLayout).
    bool readsFrame = true;
    std::optional<float> worldScale;
  };
  Stamp& stampOf(ecs::Entity page);
  const Stamp* findStamp(ecs::Entity page) const;
  // Asks for the page's update and post-layout, or (`update` false) for
  // its post-layout alone.
  void markPage(ecs::Entity page, bool update = true);
  // A layout output of `block`: asks for the update where `readByUpdate`
  // says the update read it of the page.
  template <typename ReadByUpdate>
  void recordLaidOut(ecs::Registry& registry, ecs::Entity block, ReadByUpdate readByUpdate);
  // Asks the passes for the page's work.
  void ask(ecs::Entity page);

  ecs::Registry* scene_ = nullptr;
  DesignBlocksWalkTracker* walk_ = nullptr;
  PostLayoutChangeTracker* postLayout_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  ScenePropsReads sceneProps_;
  std::vector<Stamp> stamps_;
  // Starts at 1, so that no work counts as done before it is first done.
  std::uint64_t changes_ = 1;
  // The count at the last change that every page reads.
  std::uint64_t allChanged_ = 1;
  // The count when a page's work was last done.
  std::uint64_t lastDone_ = 0;
  std::uint64_t removalsSeen_ = 0;
  std::array<std::uint64_t, 2> doneCounts_{};
};

}  // namespace qor::designblocks
