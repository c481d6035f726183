// Selection records: the selected, clicked and hovered blocks, the
// multi-selection, and the short-lived selection requests that pointer input
// makes (positions in the screen pixels of the request's camera).
#pragma once

#include <cstdint>
#include <set>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::selection {

struct SelectedTag {};
// Marks the blocks of the latest click.
struct ClickedTag {};

// On the entity that stands for a selection of several blocks: the selected
// blocks, ordered by ascending entity id.
struct MultiSelection {
  std::set<ecs::Entity> blocks;
  bool operator==(const MultiSelection&) const = default;
};

struct PreviouslySelectedTag {};
struct HoveringTag {};
struct HideHandlesAndOutline {};

// What a selection request does with the blocks it hits.
enum SelectionMode : std::int32_t {
  kSelectTopmost = 1,   // the topmost candidate alone is selected
  kSelectAll = 2,       // all candidates become the selection
  kToggleTopmost = 3,   // the topmost candidate's selection is toggled
  kAddAll = 4,          // all candidates are added
  kHoverTopmost = 5,    // the topmost candidate is hovered
};

// The mode of a request: pages and groups may be left out of the
// candidates, and the blocks it selects may be marked clicked.
struct SelectionModeComponent {
  std::int32_t mode = 0;
  bool skipPages = false;
  bool skipGroups = false;
  bool markClicked = false;
  bool operator==(const SelectionModeComponent&) const = default;
};

// A request at a point.
struct SelectionPoint {
  glm::vec2 position{0.0f, 0.0f};
  SelectionModeComponent request;
};

// A rubber-band request: its corners with the smaller coordinates first.
struct SelectionFrame {
  glm::vec2 min{0.0f, 0.0f};
  glm::vec2 max{0.0f, 0.0f};
  SelectionModeComponent request;
};

}  // namespace qor::selection

namespace qor::entities {

// On a request: the entity of type T it refers to (a selection request's
// camera, through which its screen coordinates were seen).
template <typename T>
struct EntityRef {
  ecs::Entity entity = ecs::nullEntity;
};

}  // namespace qor::entities

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::selection::SelectedTag>;
extern template class qor::ecs::Storage<qor::selection::HoveringTag>;
extern template class qor::ecs::Storage<qor::selection::PreviouslySelectedTag>;
extern template class qor::ecs::Storage<qor::selection::MultiSelection>;
