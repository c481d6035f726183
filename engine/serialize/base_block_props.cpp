/*
 * Converts the state that blocks have in common between registry components and JSON members, in
 * both directions. Saving writes a version number, then placement and appearance unless the block
 * is a render block, then the shared state. Loading takes the version from its caller, limits it
 * to the newest known one and runs the same two parts as numbered steps, with version tests
 * deciding which members to expect and what stands in for absent ones. Save and load helpers must
 * agree on member names and presence flags. The registry is the state the steps share: later steps
 * read components that earlier ones stored, and some depend on tags the block has before the load
 * begins.
 */
#include "engine/serialize/base_block_props.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <cereal/archives/json.hpp>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/placeholder_controls.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/movement_constraint.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/layout_json.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/serialize/asset_definition_json.h"
#include "engine/serialize/child_positions.h"
#include "engine/serialize/serialize_components.h"
#include "engine/types/appearance.h"
#include "engine/types/enums.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/types/value_types.h"

namespace qor::serialize {

namespace {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;
using ecs::Entity;
using namespace types::jsonfields;

// The number written as base_props_version and the upper limit for the version tests while
// reading. A new member needs a higher number and a test against it in the matching load helper,
// because older documents do not have the member and a required member that is absent fails the
// load.
constexpr std::int16_t kNewestVersion = kBaseBlockPropsVersion;

// --- small writers and readers ---------------------------------------------

void writeEntity(Out& archive, const char* name, Entity e) { writeUint(archive, name, ecs::toIntegral(e)); }
// The stored number becomes the handle as it is, with no lookup in the registry, so a reference
// can be read before the block it points to has been loaded.
Entity readEntity(In& archive, MemberName name) { return Entity{readUint(archive, name)}; }

[[noreturn]] void throwWrongType(const char* member) { failWrongType(member); }

// Array elements have no name of their own, so callers pass the name of the array they are in.
Entity readEntityElement(In& archive, const char* member) { return Entity{readUintElement(archive, member)}; }

template <typename F>
void readElementObject(In& archive, F&& body) {
  readElement(archive, body);
}

// The component type is deduced from the argument, so the static type of what is passed decides
// what gets stored: passing a ContentFillMode stores that enumeration itself as the component. A
// component the block already has is overwritten, which lets a loaded value win over one set when
// the block was made.
template <typename T>
void set(ecs::Registry& registry, Entity e, T value) {
  registry.emplaceOrReplace<T>(e, std::move(value));
}

// Goes through getOrEmplace, so marking a block that already has the marker is allowed and leaves
// it in place.
template <typename T>
void addMarker(ecs::Registry& registry, Entity e) {
  registry.getOrEmplace<T>(e);
}

// For flags where the document has the last word in both directions: a false must also take away a
// marker the block had before the load. addMarker alone can only switch on. The allOf test keeps
// remove from being called for a marker that is not there.
template <typename T>
void setOrClearMarker(ecs::Registry& registry, Entity e, bool on) {
  if (on) {
    addMarker<T>(registry, e);
  } else if (registry.allOf<T>(e)) {
    registry.remove<T>(e);
  }
}

// The node carries its own version number ahead of the coordinates, and readVec3 takes it off
// first. Both must change together if the form gets another member.
void writeVec3(Out& archive, const char* name, const glm::vec3& value) {
  writeNode(archive, name, [&] {
    writeVersion(archive, 1);
    writeFloatOrZero(archive, "x", value.x);
    writeFloatOrZero(archive, "y", value.y);
    writeFloatOrZero(archive, "z", value.z);
  });
}

glm::vec3 readVec3(In& archive, MemberName name) {
  glm::vec3 value{};
  readNode(archive, name, [&] {
    // The version has to be consumed but selects nothing, as the three coordinates are read the
    // same way for every version.
    readVersion(archive);
    value.x = readFloat(archive, "x");
    value.y = readFloat(archive, "y");
    value.z = readFloat(archive, "z");
  });
  return value;
}

// --- placement and appearance (design blocks) --------------------------------

// The placement members: kind, position, size, margin, rotation, scale,
// blend mode and sibling order.
void savePlacement(Out& archive, Entity block, ecs::Registry& registry, ChildPositions& positions) {
  // A block without one of these components still gets the member, filled with a default: an empty
  // kind, a default position and size, rotation 0 and scale 1. After a load the block therefore
  // owns components it may not have had when it was saved.
  const auto* kind = registry.tryGet<designblocks::DesignBlockKind>(block);
  writeString(archive, "kind", kind ? kind->value : std::string());
  // Written as a constant false, here and for the depth below, so no value member follows. The
  // reader passes over both flags.
  writeBool(archive, "has_block_z_index_value", false);

  const auto* position = registry.tryGet<layout::Position>(block);
  writeNode(archive, "block_position", [&] { layout::save(archive, position ? *position : layout::Position{}); });
  const auto* size = registry.tryGet<layout::Size>(block);
  writeNode(archive, "block_size", [&] { layout::save(archive, size ? *size : layout::Size{}); });
  // Unlike position and size, a margin has no default form. The flag records whether the component
  // exists, and the loader expects block_margin only when the flag is true.
  const auto* margin = registry.tryGet<layout::Margin>(block);
  writeBool(archive, "has_block_margin_value", margin != nullptr);
  if (margin) writeNode(archive, "block_margin", [&] { layout::save(archive, *margin); });
  writeBool(archive, "has_block_depth_value", false);

  const auto* rotation = registry.tryGet<scene::EulerRotation>(block);
  writeVec3(archive, "block_rotation", rotation ? rotation->value : glm::vec3{0.0f});
  const auto* scale = registry.tryGet<scene::Scale>(block);
  writeVec3(archive, "block_scale", scale ? scale->value : glm::vec3{1.0f});

  const auto* blendMode = registry.tryGet<types::BlendMode>(block);
  writeBool(archive, "has_blend_mode_value", blendMode != nullptr);
  if (blendMode) writeUint(archive, "block_blend_mode", static_cast<std::uint32_t>(*blendMode));
  // The order comes from ChildPositions, not from a component of the block. From version 17 on the
  // loader passes over this number; only older documents have it stored, as LegacySortingOrder.
  writeInt(archive, "block_sorting_order", positions.of(registry, block));
}

// The members loadFillEffectsAndCrop reads: fill, shape, effects, blur,
// animations, content fill and crop.
void saveFillEffectsAndCrop(Out& archive, Entity block, ecs::Registry& registry) {
  // Fill, shape, effects, blur and animations follow one pattern: a has_ flag that is always
  // written, then the node only if the component exists. The loader relies on the flag, because
  // asking for an absent node would fail the whole load.
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  writeBool(archive, "has_block_fill_value", fill != nullptr);
  if (fill) {
    // A text keeps the flag in its own colour, which its fill record
    // follows only at the next update: the document holds the one the
    // block has.
    const auto* own = registry.tryGet<types::FillColor>(block);
    writeNode(archive, "block_fill", [&] {
      writeVersion(archive, 1);
      writeBool(archive, "enabled", own ? own->enabled : fill->enabled);
      writeEntity(archive, "value", fill->value);
    });
  }
  const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block);
  writeBool(archive, "has_block_shape_value", shape != nullptr);
  if (shape) {
    writeNode(archive, "block_shape", [&] {
      writeVersion(archive, 1);
      writeEntity(archive, "value", shape->value);
    });
  }
  const auto* effects = registry.tryGet<designblocks::DesignBlockEffectsStack>(block);
  writeBool(archive, "has_block_effects_value", effects != nullptr);
  if (effects) {
    writeNode(archive, "block_effects", [&] {
      writeVersion(archive, 1);
      writeArray(archive, "effects", [&] {
        // The ids are written in stack order and the loader appends them in array order, so the
        // sequence of effects survives a save and load.
        for (const Entity effect : effects->effects) {
          unsigned id = ecs::toIntegral(effect);
          archive(id);
        }
      });
    });
  }
  const auto* blur = registry.tryGet<designblocks::Blur>(block);
  writeBool(archive, "has_block_blur_value", blur != nullptr);
  if (blur) {
    writeNode(archive, "block_blur", [&] {
      writeVersion(archive, 1);
      writeBool(archive, "enabled", blur->enabled);
      writeEntity(archive, "value", blur->value);
    });
  }
  const auto* animations = registry.tryGet<animation::BlockAnimations>(block);
  writeBool(archive, "has_block_animations_value", animations != nullptr);
  if (animations) {
    writeNode(archive, "block_animations", [&] {
      writeVersion(archive, 1);
      writeEntity(archive, "inAnimation", animations->in);
      writeEntity(archive, "loopAnimation", animations->loop);
      writeEntity(archive, "outAnimation", animations->out);
    });
  }

