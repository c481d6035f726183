/*
 * Puts animations into a block's in, loop and out places and keeps durations consistent between a
 * block and its animations. The three setters share one helper, which updates both sides of the
 * link: the place in BlockAnimations and the user list in the animation's RenderBlockConnections.
 * Setting a duration follows these links in either direction, from an animation to its users and
 * their other animation, or from a block to its animations. Related durations are written
 * directly, so a change does not set off further rounds of adjustment.
 */
#include "engine/designblocks/actions/animation_actions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/designblocks/base/render_block_connections.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::designblocks::DesignBlockActions {

namespace {

using animation::BlockAnimations;

// The member pointer selects the place to change, so in, loop and out follow the same steps. An
// invalid animation empties the place.
void setAnimation(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity animation,
                  bool destroyReplaced, ecs::Entity BlockAnimations::*place) {
  ecs::Registry& registry = entities.registry;
  // Makes sure the component exists, since the get and patch below need it.
  registry.getOrEmplace<BlockAnimations>(block);
  const ecs::Entity current = registry.get<BlockAnimations>(block).*place;
  if (registry.valid(current)) {
    // The animation that stays in its place is only reconnected, never
    // destroyed.
    DesignBlockUtils::updateRenderBlockConnection(block, current, entities, destroyReplaced && current != animation);
  }
  registry.patch<BlockAnimations>(block, [&](BlockAnimations& animations) { animations.*place = animation; });
  if (!registry.valid(animation)) return;
  registry.getOrEmplace<RenderBlockConnections>(animation);
  // Leaves the block as the one recorded user, whatever users the animation had before.
  registry.patch<RenderBlockConnections>(animation, [&](RenderBlockConnections& connections) {
    connections.connections.clear();
    connections.connections.insert(block);
  });
}

// A missing Duration counts as 0.
double durationOf(const ecs::Registry& registry, ecs::Entity e) {
  const auto* d = std::as_const(registry).tryGet<Duration>(e);
  return d ? d->value : 0.0;
}

// The entity must already have a Duration; the callers check this or have just read it.
void writeDuration(ecs::Registry& registry, ecs::Entity e, double value) {
  registry.patch<Duration>(e, [value](Duration& d) { d.value = value; });
}

}  // namespace

void setInAnimation(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity animation,
                    bool destroyReplaced) {
  setAnimation(entities, block, animation, destroyReplaced, &BlockAnimations::in);
}

void setLoopAnimation(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity animation,
                      bool destroyReplaced) {
  setAnimation(entities, block, animation, destroyReplaced, &BlockAnimations::loop);
}

void setOutAnimation(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity animation,
                     bool destroyReplaced) {
  setAnimation(entities, block, animation, destroyReplaced, &BlockAnimations::out);
}

void setDuration(entities::SceneEntitiesService& entities, ecs::Entity block, double duration) {
  // NaN needs its own test because NaN < 0.0 is false.
  if (std::isnan(duration) || duration < 0.0) return;  // +infinity: an endless block
  ecs::Registry& registry = entities.registry;
  if (!registry.allOf<Duration>(block)) return;
  writeDuration(registry, block, duration);

  if (registry.allOf<AnimationBlockTag, RenderBlockConnections>(block)) {
    // The duration after the clamps so far. It can only shrink in the loop: 5 with users of 4 and
    // then 3 becomes 4 and then 3.
    double effective = duration;
    // Copied: the writes below may reach the connections' storage.
    const auto connections = registry.get<RenderBlockConnections>(block).connections;
    for (ecs::Entity user : connections) {
      // Users that are gone or have no duration set no limit.
      if (!registry.valid(user) || !registry.allOf<BlockAnimations, Duration>(user)) continue;
      const double userDuration = durationOf(registry, user);
      if (effective > userDuration) {
        writeDuration(registry, block, userDuration);
        effective = userDuration;
      }
      const BlockAnimations animations = registry.get<BlockAnimations>(user);
      ecs::Entity partner = ecs::nullEntity;
      // The partner is the animation at the other end of the same user. A loop animation has none,
      // so it is clamped but changes nothing else.
      if (animations.in == block && registry.valid(animations.out)) {
        partner = animations.out;
      } else if (animations.out == block && registry.valid(animations.in)) {
        partner = animations.in;
      }
      // The partner gets at most the time left over. For a user of 10 and an animation of 7, an
      // out animation of 5 is cut to 3, while one of 2 keeps its length.
      if (partner != ecs::nullEntity && registry.allOf<Duration>(partner)) {
        const double rest = std::max(userDuration - effective, 0.0);
        writeDuration(registry, partner, std::min(rest, durationOf(registry, partner)));
      }
    }
    // An animation block stops here, even if it has animations of its own.
    return;
  }

  const auto* animations = std::as_const(registry).tryGet<BlockAnimations>(block);
  if (!animations) return;
  // Copied because the writes below could reach the storage the pointer refers to.
  const BlockAnimations places = *animations;
  const bool hasIn = registry.valid(places.in) && registry.allOf<Duration>(places.in);
  const bool hasOut = registry.valid(places.out) && registry.allOf<Duration>(places.out);
  const double in = hasIn ? durationOf(registry, places.in) : 0.0;
  const double out = hasOut ? durationOf(registry, places.out) : 0.0;
  const double total = in + out;
  // Here total is above zero, as duration is not negative. Both ends shrink in proportion: in 2
  // and out 3 in a block of 4 become 1.6 and 2.4. If they fit, they stay as they are; a longer
  // block does not stretch them.
  if (duration < total) {
    if (hasIn) writeDuration(registry, places.in, in / total * duration);
    if (hasOut) writeDuration(registry, places.out, out / total * duration);
  }
  // The loop animation is limited by the whole block and does not count towards the sum of in and
  // out.
  if (registry.valid(places.loop) && registry.allOf<Duration>(places.loop) &&
      duration < durationOf(registry, places.loop)) {
    writeDuration(registry, places.loop, duration);
  }
}

}  // namespace qor::designblocks::DesignBlockActions
