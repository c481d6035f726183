// The per-block scope flags: one bool per plain scope key, grouped so that a
// key ("layer/move") is a member path of the record.
#pragma once

#include <cstdint>

namespace qor::types {

struct Scopes {
  struct Text {
    bool edit = false;
    bool character = false;
    bool operator==(const Text&) const = default;
  };
  struct Fill {
    bool change = false;
    bool changeType = false;
    bool operator==(const Fill&) const = default;
  };
  struct Stroke {
    bool change = false;
    bool operator==(const Stroke&) const = default;
  };
  struct Shape {
    bool change = false;
    bool operator==(const Shape&) const = default;
  };
  struct Layer {
    bool move = false;
    bool resize = false;
    bool rotate = false;
    bool flip = false;
    bool crop = false;
    bool opacity = false;
    bool blendMode = false;
    bool visibility = false;
    bool clipping = false;
    bool operator==(const Layer&) const = default;
  };
  struct Appearance {
    bool adjustments = false;
    bool filter = false;
    bool effect = false;
    bool blur = false;
    bool shadow = false;
    bool animation = false;
    bool operator==(const Appearance&) const = default;
  };
  struct Lifecycle {
    bool destroy = false;
    bool duplicate = false;
    bool operator==(const Lifecycle&) const = default;
  };
  struct Editor {
    bool add = false;
    bool inspect = false;
    bool present = false;
    bool managePages = false;
    bool select = false;
    bool zoom = false;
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

  // Kept from documents whose scope record has version 2, for the document
  // reader's migrations.
  bool legacyDesignStyle = false;
  bool legacyContentReplace = false;
  // Version of the scope record the flags were read from; 0 when made here.
  std::int16_t version = 0;

  bool operator==(const Scopes&) const = default;
};

}  // namespace qor::types