  // These three have no presence flag. A block without the component is written as Crop with both
  // alignments at Center, and the loader then stores those values as real components.
  const auto* fillMode = registry.tryGet<types::ContentFillMode>(block);
  writeUint(archive, "block_content_fill_mode", static_cast<std::uint32_t>(fillMode ? *fillMode : types::ContentFillMode::Crop));
  const auto* horizontal = registry.tryGet<types::HorizontalContentFillAlignment>(block);
  writeUint(archive, "block_content_fill_horizontal_alignment",
            static_cast<std::uint32_t>(horizontal ? *horizontal : types::HorizontalContentFillAlignment::Center));
  const auto* vertical = registry.tryGet<types::VerticalContentFillAlignment>(block);
  writeUint(archive, "block_content_fill_vertical_alignment",
            static_cast<std::uint32_t>(vertical ? *vertical : types::VerticalContentFillAlignment::Center));

  const auto* crop = registry.tryGet<types::Crop>(block);
  writeBool(archive, "has_block_crop", crop != nullptr);
  // The crop values lie directly in the block's object, not in a node of their own, hence the long
  // prefixed names and no version number.
  if (crop) {
    writeFloatOrZero(archive, "block_crop_scale_x", crop->scaleX);
    writeFloatOrZero(archive, "block_crop_scale_y", crop->scaleY);
    writeFloatOrZero(archive, "block_crop_rotation", crop->rotation);
    writeFloatOrZero(archive, "block_crop_translation_x", crop->translationX);
    writeFloatOrZero(archive, "block_crop_translation_y", crop->translationY);
  }
}

// The scopes (the second of four records), the drop shadow, the markers
// and the placeholder flags.
void saveScopesAndMarkers(Out& archive, Entity block, ecs::Registry& registry) {
  const auto* scopes = registry.tryGet<designblocks::DesignBlockScopes>(block);
  writeNode(archive, "block_scopes", [&] {
    writeVersion(archive, 1);
    writeArray(archive, "scopes", [&] {
      // Four records are always written, of which record 1 holds the block's scopes and records 0,
      // 2 and 3 are default scopes. loadBlockScopes takes record 1 and refuses any other count, so
      // neither the loop bound nor the index can change alone. A block without scopes writes four
      // default records.
      for (int i = 0; i < 4; ++i) {
        archive.startNode();
        types::serializeScopes(archive, i == 1 && scopes ? static_cast<const types::Scopes&>(*scopes) : types::Scopes{});
        archive.finishNode();
      }
    });
  });

  // The shadow goes ahead of the markers in the document. loadMarkersAndPlaceholder reads it in
  // that position but stores it only after the selection and highlight markers.
  const auto* shadow = registry.tryGet<types::DropShadow>(block);
  writeBool(archive, "has_drop_shadow", shadow != nullptr);
  if (shadow) writeNode(archive, "drop_shadow", [&] { types::save(archive, *shadow); });

  writeBool(archive, "hidden", registry.allOf<designblocks::HiddenTag>(block));
  writeBool(archive, "clipped", registry.allOf<designblocks::ClippedTag>(block));
  writeBool(archive, "transform_locked", registry.allOf<designblocks::TransformLockedTag>(block));
  writeBool(archive, "is_line_origin", registry.allOf<designblocks::LineOriginMarker>(block));
  writeBool(archive, "disable_selection", registry.allOf<designblocks::DisableSelectionTag>(block));
  writeBool(archive, "disable_highlight", registry.allOf<designblocks::DisableHighlightTag>(block));
  // One tag feeds both members. From version 27 on the loader uses is_placeholder and passes over
  // is_placeholder_content, while versions 13 to 26 are read through is_placeholder_content alone,
  // so the two written values must stay equal.
  const bool placeholder = registry.allOf<designblocks::IsPlaceholderTag>(block);
  writeBool(archive, "is_placeholder", placeholder);
  writeBool(archive, "is_placeholder_content", placeholder);
}

// The order of the three parts is the order of the members in the document, and
// loadPlacementAndAppearance reads them in the same sequence for current versions.
void savePlacementAndAppearance(Out& archive, Entity block, ecs::Registry& registry, ChildPositions& positions) {
  savePlacement(archive, block, registry, positions);
  saveFillEffectsAndCrop(archive, block, registry);
  saveScopesAndMarkers(archive, block, registry);
}

// The scope set of the oldest form: a map of named numbers or texts.
types::Scopes readOldScopes(In& archive) {
  // Each entry: {"key": text, "value": {"index": 0 | 1, "data": number | text}}.
  struct Value {
    int index = -1;
    double number = 0.0;
  };
  // All entries are collected before any is interpreted, because one scope can depend on two keys
  // and the entries may come in any order.
  std::map<std::string, Value> entries;
  readArray(archive, "block_scopes", [&](std::size_t) {
    readElementObject(archive, [&] {
      const std::string key = readString(archive, "key");
      Value value;
      readNode(archive, "value", [&] {
        value.index = readInt(archive, "index");
        // The index tells which kind of value data holds. A text is read, so its form is still
        // checked, and then dropped; its index of 1 stays in the entry so that flag can refuse it
        // if that key is asked for.
        if (value.index == 0) {
          value.number = readDouble(archive, "data");
        } else if (value.index == 1) {
          (void)readString(archive, "data");
        }
      });
      entries.emplace(key, value);  // the first of two equal keys wins
    });
  });
  types::Scopes scopes;
  // An empty map means no restriction, which differs from a map that lacks a key: there the
  // missing key counts as false. So an empty array allows everything, while an array with only
  // design.arrange allows just the scopes derived from it.
  if (entries.empty()) {
    // Every scope allowed.
    scopes.text = {true, true};
    scopes.fill = {true, true};
    scopes.stroke.change = true;
    scopes.shape.change = true;
    scopes.layer = {true, true, true, true, true, true, true, true, true};
    scopes.appearance = {true, true, true, true, true, true};
    scopes.lifecycle = {true, true};
    scopes.editor = {true, true, true, true, true, true};
    return scopes;
  }
  // Looks up one named flag: absent is false, a number is true unless it is 0, and a text is an
  // error that names the key. Entries under keys that are never asked for have no effect, whatever
  // their kind.
  auto flag = [&](const char* key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return false;
    if (it->second.index != 0) throwWrongType(key);
    return it->second.number != 0.0;
  };
  const bool style = flag("design.style");
  const bool replace = flag("content.replace");
  const bool remove = flag("lifecycle.delete");
  const bool duplicate = flag("lifecycle.duplicate");
  const bool arrange = flag("design.arrange");
  // Five old flags spread over the finer scopes. With design.style at 1 and no other entry,
  // text.character, fill.change, stroke.change, layer.crop, layer.opacity and the whole appearance
  // group are true, while text.edit, layer.move and both lifecycle scopes are false.
  scopes.text.edit = replace;
  scopes.text.character = style;
  // Either flag is enough here and for layer.crop below, since the old flags had no separate entry
  // for these two.
  scopes.fill.change = replace || style;
  scopes.fill.changeType = false;
  scopes.stroke.change = style;
  scopes.shape.change = false;
  // The four geometric scopes share one old flag, so older documents cannot allow moving and
  // forbid resizing.
  scopes.layer.move = scopes.layer.resize = scopes.layer.rotate = scopes.layer.flip = arrange;
  scopes.layer.crop = replace || style;
  scopes.layer.opacity = scopes.layer.blendMode = scopes.layer.visibility = scopes.layer.clipping = style;
  scopes.appearance = {style, style, style, style, style, style};
  scopes.lifecycle.destroy = remove;
  scopes.lifecycle.duplicate = duplicate;
  return scopes;
}

// Steps 9 to 15 of the placement (version 19 on): fill, shape, effects,
// blur, animations, content fill and crop. Members are read in the order the
// writer writes them; the components are stored in the order they always
// were.
void loadFillEffectsAndCrop(In& archive, Entity block, ecs::Registry& registry, int v) {
  // 9.-11. fill, shape, animations
  if (readBool(archive, "has_block_fill_value")) {
    designblocks::Fill fill;
    readNode(archive, "block_fill", [&] {
      readVersion(archive);
      fill.enabled = readBool(archive, "enabled");
      fill.value = readEntity(archive, "value");
    });
    set(registry, block, fill);
  }
  // The version test must stand to the left of readBool. For version 28 the flag is not in the
  // document, and short-circuiting keeps the read, which would fail, from happening. The same
  // holds for every combined test of this kind below.
  if (v >= 29 && readBool(archive, "has_block_shape_value")) {
    designblocks::DesignBlockShape shape;
    readNode(archive, "block_shape", [&] {
      readVersion(archive);
      shape.value = readEntity(archive, "value");
    });
    set(registry, block, shape);
  }
  // Effects and blur are read here, where the writer puts them, but held back until the crop and
  // fill mode are stored. That keeps the order of reading and the order of storing independent of
  // each other.
  std::optional<designblocks::DesignBlockEffectsStack> stack;
  if (v >= 22 && readBool(archive, "has_block_effects_value")) {
    stack.emplace();
    readNode(archive, "block_effects", [&] {
      readVersion(archive);
      readArray(archive, "effects", [&](std::size_t) { stack->effects.push_back(readEntityElement(archive, "effects")); });
    });
  }
  std::optional<designblocks::Blur> blur;
  if (v >= 23 && readBool(archive, "has_block_blur_value")) {
    blur.emplace();
    readNode(archive, "block_blur", [&] {
      readVersion(archive);
      blur->enabled = readBool(archive, "enabled");
      blur->value = readEntity(archive, "value");
    });
  }
  if (v >= 33 && readBool(archive, "has_block_animations_value")) {
    animation::BlockAnimations animations;
    readNode(archive, "block_animations", [&] {
      readVersion(archive);
      animations.in = readEntity(archive, "inAnimation");
      animations.loop = readEntity(archive, "loopAnimation");
      animations.out = readEntity(archive, "outAnimation");
    });
    set(registry, block, animations);
  }
  // Versions 19 and 20 end here and keep whatever fill mode, alignments and crop the block already
  // has. Nothing held back is lost by this return, because effects need version 22 and blur
  // version 23, so both are still empty.
  if (v < 21) return;

  // 12. crop and content fill mode
  auto mode = readEnum(archive, "block_content_fill_mode", types::ContentFillMode::Contain);
  // 13. content fill alignments
  auto horizontal = types::HorizontalContentFillAlignment::Center;
  auto vertical = types::VerticalContentFillAlignment::Center;
  // Versions 21 to 43 have a fill mode but no alignments, and Center, which the writer also uses
  // as its default, stands in for both.
  if (v >= 44) {
    horizontal = readEnum(archive, "block_content_fill_horizontal_alignment", types::HorizontalContentFillAlignment::Right);
    vertical = readEnum(archive, "block_content_fill_vertical_alignment", types::VerticalContentFillAlignment::Bottom);
  }
  std::optional<types::Crop> crop;
  if (readBool(archive, "has_block_crop")) {
    crop.emplace();
    crop->scaleX = readFloat(archive, "block_crop_scale_x");
    crop->scaleY = readFloat(archive, "block_crop_scale_y");
    crop->rotation = readFloat(archive, "block_crop_rotation");
    crop->translationX = readFloat(archive, "block_crop_translation_x");
    crop->translationY = readFloat(archive, "block_crop_translation_y");
  }
  // Up to version 34, Cover together with a crop that changes nothing is turned into Crop with a
  // default crop. Scales of 1 and 1 with rotation and translations of 0 become Crop; a horizontal
  // scale of 1.2 keeps Cover and its crop. Without a stored crop the mode also stays Cover.
  if (v <= 34 && mode == types::ContentFillMode::Cover && crop) {
    // Scales are compared with 1, rotation and translations with 0, each on its own, so one value
    // that is off by 0.000001 or more is enough to keep the stored crop.
    constexpr float kEpsilon = 0.000001f;
    const bool identity = std::fabs(crop->scaleX - 1.0f) < kEpsilon && std::fabs(crop->scaleY - 1.0f) < kEpsilon &&
                          std::fabs(crop->rotation) < kEpsilon && std::fabs(crop->translationX) < kEpsilon &&
                          std::fabs(crop->translationY) < kEpsilon;
    if (identity) {
      mode = types::ContentFillMode::Crop;
      // Replaced with the default rather than kept, so differences too small to fail the test do
      // not stay in the component.
      crop = types::Crop{};
    }
  }
  // Without a stored crop the component is left alone, whereas fill mode and alignments are
  // overwritten from version 21 on.
  if (crop) set(registry, block, *crop);
  set(registry, block, mode);
  set(registry, block, horizontal);
  set(registry, block, vertical);

  // 14./15. effects and blur
  if (stack) set(registry, block, std::move(*stack));
  if (blur) set(registry, block, *blur);
}

// Steps 2 and 3 of the placement: position, size and margin; before
// version 6 a position vector and optional dimensions.
void loadPlacementValues(In& archive, Entity block, ecs::Registry& registry, int v) {
  // All values are read into locals before the first one is stored, so a member that fails to
  // parse here leaves the block's position, size and margin as they were.
  if (v >= 6) {
    layout::Position position;
    readNode(archive, "block_position", [&] { layout::load(archive, position); });
    layout::Size size;
    readNode(archive, "block_size", [&] { layout::load(archive, size); });
    std::optional<layout::Margin> margin;
    if (readBool(archive, "has_block_margin_value")) {
      margin.emplace();
      readNode(archive, "block_margin", [&] { layout::load(archive, *margin); });
    }
    set(registry, block, position);
    set(registry, block, size);
    if (margin) set(registry, block, *margin);
  } else {
    // The old position is a plain vector in design units. Its x and y become left and top, right
    // and bottom are set to Undefined, and z has no place in layout::Position and is dropped.
    const glm::vec3 p = readVec3(archive, "block_position");
    layout::Position position;
    position.left = layout::LayoutValue::designUnits(p.x);
    position.top = layout::LayoutValue::designUnits(p.y);
    position.right = layout::LayoutValue{layout::LayoutUnit::Undefined, 0.0f};
    position.bottom = layout::LayoutValue{layout::LayoutUnit::Undefined, 0.0f};
    // The size used when the document has no dimensions. It is relative, which
    // placeOldestAboutPivot later recognises by its unit and treats as having no extent.
    layout::Size size(layout::LayoutValue::percent(1.0f), layout::LayoutValue::percent(1.0f));
    if (readBool(archive, "has_block_dimensions_value")) {
      const glm::vec3 d = readVec3(archive, "block_dimensions");
      size = layout::Size(d.x, d.y);
    }
    set(registry, block, position);
    set(registry, block, size);
  }
}

// Step 16 of the placement: the oldest elements (version 2 and before)
// stored the position before the rotation about the pivot.
void placeOldestAboutPivot(In& archive, Entity block, ecs::Registry& registry) {
  // Reads block_position a second time, after loadPlacementValues already stored it as left and
  // top. The untouched vector is needed as input here, and the result replaces the position stored
  // before.
  const glm::vec3 p = readVec3(archive, "block_position");
  float w = 0.0f;
  float h = 0.0f;
  // Only a size in design units gives the pivot a distance. For a relative size w and h stay 0,
  // the pivot point falls on the position itself and the result equals the stored position.
  if (const auto* size = registry.tryGet<layout::Size>(block); size && size->width.unit == layout::LayoutUnit::DesignUnit) {
    w = size->width.value;
    h = size->height.value;
  }
  // get needs both components to exist. The caller makes sure of it by storing rotation in step 4
  // and pivot in step 6, before this step runs, and by calling it for versions up to 2, the ones
  // that have a pivot.
  const glm::vec3 pivot = registry.get<designblocks::Pivot>(block).value;
  const glm::vec3 angles = registry.get<scene::EulerRotation>(block).value;
  // The pivot is a fraction of the size. A position of (10, 20), a size of 100 by 50 and a pivot
  // of (0.5, 0.5) give the point (60, 45).
  const glm::vec3 c{p.x + pivot.x * w, p.y + pivot.y * h, p.z};
  glm::mat4 r{1.0f};
  // Each call multiplies on the right, so a vector is turned about z first, then y, then x.
  // Changing the order of the three lines gives other positions as soon as more than one angle is
  // not 0.
  r = glm::rotate(r, angles.x, glm::vec3{1.0f, 0.0f, 0.0f});
  r = glm::rotate(r, angles.y, glm::vec3{0.0f, 1.0f, 0.0f});
  r = glm::rotate(r, angles.z, glm::vec3{0.0f, 0.0f, 1.0f});
  // Turns the offset from the pivot point to the position and adds it back. Continuing the example
  // with a quarter turn about z: the offset (-50, -25) becomes (25, -50), so the position is (85,
  // -5). The fourth component is 0 because these are directions and offsets, with no translation
  // in the matrix.
  const glm::vec4 q = glm::vec4(c, 0.0f) + r * glm::vec4(p - c, 0.0f);
  // Finite inputs can still overflow in the products above, so the result is checked again and
  // reported against the member it came from, before it can reach the layout.
  if (!std::isfinite(q.x) || !std::isfinite(q.y)) throwWrongType("block_position");
  layout::Position position;
  position.left = layout::LayoutValue::designUnits(q.x);
  position.top = layout::LayoutValue::designUnits(q.y);
  set(registry, block, position);
}

// Steps 17 and 18 of the placement (version 5 on): the scopes (the second
// of four records; a map of named flags up to version 6), and the
// fill-change rule of the legacy scope flags up to version 29.
void loadBlockScopes(In& archive, Entity block, ecs::Registry& registry, int v) {
  types::Scopes scopes;
  if (v <= 6) {
    scopes = readOldScopes(archive);
  } else {
    readNode(archive, "block_scopes", [&] {
      readVersion(archive);
      // Each record is parsed in full although only record 1 is kept, so a malformed record in
      // another slot fails the load too.
      types::Scopes records[4];
      std::size_t count = 0;
      readArray(archive, "scopes", [&](std::size_t i) {
        // The test comes before the element is read, so a fifth record throws instead of being
        // written past the end of the array of four.
        if (i >= 4) throw cereal::Exception("Serialization JSON error - member (scopes) holds more than four records");
        readElementObject(archive, [&] { types::deserializeScopes(archive, records[i]); });
        count = i + 1;
      });
      // Catches the short arrays. With two records, for example, index 1 would be filled, but the
      // document is still refused.
      if (count != 4) throw cereal::Exception("Serialization JSON error - member (scopes) must hold four records");
      scopes = records[1];
    });
  }
  designblocks::DesignBlockScopes component;
  // Assigns only the Scopes base of the component; whatever DesignBlockScopes adds to it keeps its
  // default.
  static_cast<types::Scopes&>(component) = scopes;
  set(registry, block, component);

  if (v <= 29) {
    // This rule looks at the component just stored and at the block's type, so the scopes must be
    // set first and the type must be known before the load. An image with the style flag on and
    // replace off loses fill.change, as does a text with replace on and style off. With both flags
    // equal, fill.change stays as read.
    const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
    auto& stored = registry.get<designblocks::DesignBlockScopes>(block);
    const bool image = type && type->key == "//velmar.qor/image" && stored.legacyDesignStyle && !stored.legacyContentReplace;
    const bool text = type && type->key == "//velmar.qor/text" && !stored.legacyDesignStyle && stored.legacyContentReplace;
    if (image || text) {
      registry.patch<designblocks::DesignBlockScopes>(block, [](auto& s) { s.fill.change = false; });
    }
  }
}

// Steps 19 to 23 of the placement (version 5 on): markers, drop shadow and
// placeholder (the writer writes the drop shadow first), and the
// placeholder rule of elements before the placeholder flag.
void loadMarkersAndPlaceholder(In& archive, Entity block, ecs::Registry& registry, int v) {
  // The nested tests follow the versions in which members were added, so version 5 skips the whole
  // block and goes straight to the placeholder rule at the end. The markers are only ever added: a
  // false leaves a marker that the block already has.
  if (v >= 6) {
    std::optional<types::DropShadow> shadow;
    if (v >= 18 && readBool(archive, "has_drop_shadow")) {
      shadow.emplace();
      readNode(archive, "drop_shadow", [&] { types::load(archive, *shadow); });
    }
    if (readBool(archive, "hidden")) addMarker<designblocks::HiddenTag>(registry, block);
    if (v >= 15 && readBool(archive, "clipped")) addMarker<designblocks::ClippedTag>(registry, block);
    if (v >= 31 && readBool(archive, "transform_locked")) addMarker<designblocks::TransformLockedTag>(registry, block);
    if (v >= 45 && readBool(archive, "is_line_origin")) addMarker<designblocks::LineOriginMarker>(registry, block);
    if (v >= 11) {
      if (readBool(archive, "disable_selection")) addMarker<designblocks::DisableSelectionTag>(registry, block);
      if (v >= 41 && readBool(archive, "disable_highlight")) addMarker<designblocks::DisableHighlightTag>(registry, block);
      // A shadow exists only from version 18 on, so storing it inside the branch for version 11
      // and later cannot miss one.
      if (shadow) set(registry, block, *shadow);
      if (v >= 27) {
        // From version 27 on this flag decides alone. The return below keeps the older rules from
        // adding the tag to a block whose flag is false.
        if (readBool(archive, "is_placeholder")) addMarker<designblocks::IsPlaceholderTag>(registry, block);
        passMember(archive, "is_placeholder_content");
        return;
      }
    }
  }

  // For versions 13 to 26 a true settles the matter, while a false does not: the block can still
  // become a placeholder through the role and scope rule below.
  if (v >= 13 && readBool(archive, "is_placeholder_content")) {
    addMarker<designblocks::IsPlaceholderTag>(registry, block);
    return;
  }
  // The role looked at is the one the block has at this point, because the document's role is
  // stored later by loadSharedState. No role counts as Creator, the same default the writer uses.
  // The scopes come from loadBlockScopes, which must have run already.
  const auto* role = registry.tryGet<core::EditorRole>(block);
  const auto* scopes = registry.tryGet<designblocks::DesignBlockScopes>(block);
  if ((!role || *role == core::EditorRole::Creator) && scopes && scopes->editor.select) {
    addMarker<designblocks::IsPlaceholderTag>(registry, block);
  }
}

// Runs the placement steps in a fixed order. Step 16 needs the size, rotation and pivot of steps 2
// to 6, and the placeholder rule needs the scopes of step 17. Several missing members get a fixed
// value: before version 12 the scale is 1 and before version 16 the blend mode is Normal. Versions
// 16 to 31 always have a blend mode and no flag for it; later ones have the flag.
void loadPlacementAndAppearance(In& archive, Entity block, ecs::Registry& registry, int v) {
  // 1. kind
  if (v >= 30) set(registry, block, designblocks::DesignBlockKind{readString(archive, "kind")});
  passMember(archive, "has_block_z_index_value");

  // 2./3. placement
  loadPlacementValues(archive, block, registry, v);
  passMember(archive, "has_block_depth_value");

  // 4./5. rotation and scale
  set(registry, block, scene::EulerRotation{readVec3(archive, "block_rotation")});
  set(registry, block, scene::Scale{v >= 12 ? readVec3(archive, "block_scale") : glm::vec3{1.0f}});

  // 6. pivot of the oldest elements
  if (v <= 2) set(registry, block, designblocks::Pivot{readVec3(archive, "block_pivot")});

  // 7. stored sibling order
  if (v <= 16) set(registry, block, designblocks::LegacySortingOrder{readInt(archive, "block_sorting_order")});

  // 8. blend mode
  if (v < 16) {
    set(registry, block, types::BlendMode::Normal);
  } else if (v <= 31 || readBool(archive, "has_blend_mode_value")) {
    set(registry, block, readEnum(archive, "block_blend_mode", types::BlendMode::Luminosity));
  }
  // Later writers write the sibling order after the blend mode.
  if (v > 16) passMember(archive, "block_sorting_order");

  // Versions before 19 keep the fill, crop and related components the block already has.
  if (v >= 19) loadFillEffectsAndCrop(archive, block, registry, v);

  // 16. position about the pivot
  if (v <= 2) placeOldestAboutPivot(archive, block, registry);

  // Versions below 5 have no scopes and no markers. Returning here also skips the placeholder
  // rule, so such a block gets no placeholder tag from this load.
  if (v < 5) return;

  // 17./18. scopes
  loadBlockScopes(archive, block, registry, v);
  // 19.-23. markers, drop shadow, placeholder
  loadMarkersAndPlaceholder(archive, block, registry, v);
}

// --- shared block state (every block) ----------------------------------------

constexpr const char* kLoopingDisabledKey = "velmar.default-looping-disabled";
// The text is stored in the document's metadata under the key above, so it is saved again with the
// block.
constexpr const char* kLoopingDisabledMessage =
    "Default looping was changed to 'false'. Re-enable if looping was intended.";

// The members of the block's identity: render connections, creator role,
// common props, description and metadata.
void saveSharedIdentity(Out& archive, Entity block, ecs::Registry& registry) {
  // The array is written only if the component exists, and no flag says so. The loader decides by
  // the same component, so a render block must have its connections component before its members
  // are loaded.
  if (const auto* connections = registry.tryGet<designblocks::RenderBlockConnections>(block)) {
    writeArray(archive, "block_render_connections", [&] {
      for (const Entity e : connections->connections) {
        unsigned id = ecs::toIntegral(e);
        archive(id);
      }
    });
  }
  const auto* role = registry.tryGet<core::EditorRole>(block);
  // A block without a role is written as Creator, the same value the loader gives to documents
  // before version 8.
  writeUint(archive, "block_creator_role", static_cast<std::uint32_t>(role ? *role : core::EditorRole::Creator));
  const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(block);
  const designblocks::CommonDesignBlockProps commonValue = common ? *common : designblocks::CommonDesignBlockProps{};
  writeNode(archive, "block_common", [&] {
    writeVersion(archive, 2);
    writeString(archive, "name", commonValue.name);
    writeBool(archive, "exportable", commonValue.exportable);
    writeBool(archive, "alwaysOnTop", commonValue.alwaysOnTop);
    writeBool(archive, "alwaysOnBottom", commonValue.alwaysOnBottom);
  });
  // Always written with an empty text; the loader passes over the whole node.
  writeNode(archive, "description", [&] {
    writeVersion(archive, 1);
    writeString(archive, "value", "");
  });
  const auto* metadata = registry.tryGet<designblocks::DesignBlockMetadata>(block);
  writeArray(archive, "metadata", [&] {
    // Returning inside the callback still leaves an empty array in the document. The member has to
    // be there, since the loader reads it without a flag from version 20 on.
    if (!metadata) return;
    for (const auto& [key, value] : metadata->value) {
      archive.startNode();
      writeString(archive, "key", key);
      writeString(archive, "value", value);
      archive.finishNode();
    }
  });
}

// The timing members loadTiming reads first: playback time and control,
// duration and whether it defines its page's, time offset and trim.
void saveSharedTiming(Out& archive, Entity block, ecs::Registry& registry) {
  const auto* playbackTime = registry.tryGet<designblocks::PlaybackTime>(block);
  writeBool(archive, "has_block_playback_time", playbackTime != nullptr);
  if (playbackTime) writeDoubleOrZero(archive, "block_playback_time", playbackTime->value);
  const auto* control = registry.tryGet<designblocks::PlaybackControl>(block);
  writeBool(archive, "has_block_playback_control", control != nullptr);
  if (control) {
    // Version 2 of this node added playbackSpeed. loadTiming uses a speed of 1 when it meets
    // version 1.
    writeNode(archive, "block_playback_control", [&] {
      writeVersion(archive, 2);
      writeBool(archive, "looping", control->looping);
      writeFloatOrZero(archive, "playbackSpeed", control->speed);
      writeFloatOrZero(archive, "volume", control->volume);
      writeBool(archive, "muted", control->muted);
    });
  }
  const auto* duration = registry.tryGet<designblocks::Duration>(block);
  writeBool(archive, "has_block_duration", duration != nullptr);
  // JSON has no number for infinity, so an endless duration is written as -1 and loadTiming turns
  // exactly -1 back into infinity. A duration of 5 is written as 5.
  if (duration) writeDoubleOrZero(archive, "block_duration", std::isinf(duration->value) ? -1.0 : duration->value);
  // Written between duration and time offset, but acted on only after all timing has been read:
  // loadTiming hands it back and step 11 applies it.
  writeBool(archive, "is_duration_defining", registry.allOf<designblocks::PageDurationSourceTag>(block));
  const auto* offset = registry.tryGet<designblocks::TimeOffset>(block);
  writeBool(archive, "has_block_time_offset", offset != nullptr);
  if (offset) writeDoubleOrZero(archive, "block_time_offset", offset->value);
  const auto* trim = registry.tryGet<designblocks::Trim>(block);
  writeBool(archive, "has_block_trim", trim != nullptr);
  if (trim) {
    writeNode(archive, "block_trim", [&] {
      writeVersion(archive, 1);
      writeDoubleOrZero(archive, "offset", trim->offset);
      writeDoubleOrZero(archive, "length", trim->length);
    });
  }
}

// The synced properties with their interaction flags, then the solo
// playback.
void saveSharedSyncing(Out& archive, Entity block, ecs::Registry& registry) {
  const auto* synced = registry.tryGet<designblocks::SyncedProperties>(block);
  writeBool(archive, "has_synced_properties", synced != nullptr);
  if (synced) {
    writeBool(archive, "synced_properties_same_block_type_only", synced->sameBlockTypeOnly);
    writeBool(archive, "synced_properties_same_parent_only", synced->sameParentOnly);
    writeBool(archive, "synced_properties_same_scene_only", synced->sameSceneOnly);
    writeBool(archive, "synced_properties_same_group_id_only", synced->sameGroupIdOnly);
    // The group id is written as a signed number and cast back to unsigned on load. An id of
    // 4294967295, for example, is written as -1 and read back as 4294967295.
    writeInt(archive, "synced_properties_group_id", static_cast<std::int32_t>(synced->groupId));
    // Copied into ordered sets so that the keys are written in sorted order. The same properties
    // then give the same text, whatever order the component's own containers iterate in.
    const std::set<std::string> outgoing(synced->outgoing.begin(), synced->outgoing.end());
    const std::set<std::string> incoming(synced->incoming.begin(), synced->incoming.end());
    writeArray(archive, "synced_properties_outgoing", [&] {
      for (const auto& key : outgoing) archive(key);
    });
    writeArray(archive, "synced_properties_incoming", [&] {
      for (const auto& key : incoming) archive(key);
    });
  }
  // The three interaction flags and the solo flag stand outside the test above, so they are
  // written for blocks without synced properties as well.
  writeBool(archive, "synced_properties_sync_position_interaction",
            registry.allOf<designblocks::SyncPositionInteractionWithSiblingsTag>(block));
  writeBool(archive, "synced_properties_sync_rotation_interaction",
            registry.allOf<designblocks::SyncRotationInteractionWithSiblingsTag>(block));
  writeBool(archive, "synced_properties_sync_size_interaction",
            registry.allOf<designblocks::SyncSizeInteractionWithSiblingsTag>(block));
  writeBool(archive, "block_solo_playback", registry.allOf<designblocks::SoloPlaybackTag>(block));
}

// What limits the editing of the block and how it prints: placeholder
// controls and behaviour, animation settings, fixed aspect ratio and size,
// movement constraint and overprint.
void saveSharedEditingRules(Out& archive, Entity block, ecs::Registry& registry) {
  const auto* controls = registry.tryGet<designblocks::PlaceholderControls>(block);
  writeBool(archive, "has_block_placeholder_controls", controls != nullptr);
  if (controls) {
    writeNode(archive, "block_placeholder_controls", [&] {
      writeVersion(archive, 1);
      writeBool(archive, "showOverlay", controls->showOverlay);
      writeBool(archive, "showButton", controls->showButton);
    });
  }
  const auto* behavior = registry.tryGet<designblocks::PlaceholderBehavior>(block);
  writeBool(archive, "has_block_placeholder_behavior", behavior != nullptr);
  if (behavior) {
    writeNode(archive, "block_placeholder_behavior", [&] {
      writeVersion(archive, 1);
      writeBool(archive, "enabled", behavior->enabled);
    });
  }
  // Easing and text settings are written without presence flags. loadAnimationSettings asks the
  // block for the same tag and components, so an animation block has to be created with them
  // before its members are read.
  if (registry.allOf<designblocks::AnimationBlockTag>(block)) {
    if (const auto* easing = registry.tryGet<animation::AnimationEasing>(block)) {
      writeUint(archive, "block_animation_easing", static_cast<std::uint32_t>(*easing));
    }
    if (const auto* text = registry.tryGet<animation::TextAnimationProps>(block)) {
      writeNode(archive, "block_text_animation_props", [&] { saveTextAnimationProps(archive, *text); });
    }
  }
  // These two flags are the entire stored form of their tags, so no value member follows them.
  writeBool(archive, "has_fixed_aspect_ratio", registry.allOf<designblocks::FixedAspectRatioTag>(block));
  writeBool(archive, "has_fixed_size", registry.allOf<designblocks::FixedSizeTag>(block));
  const auto* constraint = registry.tryGet<editor::BlockMovementConstraint>(block);
  writeBool(archive, "has_block_movement_constraint", constraint != nullptr);
  if (constraint) writeFloat(archive, "block_movement_constraint", constraint->value);
  const auto* overprint = registry.tryGet<designblocks::OverprintProps>(block);
  writeBool(archive, "has_block_overprint", overprint != nullptr);
  if (overprint) {
    writeNode(archive, "block_overprint", [&] {
      writeVersion(archive, 1);
      writeBool(archive, "fillOverprint", overprint->fill);
      writeBool(archive, "strokeOverprint", overprint->stroke);
    });
  }
}

// Identity comes first, then timing, syncing and editing rules. loadSharedState follows the same
// sequence, with syncing read inside loadTiming.
void saveSharedState(Out& archive, Entity block, ecs::Registry& registry) {
  saveSharedIdentity(archive, block, registry);
  saveSharedTiming(archive, block, registry);
  saveSharedSyncing(archive, block, registry);
  saveSharedEditingRules(archive, block, registry);
}

// What the timing members (version 24 on) hold for the steps after them;
// the writer writes these among the timing members.
struct TimingRead {
  // Empty before version 36, where the document does not say and step 11 falls back on the block
  // being a page with a duration.
  std::optional<bool> durationDefining;
  // Held back so that it is stored in step 12, ahead of the looping rule for older media, which
  // reads it from the registry.
  std::optional<designblocks::PlaybackControl> control;
};

// Steps 5 to 10 of the shared state: playback time, duration, time offset,
// trim, solo playback and synced properties, read in the order the writer
// writes them and stored in the order they always were.
TimingRead loadTiming(In& archive, Entity block, ecs::Registry& registry, int v) {
  TimingRead read;
  if (readBool(archive, "has_block_playback_time")) {
    set(registry, block, designblocks::PlaybackTime{readDouble(archive, "block_playback_time")});
  }
  if (v >= 25 && readBool(archive, "has_block_playback_control")) {
    designblocks::PlaybackControl control;
    readNode(archive, "block_playback_control", [&] {
      const int version = readVersion(archive);
      control.looping = readBool(archive, "looping");
      // Both outcomes must be spelled out, because version 1 has no playbackSpeed member and
      // asking for it would fail the load. A document without it plays at normal speed.
      control.speed = version >= 2 ? readFloat(archive, "playbackSpeed") : 1.0f;
      control.volume = readFloat(archive, "volume");
      control.muted = readBool(archive, "muted");
    });
    read.control = control;
  }
  if (readBool(archive, "has_block_duration")) {
    double d = readDouble(archive, "block_duration");
    // The comparison is exact on purpose, as -1 is the mark the writer puts in for an endless
    // duration. Other negative values pass through unchanged.
    if (d == -1.0) d = std::numeric_limits<double>::infinity();
    set(registry, block, designblocks::Duration{d});
  }
  if (v >= 36) read.durationDefining = readBool(archive, "is_duration_defining");
  if (readBool(archive, "has_block_time_offset")) {
    set(registry, block, designblocks::TimeOffset{readDouble(archive, "block_time_offset")});
  }
  if (readBool(archive, "has_block_trim")) {
    designblocks::Trim trim;
    readNode(archive, "block_trim", [&] {
      readVersion(archive);
      trim.offset = readDouble(archive, "offset");
      trim.length = readDouble(archive, "length");
    });
    set(registry, block, trim);
  }

  // 10. synced properties, written before the solo playback
  std::optional<designblocks::SyncedProperties> synced;
  // The flags are collected as plain values because the markers are changed only after the solo
  // playback, which follows them in the document.
  bool position = false;
  bool rotation = false;
  bool size = false;
  if (v >= 38) {
    if (readBool(archive, "has_synced_properties")) {
      synced.emplace();
      // The document has no member for this. That the synced properties are present at all stands
      // for enabled.
      synced->enabled = true;
      synced->sameBlockTypeOnly = readBool(archive, "synced_properties_same_block_type_only");
      synced->sameParentOnly = readBool(archive, "synced_properties_same_parent_only");
      synced->sameSceneOnly = readBool(archive, "synced_properties_same_scene_only");
      synced->sameGroupIdOnly = readBool(archive, "synced_properties_same_group_id_only");
      synced->groupId = static_cast<std::uint32_t>(readInt(archive, "synced_properties_group_id"));
      readArray(archive, "synced_properties_outgoing", [&](std::size_t) {
        synced->outgoing.insert(readStringElement(archive, "synced_properties_outgoing"));
      });
      readArray(archive, "synced_properties_incoming", [&](std::size_t) {
        synced->incoming.insert(readStringElement(archive, "synced_properties_incoming"));
      });
    }
    position = readBool(archive, "synced_properties_sync_position_interaction");
    // Version 38 has flags for position and size only, and rotation then follows position. A
    // version 38 document with position true gets both markers.
    rotation = v >= 39 ? readBool(archive, "synced_properties_sync_rotation_interaction") : position;
    size = readBool(archive, "synced_properties_sync_size_interaction");
  }
  if (readBool(archive, "block_solo_playback")) addMarker<designblocks::SoloPlaybackTag>(registry, block);
  // Tested again so that documents before version 38 leave these markers as they are. Without the
  // test, the initial false values would strip markers the block already has.
  if (v >= 38) {
    if (synced) set(registry, block, std::move(*synced));
    setOrClearMarker<designblocks::SyncPositionInteractionWithSiblingsTag>(registry, block, position);
    setOrClearMarker<designblocks::SyncRotationInteractionWithSiblingsTag>(registry, block, rotation);
    setOrClearMarker<designblocks::SyncSizeInteractionWithSiblingsTag>(registry, block, size);
  }
  return read;
}

// Step 1 of the shared state: the render connections of a block that keeps
// them (version 21 on); passed over otherwise.
void loadRenderConnections(In& archive, Entity block, ecs::Registry& registry, int v) {
  if (v >= 21 && registry.allOf<designblocks::RenderBlockConnections>(block)) {
    // A render block mostly serves one block: the first few are read into
    // slots of their own, any more into a list.
    std::array<Entity, 4> first{};
    std::size_t firstCount = 0;
    std::vector<Entity> more;
    readArray(archive, "block_render_connections", [&](std::size_t) {
      const Entity e = readEntityElement(archive, "block_render_connections");
      // With six connections, the first four go into the array and the last two into the list.
      // firstCount tells how many slots are filled, so the unused default entities never reach the
      // component.
      if (firstCount < first.size()) {
        first[firstCount++] = e;
      } else {
        more.push_back(e);
      }
    });
    // The component is changed only once the whole array has been read, so a bad element leaves it
    // untouched. The ids are added to the connections already there, not put in their place.
    registry.patch<designblocks::RenderBlockConnections>(block, [&](auto& c) {
      c.connections.insert(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(firstCount));
      c.connections.insert(more.begin(), more.end());
    });
  } else {
    passMember(archive, "block_render_connections");
  }
}

// Steps 3 to 10 of the shared state (version 9 on): common props and
// description, then metadata (version 20 on) and the timing members
// (version 24 on).
TimingRead loadIdentityAndTiming(In& archive, Entity block, ecs::Registry& registry, int v) {
  // 3. common props
  designblocks::CommonDesignBlockProps common;
  readNode(archive, "block_common", [&] {
    const int version = readVersion(archive);
    common.name = readString(archive, "name");
    common.exportable = readBool(archive, "exportable");
    common.alwaysOnTop = readBool(archive, "alwaysOnTop");
    // Version 1 of this node has no alwaysOnBottom, and false stands in for it.
    common.alwaysOnBottom = version >= 2 ? readBool(archive, "alwaysOnBottom") : false;
  });
  set(registry, block, common);
  passMember(archive, "description");

  // Versions 9 to 19 end here, with the common props stored and an empty result, so the later
  // steps see neither a playback control nor a duration flag.
  if (v < 20) return {};

  // 4. metadata
  designblocks::DesignBlockMetadata metadata;
  readArray(archive, "metadata", [&](std::size_t) {
    readElementObject(archive, [&] {
      std::string key = readString(archive, "key");
      std::string value = readString(archive, "value");
      // emplace does not overwrite, so if a key appears twice the first value stays. The set below
      // then replaces all metadata the block had, even when the array is empty.
      metadata.value.emplace(std::move(key), std::move(value));
    });
  });
  set(registry, block, std::move(metadata));

  // 5.-10. timing
  return v >= 24 ? loadTiming(archive, block, registry, v) : TimingRead{};
}

// Steps 13 to 15 of the shared state: placeholder controls (version 28 on),
// placeholder behaviour (version 29 on; before, on for a block whose
// controls show both overlay and button), then the controls every
// placeholder gets.
void loadPlaceholderRules(In& archive, Entity block, ecs::Registry& registry, int v) {
  // 13. placeholder controls
  if (v >= 28 && readBool(archive, "has_block_placeholder_controls")) {
    designblocks::PlaceholderControls controls;
    readNode(archive, "block_placeholder_controls", [&] {
      readVersion(archive);
      controls.showOverlay = readBool(archive, "showOverlay");
      controls.showButton = readBool(archive, "showButton");
    });
    set(registry, block, controls);
  }
  // 14. placeholder behaviour
  if (v >= 29) {
    if (readBool(archive, "has_block_placeholder_behavior")) {
      designblocks::PlaceholderBehavior behavior;
      readNode(archive, "block_placeholder_behavior", [&] {
        readVersion(archive);
        behavior.enabled = readBool(archive, "enabled");
      });
      set(registry, block, behavior);
    }
  } else if (const auto* controls = registry.tryGet<designblocks::PlaceholderControls>(block);
             controls && controls->showOverlay && controls->showButton &&
             registry.allOf<designblocks::PlaceholderBehavior>(block)) {
    // Only switches on. Older blocks that show just the overlay or just the button keep the
    // behaviour they have.
    registry.patch<designblocks::PlaceholderBehavior>(block, [](auto& b) { b.enabled = true; });
  }
  // 15. placeholders get their controls
  designblocks::givePlaceholderControls(registry, block);
}

// Step 16 of the shared state: the easing and text animation settings of
// an animation block.
void loadAnimationSettings(In& archive, Entity block, ecs::Registry& registry, int v) {
  // Which members to expect follows from the block, not from a flag in the document. The tag and
  // the two components therefore have to be in place before the load; for a block without them
  // nothing is read here.
  if (registry.allOf<designblocks::AnimationBlockTag>(block)) {
    if (registry.allOf<animation::AnimationEasing>(block)) {
      set(registry, block, readEnum(archive, "block_animation_easing", animation::AnimationEasing::EaseInOutSpring));
    }
    if (v >= 34 && registry.allOf<animation::TextAnimationProps>(block)) {
      animation::TextAnimationProps props;
      readNode(archive, "block_text_animation_props", [&] {
        readVersion(archive);
        props.writingStyle = readEnum(archive, "writingStyle", animation::TextAnimationWritingStyle::Character);
        props.overlap = readFloat(archive, "overlap");
      });
      set(registry, block, props);
    }
  }
}

// Step 17 of the shared state: video fills and audio blocks of older
// documents (version 36 and before) no longer loop by default; one that
// looped is turned off, with a note in its metadata.
void turnOffOlderMediaLooping(Entity block, ecs::Registry& registry) {
  // Works on the registry and not on the document, so step 12 must have stored the control first.
  // A control the block had before the load counts too, which matters for documents whose version
  // has no control at all.
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  const auto* control = registry.tryGet<designblocks::PlaybackControl>(block);
  if (type && (type->key == "//velmar.qor/fill/video" || type->key == "//velmar.qor/audio") && control &&
      control->looping) {
    registry.patch<designblocks::PlaybackControl>(block, [](auto& c) { c.looping = false; });
    // A copy is extended and stored again, so metadata read in step 4 is kept and only the one key
    // is added or overwritten. This is why the step must come after the metadata has been loaded.
    auto metadata = registry.allOf<designblocks::DesignBlockMetadata>(block)
                        ? registry.get<designblocks::DesignBlockMetadata>(block)
                        : designblocks::DesignBlockMetadata{};
    metadata.value[kLoopingDisabledKey] = kLoopingDisabledMessage;
    set(registry, block, std::move(metadata));
  }
}

// Steps 18 to 20 of the shared state: fixed aspect ratio and size,
// movement constraint and overprint.
void loadLimitsAndOverprint(In& archive, Entity block, ecs::Registry& registry, int v) {
  // 18. fixed aspect ratio and size
  if (v >= 40) {
    // A true adds the tag, and a false leaves a tag the block already has, unlike the markers that
    // go through setOrClearMarker.
    if (readBool(archive, "has_fixed_aspect_ratio")) addMarker<designblocks::FixedAspectRatioTag>(registry, block);
    if (readBool(archive, "has_fixed_size")) addMarker<designblocks::FixedSizeTag>(registry, block);
  }
  // 19. movement constraint
  if (v >= 42 && readBool(archive, "has_block_movement_constraint")) {
    set(registry, block, editor::BlockMovementConstraint{readFloat(archive, "block_movement_constraint")});
  }
  // 20. overprint
  if (v >= 43 && readBool(archive, "has_block_overprint")) {
    designblocks::OverprintProps overprint;
    readNode(archive, "block_overprint", [&] {
      readVersion(archive);
      // The document names carry the word Overprint while the fields are just fill and stroke; the
      // two are tied together only here and in saveSharedEditingRules.
      overprint.fill = readBool(archive, "fillOverprint");
      overprint.stroke = readBool(archive, "strokeOverprint");
    });
    set(registry, block, overprint);
  }
}

// Runs for every block, render blocks included. The order matters in three places: duration is
// stored before step 11 asks for it, the playback control before step 17, and the placeholder
// controls before the behaviour rule of step 14. Before version 9 there are no common props,
// metadata or timing to read.
void loadSharedState(In& archive, Entity block, ecs::Registry& registry, int v) {
  // 1. connections
  loadRenderConnections(archive, block, registry, v);
  // 2. role
  set(registry, block, v >= 8 ? readEnum(archive, "block_creator_role", core::EditorRole::Presenter) : core::EditorRole::Creator);
  // 3.-10. common props, metadata and timing
  const TimingRead timing = v >= 9 ? loadIdentityAndTiming(archive, block, registry, v) : TimingRead{};

  // 11. page duration source
  if (v >= 36) {
    // The document decides from version 36 on, so a false also removes the marker. value_or covers
    // an empty result, although every version that reaches this branch reads the flag.
    setOrClearMarker<designblocks::PageDurationSourceTag>(registry, block, timing.durationDefining.value_or(false));
  } else if (registry.allOf<designblocks::PageTag, designblocks::Duration>(block)) {
    // In older documents a page that has a duration of its own becomes the source of it. Other
    // blocks keep the marker state they have.
    addMarker<designblocks::PageDurationSourceTag>(registry, block);
  }

  // 12. playback control
  if (timing.control) set(registry, block, *timing.control);
  // 13.-15. placeholders
  loadPlaceholderRules(archive, block, registry, v);
  // 16. animation settings
  loadAnimationSettings(archive, block, registry, v);
  // 17. looping rule of older media
  if (v <= 36) turnOffOlderMediaLooping(block, registry);
  // 18.-20. limits and overprint
  loadLimitsAndOverprint(archive, block, registry, v);
}

}  // namespace

