// What a page asks of the tracker of its work (systems/page_work_tracker.h):
// whether its update or post-layout can find anything it did not find when
// it last ran, and to note that it ran. The engine registers the tracker
// under this interface; without one, a page does its work in every pass.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/ecs/entity.h"

namespace qor::designblocks {

class PageWorkMarks : public core::Service<PageWorkMarks> {
 public:
  // Listens to the registries and services that the work reads; called at
  // the start of every pass.
  virtual void connect(core::ServiceRegistry& services) = 0;
  // Whether the page's work of that kind was done after the last change it
  // reads; false for work never done and while not connected.
  virtual bool upToDate(ecs::Entity page, PassWork work) const = 0;
  // The page's work of that kind was done just now.
  virtual void done(ecs::Entity page, PassWork work) = 0;
  // What the page's update, running now, reads of what the layout writes
  // later in the pass: the page's frame (`frame`), and its world scale
  // (page_world_scale.h) when `worldScale` is set. A frame or world
  // transform the layout writes then asks for the update again only where
  // the update read it and, for the transform, the scale is not the one
  // read.
  virtual void readsOfLayout(ecs::Entity page, bool frame, std::optional<float> worldScale) = 0;
};

}  // namespace qor::designblocks
