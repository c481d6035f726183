// Value components of the block appearance that the main module reflects:
// plain records. Their enumerations, and those of scenes and cut-outs, are
// in engine/types/enums.h; the global scope states in
// engine/model/settings/global_scopes.h.
#pragma once

#include <cstdint>

#include "engine/ecs/storage.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"

namespace qor::types {

struct Opacity {
  float value = 1.0f;
  bool operator==(const Opacity&) const = default;
};

struct FillColor {
  Color value = makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  bool enabled = true;
  bool operator==(const FillColor&) const = default;
};

// The background of a text block: its colour, corner radius and padding.
struct BackgroundColor {
  Color color;
  float cornerRadius = 0.0f;
  float paddingLeft = 0.0f;
  float paddingTop = 0.0f;
  float paddingRight = 0.0f;
  float paddingBottom = 0.0f;
  bool enabled = false;
  bool operator==(const BackgroundColor&) const = default;
};

}  // namespace qor::types

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::types::Opacity>;
extern template class qor::ecs::Storage<qor::types::FillColor>;
extern template class qor::ecs::Storage<qor::types::BlendMode>;
extern template class qor::ecs::Storage<qor::types::BackgroundColor>;