// The members go into the archive's current object, which the caller has opened. The version is
// written first. A render block gets no placement or appearance members, and since the document
// does not record that, the loader must find the same tag on the block. The caller owns positions,
// which serves only the sibling order here.
void saveBaseBlockProps(Out& archive, Entity block, entities::BaseEntitiesService& scene, ChildPositions& positions) {
  ecs::Registry& registry = scene.registry;
  writeInt(archive, "base_props_version", kNewestVersion);
  if (!registry.allOf<designblocks::RenderBlockTag>(block)) savePlacementAndAppearance(archive, block, registry, positions);
  saveSharedState(archive, block, registry);
}

// The caller reads base_props_version and passes it in; this function does not look for it. The
// block must already exist with its type, tags and default components, since several steps decide
// by them. If a member fails, the exception leaves the components stored so far on the block.
void loadBaseBlockProps(In& archive, Entity block, entities::BaseEntitiesService& scene, std::int16_t version) {
  ecs::Registry& registry = scene.registry;
  set(registry, block, designblocks::DeserializedBaseBlockVersion{version});
  // A version above the newest known one is read by the newest rules, so its additional members
  // are not looked for. The component stored just before keeps the number as the document gave it,
  // without this limit.
  const int v = std::min<int>(version, kNewestVersion);
  if (!registry.allOf<designblocks::RenderBlockTag>(block)) loadPlacementAndAppearance(archive, block, registry, v);
  loadSharedState(archive, block, registry, v);
}

}  // namespace qor::serialize
