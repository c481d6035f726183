// The engine-wide scope states kept in the settings record: one state per
// scope key that has a global rule, grouped like the per-block scope flags
// (qor::types::Scopes) so that a scope key ("layer/move") is a member path.
// The editor group has only the two keys with an engine-wide state.
#pragma once

#include <cstdint>

namespace qor::types {

enum class GlobalScopeState : std::uint8_t {
  // The change is allowed, whatever the block's own flag says.
  Allow = 0,
  // The change is refused.
  Deny = 1,
  // The block's own flag decides.
  Defer = 2,
};

// 25 one-byte states, stored one after the other in key order.
struct GlobalScopes {
  struct Text {
    GlobalScopeState edit = GlobalScopeState::Allow;
    GlobalScopeState character = GlobalScopeState::Allow;
    bool operator==(const Text&) const = default;
  };
  struct Fill {
    GlobalScopeState change = GlobalScopeState::Allow;
    GlobalScopeState changeType = GlobalScopeState::Allow;
    bool operator==(const Fill&) const = default;
  };
  struct Stroke {
    GlobalScopeState change = GlobalScopeState::Allow;
    bool operator==(const Stroke&) const = default;
  };
  struct Shape {
    GlobalScopeState change = GlobalScopeState::Allow;
    bool operator==(const Shape&) const = default;
  };
  struct Layer {
    GlobalScopeState move = GlobalScopeState::Allow;
    GlobalScopeState resize = GlobalScopeState::Allow;
    GlobalScopeState rotate = GlobalScopeState::Allow;
    GlobalScopeState flip = GlobalScopeState::Allow;
    GlobalScopeState crop = GlobalScopeState::Allow;
    GlobalScopeState opacity = GlobalScopeState::Allow;
    GlobalScopeState blendMode = GlobalScopeState::Allow;
    GlobalScopeState visibility = GlobalScopeState::Allow;
    GlobalScopeState clipping = GlobalScopeState::Allow;
    bool operator==(const Layer&) const = default;
  };
  struct Appearance {
    GlobalScopeState adjustments = GlobalScopeState::Allow;
    GlobalScopeState filter = GlobalScopeState::Allow;
    GlobalScopeState effect = GlobalScopeState::Allow;
    GlobalScopeState blur = GlobalScopeState::Allow;
    GlobalScopeState shadow = GlobalScopeState::Allow;
    GlobalScopeState animation = GlobalScopeState::Allow;
    bool operator==(const Appearance&) const = default;
  };
  struct Lifecycle {
    GlobalScopeState destroy = GlobalScopeState::Allow;
    GlobalScopeState duplicate = GlobalScopeState::Allow;
    bool operator==(const Lifecycle&) const = default;
  };
  struct Editor {
    GlobalScopeState add = GlobalScopeState::Allow;
    GlobalScopeState select = GlobalScopeState::Allow;
    bool operator==(const Editor&) const = default;
  };

  Text text;
  Fill fill;
  Stroke stroke;
  Shape shape;
  Layer layer;
  Appearance appearance;
  Lifecycle lifecycle;
  Editor editor;

  bool operator==(const GlobalScopes&) const = default;
};

static_assert(sizeof(GlobalScopes) == 25, "the global scopes are 25 consecutive one-byte states");

}  // namespace qor::types
