// The base-property record: a round trip of every group, and the readings
// of older record versions.
#include <cmath>
#include <limits>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/serialize/serialize_components.h"
#include "engine/serialize/tests/serializer_fixture.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/value_types.h"

namespace qor::editor::testing {
namespace {

using nlohmann::json;

// Saves blocks as JSON elements, changes their version number or members, and loads them into
// fresh graphic blocks to see which components result. saveElement and loadInto are the two halves
// of a round trip, tryLoad is for loads that should fail, and elementAt supplies a record that
// claims an older version. Source and copy live in the same registry, so tests compare their
// components directly. The version tests mostly come in pairs on either side of a change in the
// format.
class BaseBlockPropsTest : public SerializerFixture {
 protected:
  json saveElement(Entity block) {
    std::stringstream out;
    // A function that returns a value cannot use ASSERT_TRUE, so a failed save is recorded here
    // and the parse below still runs.
    EXPECT_TRUE(serializer->saveElement(services, block, out));
    return qor::types::parseJson(out.str());
  }
  // Loads the element into a fresh graphic and returns it.
  Entity loadInto(const json& element) {
    const Entity target = create("//velmar.qor/graphic");
    // saveElement returns the whole document, and callers pass on just its "element" member, so
    // the wrapper is put back before loading.
    std::stringstream in(json{{"element", element}}.dump());
    auto loaded = serializer->loadElement(services, target, in);
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().getFullMessage());
    // The block is returned even after a failed load, so later expectations in the test may fail
    // as a consequence of the first.
    return target;
  }
  // The same steps as loadInto, but the result goes to the caller, so a refused record does not
  // fail the test by itself.
  Result<void> tryLoad(const json& element) {
    const Entity target = create("//velmar.qor/graphic");
    std::stringstream in(json{{"element", element}}.dump());
    return serializer->loadElement(services, target, in);
  }
  // A saved graphic element at another record version.
  json elementAt(int version) {
    const Entity block = create("//velmar.qor/graphic");
    json element = saveElement(block)["element"];
    // Only the number changes. The other members keep the form of the current writer, so a test
    // has to replace or erase by hand whatever looked different at that version.
    element["base_props_version"] = version;
    return element;
  }
};

TEST_F(BaseBlockPropsTest, DesignBlockRoundTrip) {
  const Entity block = create("//velmar.qor/graphic");
  auto& r = reg();
  // Kind, scopes and common properties are changed through get, which relies on create having
  // attached them to the new graphic.
  r.get<db::DesignBlockKind>(block).value = "sticker";
  r.emplaceOrReplace<layout::Position>(block, layout::Position(12.5f, -3.0f));
  r.emplaceOrReplace<layout::Size>(block, layout::Size(layout::LayoutValue::percent(0.5f), layout::LayoutValue::designUnits(40.0f)));
  // Four different sides, so that two swapped members would show in the comparison.
  r.emplaceOrReplace<layout::Margin>(block, layout::Margin{1.0f, 2.0f, 3.0f, 4.0f});
  r.emplaceOrReplace<scene::EulerRotation>(block, scene::EulerRotation{{0.0f, 0.0f, 0.5f}});
  r.emplaceOrReplace<scene::Scale>(block, scene::Scale{{2.0f, 3.0f, 1.0f}});
  r.emplaceOrReplace<types::BlendMode>(block, types::BlendMode::Luminosity);
  r.emplaceOrReplace<types::Crop>(block, types::Crop{1.5f, 0.5f, 0.1f, 2.0f, -2.0f});
  r.emplaceOrReplace<types::ContentFillMode>(block, types::ContentFillMode::Contain);
  r.emplaceOrReplace<types::HorizontalContentFillAlignment>(block, types::HorizontalContentFillAlignment::Right);
  r.get<db::DesignBlockScopes>(block).layer.move = true;
  r.get<db::DesignBlockScopes>(block).editor.select = true;
  r.emplace<db::HiddenTag>(block);
  r.emplace<db::ClippedTag>(block);
  r.emplace<db::LineOriginMarker>(block);
  r.emplace<db::DisableSelectionTag>(block);
  r.emplace<db::IsPlaceholderTag>(block);
  r.get<db::CommonDesignBlockProps>(block) = db::CommonDesignBlockProps{"Logo", false, true, false};
  r.emplaceOrReplace<db::DesignBlockMetadata>(block, db::DesignBlockMetadata{{{"a", "1"}, {"b", "2"}}});
  // JSON has no infinity. An endless duration is stored as -1, as checked below, and must come
  // back as infinity.
  r.emplaceOrReplace<db::Duration>(block, db::Duration{std::numeric_limits<double>::infinity()});
  r.emplaceOrReplace<db::TimeOffset>(block, db::TimeOffset{1.5});
  r.emplaceOrReplace<db::Trim>(block, db::Trim{0.25, 2.0});
  r.emplaceOrReplace<db::PlaybackControl>(block, db::PlaybackControl{true, true, 0.5f, 2.0f});
  r.emplaceOrReplace<db::PlaceholderControls>(block, db::PlaceholderControls{true, false});
  r.emplaceOrReplace<db::OverprintProps>(block, db::OverprintProps{true, false});
  // The outgoing names are given as b, a and written sorted as a, b. The copy still compares
  // equal, so their order carries no meaning.
  r.emplaceOrReplace<db::SyncedProperties>(block, db::SyncedProperties{true, false, true, false, true, 7, {"b", "a"}, {"c"}});
  // Only the rotation marker is set. At the current version the copy must have that one and not
  // the position marker, unlike version 38, where rotation follows position.
  r.emplace<db::SyncRotationInteractionWithSiblingsTag>(block);

  const json element = saveElement(block)["element"];
  EXPECT_EQ(element["block_duration"], -1.0);
  EXPECT_EQ(element["synced_properties_outgoing"], json::array({"a", "b"}));
  const Entity copy = loadInto(element);
  EXPECT_EQ(r.get<db::DesignBlockKind>(copy).value, "sticker");
  EXPECT_EQ(r.get<layout::Position>(copy), r.get<layout::Position>(block));
  EXPECT_EQ(r.get<layout::Size>(copy), r.get<layout::Size>(block));
  EXPECT_EQ(r.get<layout::Margin>(copy), r.get<layout::Margin>(block));
  EXPECT_EQ(r.get<scene::EulerRotation>(copy), r.get<scene::EulerRotation>(block));
  EXPECT_EQ(r.get<scene::Scale>(copy), r.get<scene::Scale>(block));
  EXPECT_EQ(r.get<types::BlendMode>(copy), types::BlendMode::Luminosity);
  EXPECT_EQ(r.get<types::Crop>(copy), r.get<types::Crop>(block));
  EXPECT_EQ(r.get<types::ContentFillMode>(copy), types::ContentFillMode::Contain);
  EXPECT_EQ(r.get<types::HorizontalContentFillAlignment>(copy), types::HorizontalContentFillAlignment::Right);
  // Of the scopes, the layer group is compared whole, through the types::Scopes base; of the
  // editor group only select is checked.
  EXPECT_EQ(static_cast<const types::Scopes&>(r.get<db::DesignBlockScopes>(copy)).layer,
            static_cast<const types::Scopes&>(r.get<db::DesignBlockScopes>(block)).layer);
  EXPECT_TRUE(r.get<db::DesignBlockScopes>(copy).editor.select);
  EXPECT_TRUE((r.allOf<db::HiddenTag, db::ClippedTag, db::LineOriginMarker, db::DisableSelectionTag,
                       db::IsPlaceholderTag>(copy)));
  EXPECT_EQ(r.get<db::CommonDesignBlockProps>(copy), r.get<db::CommonDesignBlockProps>(block));
  EXPECT_EQ(r.get<db::DesignBlockMetadata>(copy), r.get<db::DesignBlockMetadata>(block));
  EXPECT_TRUE(std::isinf(r.get<db::Duration>(copy).value));
  EXPECT_EQ(r.get<db::TimeOffset>(copy), r.get<db::TimeOffset>(block));
  EXPECT_EQ(r.get<db::Trim>(copy), r.get<db::Trim>(block));
  EXPECT_EQ(r.get<db::PlaybackControl>(copy), r.get<db::PlaybackControl>(block));
  EXPECT_EQ(r.get<db::PlaceholderControls>(copy), r.get<db::PlaceholderControls>(block));
  EXPECT_EQ(r.get<db::OverprintProps>(copy), r.get<db::OverprintProps>(block));
  EXPECT_EQ(r.get<db::SyncedProperties>(copy), r.get<db::SyncedProperties>(block));
  EXPECT_TRUE(r.allOf<db::SyncRotationInteractionWithSiblingsTag>(copy));
  EXPECT_FALSE(r.allOf<db::SyncPositionInteractionWithSiblingsTag>(copy));
  // Loading notes the record's version on the block. The number 45 is what the writer puts out
  // now, so a new record version has to be entered here too.
  EXPECT_EQ(r.get<db::DeserializedBaseBlockVersion>(copy).value, 45);
}

// A fill is a render block: its record keeps the common properties and render connections but has
// neither position nor kind.
TEST_F(BaseBlockPropsTest, RenderBlocksCarryOnlyTheSharedState) {
  const Entity fill = create("//velmar.qor/fill/image");
  reg().get<TestFillProps>(fill).uri = "x.png";
  const json element = saveElement(fill)["element"];
  EXPECT_FALSE(element.contains("block_position"));
  EXPECT_FALSE(element.contains("kind"));
  EXPECT_TRUE(element.contains("block_common"));
  EXPECT_TRUE(element.contains("block_render_connections"));
}

TEST_F(BaseBlockPropsTest, MissingLayoutIsWrittenAsDefaults) {
  const Entity block = create("//velmar.qor/graphic");
  // The saver must cope with a block that lacks a component it normally writes. The missing size
  // is stored as a default, and the copy gets an automatic width.
  reg().remove<layout::Size>(block);
  const Entity copy = loadInto(saveElement(block)["element"]);
  EXPECT_EQ(reg().get<layout::Size>(copy).width.unit, layout::LayoutUnit::Auto);
}

TEST_F(BaseBlockPropsTest, OldPlacementForms) {
  // Version 5: a point and 100 % of the parent.
  json v5 = elementAt(5);
  v5["block_position"] = {{"version", 1}, {"x", 10}, {"y", 20}, {"z", 0}};
  // Without stored dimensions a version 5 block fills its parent: the width is expected as
  // percent(1.0f), where 1 stands for 100 %.
  v5["has_block_dimensions_value"] = false;
  // Scopes of this age are an array of entries and not the current object, so the member left by
  // the current writer is replaced.
  v5["block_scopes"] = json::array();
  Entity e = loadInto(v5);
  EXPECT_EQ(reg().get<layout::Position>(e), layout::Position(10.0f, 20.0f));
  EXPECT_EQ(reg().get<layout::Size>(e).width, layout::LayoutValue::percent(1.0f));
  // Version 2: the stored corner turned about the pivot.
  json v2 = elementAt(2);
  // The size of 100 by 50 and the pivot of 0.5, 0.5 put the pivot at (50, 25), so the stored
  // corner lies at (-50, -25) from it. A quarter turn takes (x, y) to (-y, x), here (25, -50), and
  // adding the pivot gives (75, -25).
  v2["block_position"] = {{"version", 1}, {"x", 0}, {"y", 0}, {"z", 0}};
  v2["has_block_dimensions_value"] = true;
  v2["block_dimensions"] = {{"version", 1}, {"x", 100}, {"y", 50}, {"z", 0}};
  v2["block_pivot"] = {{"version", 1}, {"x", 0.5}, {"y", 0.5}, {"z", 0}};
  v2["block_rotation"] = {{"version", 1}, {"x", 0}, {"y", 0}, {"z", std::numbers::pi / 2}};
  e = loadInto(v2);
  const auto& position = reg().get<layout::Position>(e);
  // The turn goes through sine and cosine of a rounded angle, so the result is compared with a
  // tolerance.
  EXPECT_NEAR(position.left.value, 75.0f, 1e-4);
  EXPECT_NEAR(position.top.value, -25.0f, 1e-4);
}

TEST_F(BaseBlockPropsTest, VersionGatedReadings) {
  // Scale before version 12.
  json v11 = elementAt(11);
  v11["block_scale"] = {{"version", 1}, {"x", 5}, {"y", 5}, {"z", 5}};
  // At version 11 the stored 5 is passed over and the scale stays 1; the same member counts from
  // version 12.
  EXPECT_EQ(reg().get<scene::Scale>(loadInto(v11)).value.x, 1.0f);
  json v12 = elementAt(12);
  v12["block_scale"] = {{"version", 1}, {"x", 5}, {"y", 5}, {"z", 5}};
  EXPECT_EQ(reg().get<scene::Scale>(loadInto(v12)).value.x, 5.0f);
  // Blend mode.
  json v15 = elementAt(15);
  v15["block_blend_mode"] = 3;
  // At 15 the stored mode is not used, at 20 it is read without its has_blend_mode_value flag, and
  // at 32 a missing flag fails the load. The test fixes these three points, not the exact versions
  // at which the reading changes.
  EXPECT_EQ(reg().get<types::BlendMode>(loadInto(v15)), types::BlendMode::Normal);
  json v20 = elementAt(20);
  v20.erase("has_blend_mode_value");
  v20["block_blend_mode"] = 3;
  EXPECT_EQ(static_cast<int>(reg().get<types::BlendMode>(loadInto(v20))), 3);
  json v32 = elementAt(32);
  v32.erase("has_blend_mode_value");
  EXPECT_FALSE(tryLoad(v32));
  // The identity-crop rule.
  json v34 = elementAt(34);
  v34["block_content_fill_mode"] = 1;
  v34["has_block_crop"] = true;
  // This is about 5e-7 above 1 and still differs from 1 as a float, so the crop counts as the
  // identity only within a tolerance.
  v34["block_crop_scale_x"] = 1.0000005;
  v34["block_crop_scale_y"] = 1;
  v34["block_crop_rotation"] = 0;
  v34["block_crop_translation_x"] = 0;
  v34["block_crop_translation_y"] = 0;
  Entity e = loadInto(v34);
  // At version 34 this nearly neutral crop turns the stored mode 1, which is Cover, into Crop, and
  // the crop itself must equal the default one.
  EXPECT_EQ(reg().get<types::ContentFillMode>(e), types::ContentFillMode::Crop);
  EXPECT_EQ(reg().get<types::Crop>(e), types::Crop{});
  // Copied from the record above, so that the version is the sole difference: from 35 on the
  // stored mode stands.
  json v35 = v34;
  v35["base_props_version"] = 35;
  e = loadInto(v35);
  EXPECT_EQ(reg().get<types::ContentFillMode>(e), types::ContentFillMode::Cover);
  // Alignments before 44.
  json v43 = elementAt(43);
  // A stored 0 must come out as Center at version 43, whatever 0 means in current records.
  v43["block_content_fill_horizontal_alignment"] = 0;
  EXPECT_EQ(reg().get<types::HorizontalContentFillAlignment>(loadInto(v43)),
            types::HorizontalContentFillAlignment::Center);
  // Role before 8, common props record 1.
  json v7 = elementAt(7);
  v7["block_creator_role"] = 2;
  EXPECT_EQ(reg().get<core::EditorRole>(loadInto(v7)), core::EditorRole::Creator);
  json v9 = elementAt(9);
  // The common properties are a nested record with a version of their own. At 1 the alwaysOnBottom
  // value is not taken over, although it is present and true.
  v9["block_common"]["version"] = 1;
  v9["block_common"]["alwaysOnBottom"] = true;
  EXPECT_FALSE(reg().get<db::CommonDesignBlockProps>(loadInto(v9)).alwaysOnBottom);
  // Sync markers: 38 follows the position flag for rotation.
  json v38 = elementAt(38);
  // has_synced_properties is untouched here: the interaction markers are separate from the
  // synced-properties component and are read without it.
  v38["synced_properties_sync_position_interaction"] = true;
  e = loadInto(v38);
  EXPECT_TRUE(reg().allOf<db::SyncRotationInteractionWithSiblingsTag>(e));
}

TEST_F(BaseBlockPropsTest, OldScopeMapsAndPlaceholderRule) {
  json empty = elementAt(6);
  // An empty old map means that everything is allowed, not that nothing is.
  empty["block_scopes"] = json::array();
  const Entity all = loadInto(empty);
  EXPECT_TRUE(reg().get<db::DesignBlockScopes>(all).lifecycle.destroy);
  EXPECT_TRUE(reg().get<db::DesignBlockScopes>(all).editor.select);
  json only = elementAt(6);
  // As soon as the map has an entry, scopes it does not name are denied. The old key
  // lifecycle.delete sets today's lifecycle.destroy. The value is a tagged choice in which index 0
  // carries the permission.
  only["block_scopes"] = json::array({{{"key", "lifecycle.delete"}, {"value", {{"index", 0}, {"data", 1}}}}});
  const Entity one = loadInto(only);
  EXPECT_TRUE(reg().get<db::DesignBlockScopes>(one).lifecycle.destroy);
  EXPECT_FALSE(reg().get<db::DesignBlockScopes>(one).layer.move);
  EXPECT_FALSE(reg().get<db::DesignBlockScopes>(one).editor.select);
  json text = elementAt(6);
  // Index 1 holds a text instead of a permission. That cannot be turned into a scope, so the load
  // has to fail and not skip the entry.
  text["block_scopes"] = json::array({{{"key", "design.style"}, {"value", {{"index", 1}, {"data", "x"}}}}});
  EXPECT_FALSE(tryLoad(text));
  // Version 10 with "editor/select" allowed: a placeholder.
  json v10 = elementAt(10);
  // Version 10 has the object form, a list of groups under "scopes", and the one at index 1 holds
  // the editor scopes. There an allowed editor/select makes the block a placeholder.
  v10["block_scopes"]["scopes"][1]["editor/select"] = true;
  EXPECT_TRUE(reg().allOf<db::IsPlaceholderTag>(loadInto(v10)));
  json v27 = elementAt(27);
  // From the later record on, the explicit flag decides: is_placeholder is false, so the allowed
  // scope no longer adds the tag.
  v27["is_placeholder"] = false;
  v27["block_scopes"]["scopes"][1]["editor/select"] = true;
  EXPECT_FALSE(reg().allOf<db::IsPlaceholderTag>(loadInto(v27)));
}

TEST_F(BaseBlockPropsTest, MetadataAndDurationSource) {
  json v19 = elementAt(19);
  v19["metadata"] = json::array({{{"key", "k"}, {"value", "v"}}});
  const Entity ignored = loadInto(v19);
  const auto* metadata = reg().tryGet<db::DesignBlockMetadata>(ignored);
  // A block without metadata and one with an empty map are both fine; what matters is that the
  // version 19 entry was not read.
  EXPECT_TRUE(!metadata || metadata->value.empty());
  json v20 = elementAt(20);
  // A repeated key keeps its first value, as in the maps of the asset records.
  v20["metadata"] = json::array({{{"key", "k"}, {"value", "first"}}, {{"key", "k"}, {"value", "second"}}});
  EXPECT_EQ(reg().get<db::DesignBlockMetadata>(loadInto(v20)).value.at("k"), "first");
  json v36 = elementAt(36);
  v36["is_duration_defining"] = false;
  EXPECT_FALSE(reg().allOf<db::PageDurationSourceTag>(loadInto(v36)));
  // The same record is loaded again with the flag turned. Each loadInto creates a new block, so
  // the first load has no influence on this one.
  v36["is_duration_defining"] = true;
  EXPECT_TRUE(reg().allOf<db::PageDurationSourceTag>(loadInto(v36)));
}

TEST_F(BaseBlockPropsTest, UntrustedValuesAreRefused) {
  // Values are refused and not rounded, clamped or converted: 44.5 is no version, "true" is no
  // bool, and 70000 does not fit in 16 bits. 1e39 is a valid double but lies above the largest
  // float, about 3.4e38.
  const std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
      {"version beyond 16 bits", [](json& e) { e["base_props_version"] = 70000; }},
      {"fractional version", [](json& e) { e["base_props_version"] = 44.5; }},
      {"negative entity", [](json& e) { e["has_block_fill_value"] = true; e["block_fill"] = {{"version", 1}, {"enabled", true}, {"value", -1}}; }},
      {"content fill mode 3", [](json& e) { e["block_content_fill_mode"] = 3; }},
      {"role 4", [](json& e) { e["block_creator_role"] = 4; }},
      {"float too large", [](json& e) { e["block_rotation"]["z"] = 1e39; }},
      {"string for a bool", [](json& e) { e["clipped"] = "true"; }},
      {"metadata value a number", [](json& e) { e["metadata"] = json::array({{{"key", "k"}, {"value", 1}}}); }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    // Starts from an undamaged element at the current version. The check below sees only that the
    // load failed, not why, so each case should spoil a single member.
    json element = elementAt(45);
    damage(element);
    EXPECT_FALSE(tryLoad(element));
  }
}

// The synced-properties keys exist from record version 38 on.
TEST_F(BaseBlockPropsTest, SyncedPropertiesFromVersion38) {
  const Entity block = create("//velmar.qor/graphic");
  // The group id is unsigned in memory but stored as a signed 32-bit number. The cast gives
  // 4294967291, which is written as -5 and must return to the same value.
  const db::SyncedProperties rules{true, false, true, false, true, static_cast<std::uint32_t>(-5), {"z", "a"}, {"m"}};
  reg().emplaceOrReplace<db::SyncedProperties>(block, rules);
  reg().emplace<db::SyncPositionInteractionWithSiblingsTag>(block);
  reg().emplace<db::SyncSizeInteractionWithSiblingsTag>(block);
  json element = saveElement(block)["element"];
  EXPECT_EQ(element["synced_properties_group_id"], -5);
  EXPECT_EQ(element["synced_properties_outgoing"], json::array({"a", "z"}));
  element["base_props_version"] = 38;
  // A version 38 record does not need this key. The block had no rotation marker, yet the copy is
  // expected to have one, taken from the position flag.
  element.erase("synced_properties_sync_rotation_interaction");
  const Entity copy = loadInto(element);
  EXPECT_EQ(reg().get<db::SyncedProperties>(copy), rules);
  EXPECT_TRUE((reg().allOf<db::SyncPositionInteractionWithSiblingsTag, db::SyncRotationInteractionWithSiblingsTag,
                           db::SyncSizeInteractionWithSiblingsTag>(copy)));

  // Below 38 none of the keys is read, whatever they hold.
  json v37 = element;
  v37["base_props_version"] = 37;
  // A text where a bool belongs would fail a load that looked at it. Together with the key erased
  // next, it shows that version 37 reads none of this group, since loadInto expects success.
  v37["synced_properties_same_parent_only"] = "garbage";
  v37.erase("synced_properties_sync_size_interaction");
  const Entity old = loadInto(v37);
  EXPECT_FALSE(reg().allOf<db::SyncedProperties>(old));
  EXPECT_FALSE(reg().anyOf<db::SyncPositionInteractionWithSiblingsTag>(old));

  // Without the flag the other synced-properties keys may be absent.
  json off = elementAt(38);
  // Makes sure of the starting point: a plain graphic has no sync rules, so the writer stores the
  // flag as false and leaves out the group id.
  ASSERT_FALSE(off["has_synced_properties"].get<bool>());
  EXPECT_FALSE(off.contains("synced_properties_group_id"));
  EXPECT_FALSE(reg().allOf<db::SyncedProperties>(loadInto(off)));

  // At 38 the keys are required and typed.
  const std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
      {"missing group id", [](json& e) { e.erase("synced_properties_group_id"); }},
      {"missing position flag", [](json& e) { e.erase("synced_properties_sync_position_interaction"); }},
      {"group id as text", [](json& e) { e["synced_properties_group_id"] = "5"; }},
      {"group id beyond 32 bits", [](json& e) { e["synced_properties_group_id"] = 5000000000LL; }},
      {"outgoing of numbers", [](json& e) { e["synced_properties_outgoing"] = json::array({1}); }},
      {"flag as number", [](json& e) { e["synced_properties_same_scene_only"] = 1; }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    // Each case damages its own copy of the version 38 element, which loaded without error above,
    // so a refusal comes from the damage alone. The id 5000000000 lies beyond even the unsigned
    // 32-bit limit of 4294967295.
    json damaged = element;
    damage(damaged);
    EXPECT_FALSE(tryLoad(damaged));
  }
}

}  // namespace
}  // namespace qor::editor::testing
