/*
 * Pins down the reflection data that the main module registers: names and their order,
 * identifiers, members, functions, bases, enumeration values and defaults. Small helpers turn a
 * name into a type handle and read its attribute maps; large tables then list what is expected,
 * and loops compare the registered types with them entry by entry. Further tests use the data as
 * callers do, writing by key path, calling gradient functions and reaching components on scene
 * entities. The type records are reached through static lookups and not through an engine object,
 * which is why the last test builds several engines and checks that the entries do not pile up.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/render_to_screen_command.h"
#include "engine/ecs/meta_handles.h"
#include "engine/entities/entities_service.h"
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/mainmodule/tests/qorin_module_test_support.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/commands/element_command_records.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/meta_type.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/serialize/serializer.h"
#include "engine/types/gradient.h"
#include "engine/types/scopes.h"

namespace qor {
namespace {

using ecs::MetaAny;
using ecs::MetaTypeHandle;
using testing::ModuleServices;

// Looks a type up by the hash of its name. An unknown name gives a handle that tests as false,
// which some tests below rely on.
MetaTypeHandle typeNamed(const std::string& name) { return ecs::MetaContext::resolve(ecs::hashName(name)); }

// Lists the functions attached to the type itself, in order. Inherited ones do not appear: the
// linear gradient is expected to give an empty list here although its base has five functions.
std::vector<ecs::IdType> ownFunctionIds(const MetaTypeHandle& type) {
  std::vector<ecs::IdType> ids;
  for (const auto& func : type.funcs()) ids.push_back(func.id());
  return ids;
}

// The per-component functions, in the order they are attached, by their
// fixed identifiers: copyComponent, patchComponent, setComponent,
// hasComponent, addUpdateDependency, addUpdateDependencyNonGenerated,
// connectDispatcherEvents, addComponentUpdatedEventCallback and
// addComponentUpdatedImmediateEventCallback.
std::vector<ecs::IdType> componentFunctionIds(bool withCopy) {
  // Written as numbers, so that a change of a function's name or of the hash shows up as a
  // failure. The eight that component records share stand here; the copy function belongs in front
  // of them and is put there below.
  std::vector<ecs::IdType> ids = {0xe90ee62eu, 0xa25ea3a6u, 0x6b223ac0u, 0xa0c191aau,
                                  0xb8f71c72u, 0x32898c31u, 0x827df9c0u, 0x22400af1u};
  if (withCopy) ids.insert(ids.begin(), 0x7ee76abcu);
  return ids;
}

// The keys of an attribute map, sorted.
std::set<std::string> keysOf(const std::shared_ptr<const ecs::MetaCustom>& map) {
  // Stays empty when there is no map, so a missing map and an empty one look alike to the caller.
  std::set<std::string> keys;
  if (map) {
    for (const auto& entry : *map) keys.insert(entry.first);
  }
  return keys;
}

// Gives a marker text where the attribute is missing or is no string, so that the failed
// comparison itself prints which of the two it was.
std::string textAttribute(const std::shared_ptr<const ecs::MetaCustom>& map, const char* key) {
  if (!map || !map->contains(key)) return "<missing>";
  const auto* text = map->at(key).tryCast<std::string>();
  return text ? *text : "<not text>";
}

// True when the attribute is there, is a list of strings and has no entries. A missing or
// differently typed attribute gives false.
bool hasEmptyPropsList(const std::shared_ptr<const ecs::MetaCustom>& map) {
  if (!map || !map->contains("_propsList")) return false;
  const auto* list = map->at("_propsList").tryCast<std::vector<std::string>>();
  return list != nullptr && list->empty();
}

// Reads a number, an enumeration value or an entity as unsigned int, so one comparison serves them
// all. A value that cannot be converted gives a marker number that no table here expects, and the
// comparison fails visibly.
unsigned numberOf(const MetaAny& value) {
  MetaAny number = value.convertTo(ecs::MetaContext::resolve<unsigned int>());
  const auto* n = std::as_const(number).tryCast<unsigned int>();
  return n ? *n : 0xDEADBEEFu;
}

class QorinModuleReflection : public ::testing::Test {
 protected:
  // The tests hardly use this member directly. It is here because building an engine is what
  // registers the types they look up.
  ModuleServices engine;
};

// Compares the complete list of names in order, then checks that a name, its identifier and its
// type belong to each other one to one.
TEST_F(QorinModuleReflection, EveryNameIsRegisteredOnceInOrderAndHasItsOwnIdentifier) {
  const std::vector<std::string> expected = {
      "qor/ecs/Entity",
      "qor/commands/RenderToScreenCommand",
      "qor/editor/UndoCommand",
      "qor/editor/RedoCommand",
      "qor/editor/ZoomAutoFitAxis",
      "qor/scene/EulerRotation",
      "qor/scene/Scale",
      "qor/scene/Parent",
      "qor/designblocks/PendingState",
      "qor/designblocks/ClippedTag",
      "qor/designblocks/Fill",
      "qor/editor/CursorType",
      "qor/inputs/MouseMoveEvent",
      "qor/inputs/MouseButton",
      "qor/inputs/MouseButtonEvent",
      "qor/inputs/ButtonState",
      "qor/inputs/KeyboardKeyEvent",
      "qor/events/GestureState",
      "qor/events/TouchRotateEvent",
      "qor/events/TouchPanEvent",
      "qor/events/TouchPinchEvent",
      "qor/inputs/KeyboardKey",
      "qor/text/SelectedTextEditingStyle",
      "qor/text/GetSelectedText",
      "qor/text/SelectAllText",
      "qor/text/IsCursorInCompositionRange",
      "qor/text/GetTextCursorPosition",
      "qor/text/GetCompositionRange",
      "qor/text/CompositionStart",
      "qor/text/CompositionUpdate",
      "qor/text/CompositionEnd",
      "qor/types/Crop",
      "qor/types/Opacity",
      "qor/types/FillColor",
      "qor/types/FillType",
      "qor/types/GradientBase",
      "qor/types/LinearGradient",
      "qor/types/RadialGradient",
      "qor/types/ConicalGradient",
      "qor/types/StrokeStyle",
      "qor/types/StrokePosition",
      "qor/types/StrokeCornerGeometry",
      "qor/types/StrokeCap",
      "qor/editor/SetAbsoluteCropTranslation",
      "qor/editor/SetCropAreaSize",
      "qor/types/Scopes/Text",
      "qor/types/Scopes/Fill",
      "qor/types/Scopes/Stroke",
      "qor/types/Scopes/Shape",
      "qor/types/Scopes/Layer",
      "qor/types/Scopes/Appearance",
      "qor/types/Scopes/Lifecycle",
      "qor/types/Scopes/Editor",
      "qor/types/Scopes",
      "qor/types/GlobalScopeState",
      "qor/types/GlobalScopes/Text",
      "qor/types/GlobalScopes/Fill",
      "qor/types/GlobalScopes/Stroke",
      "qor/types/GlobalScopes/Shape",
      "qor/types/GlobalScopes/Layer",
      "qor/types/GlobalScopes/Appearance",
      "qor/types/GlobalScopes/Lifecycle",
      "qor/types/GlobalScopes/Editor",
      "qor/types/GlobalScopes",
      "dravik/LoadElementsCommand",
      "dravik/SaveElementsCommand",
      "qor/serialization/DeserializedElement",
      "qor/types/SceneLayout",
      "qor/types/SceneMode",
      "qor/commands/GetAllResultItem",
      "qor/types/BlendMode",
      "qor/types/BooleanOperation",
      "qor/animation/AnimationEasing",
      "qor/animation/TextAnimationWritingStyle",
      "qor/designblocks/SolidColor",
      "qor/designblocks/LinearGradient",
      "qor/designblocks/RadialGradient",
      "qor/designblocks/ConicalGradient",
      "qor/designblocks/SceneProps",
      "qor/designblocks/Camera",
      "qor/types/Source",
      "qor/designblocks/ImageFill",
      "qor/designblocks/VideoFill",
      "qor/designblocks/PixelStreamFill",
      "qor/designblocks/SlideAnimation",
      "qor/designblocks/PanAnimation",
      "qor/designblocks/BlurAnimation",
      "qor/designblocks/GrowAnimation",
      "qor/designblocks/GrowAnimationDirection",
      "qor/designblocks/ScaleLoopAnimation",
      "qor/designblocks/ZoomAnimation",
      "qor/designblocks/PopAnimation",
      "qor/designblocks/WipeAnimation",
      "qor/designblocks/WipeAnimationDirection",
      "qor/designblocks/BaselineAnimation",
      "qor/designblocks/BaselineAnimationDirection",
      "qor/designblocks/CropZoomAnimation",
      "qor/designblocks/SpinAnimation",
      "qor/designblocks/SpinAnimationDirection",
      "qor/designblocks/KenBurnsAnimation",
      "qor/designblocks/KenBurnsAnimationDirection",
      "qor/designblocks/SpinLoopAnimation",
      "qor/designblocks/FadeLoopAnimation",
      "qor/designblocks/BlurLoopAnimation",
      "qor/designblocks/PulsatingLoopAnimation",
      "qor/designblocks/BreathingLoopAnimation",
      "qor/designblocks/JumpLoopAnimation",
      "qor/designblocks/JumpLoopAnimationDirection",
      "qor/designblocks/SqueezeLoopAnimation",
      "qor/designblocks/SwayLoopAnimation",
      "qor/designblocks/TypewriterTextAnimationWritingStyle",
      "qor/designblocks/TypewriterTextAnimation",
      "qor/designblocks/BlockSwipeTextAnimationDirection",
      "qor/designblocks/BlockSwipeTextAnimation",
      "qor/designblocks/SpreadTextAnimation",
      "qor/designblocks/MergeTextAnimationDirection",
      "qor/designblocks/MergeTextAnimation",
      "qor/types/CutoutType",
      "qor/types/CutoutOperation",
  };
  const std::vector<std::string> names = mainmodule::reflectionNames();
  EXPECT_EQ(names, expected);

  // Two sets catch two kinds of clash: ids finds two names with the same hash, types finds two
  // names that lead to the same type.
  std::set<ecs::IdType> ids;
  std::set<ecs::meta_detail::TypeNode*> types;
  for (const std::string& name : names) {
    const ecs::IdType id = ecs::hashName(name);
    // The insertion reports false when the identifier is already in the set. With 32 bits two
    // different names could meet, and a lookup by hash could then not tell them apart.
    EXPECT_TRUE(ids.insert(id).second) << name << " shares its identifier";
    const MetaTypeHandle type = typeNamed(name);
    // Stops the test here, since the checks that follow need a type behind the name.
    ASSERT_TRUE(type) << name;
    EXPECT_EQ(type.id(), id) << name;
    EXPECT_TRUE(types.insert(type.node()).second) << name << " names a type that another name names too";
  }
  // The identifier is the 32-bit FNV-1a hash of the name's bytes.
  EXPECT_EQ(ecs::hashName("qor/scene/EulerRotation"), [] {
    // Works the hash out by hand: for each byte, combine by exclusive or, then multiply, with
    // unsigned arithmetic wrapping at 32 bits. After the first byte, 'q' or 113, the start value
    // becomes 2166136244 and the product wraps to 4094444124. The bytes are taken as unsigned char
    // so that one above 127 would not be sign-extended.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : std::string("qor/scene/EulerRotation")) hash = (hash ^ c) * 16777619u;
    return hash;
  }());
  // The name and the C++ type have to lead to the same record.
  EXPECT_EQ(typeNamed("qor/scene/EulerRotation"), ecs::MetaContext::resolve<scene::EulerRotation>());
}

// Pairs a name that is registered with a similar one that is not. Callers have to use the first
// form exactly, because a lookup compares hashes of the full text.
TEST_F(QorinModuleReflection, NamesThatDifferFromTheQualifiedNameAreTheOnlyWayIn) {
  struct Case {
    const char* registered;
    const char* notRegistered;
  };
  // The last pair differs in upper and lower case alone. Its second text is also the key of a
  // command, but commands and types are looked up in different places, so it names no type.
  const std::vector<Case> cases = {
      {"qor/ecs/Entity", "qor/entities/Entity"},
      {"dravik/LoadElementsCommand", "qor/LoadElementsCommand"},
      {"dravik/SaveElementsCommand", "qor/commands/SaveElementsCommand"},
      {"qor/serialization/DeserializedElement", "qor/serialize/DeserializedElement"},
      {"qor/types/FillType", "qor/types/FillValue/FillType"},
      {"qor/inputs/KeyboardKey", "qor/inputs/keyboardkey"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(typeNamed(c.registered)) << c.registered;
    EXPECT_FALSE(typeNamed(c.notRegistered)) << c.notRegistered;
  }
}

// How many component functions a record carries. Nine includes the copy function, Eight leaves it
// out, and None is for records that are not given component functions at all.
enum class Functions { Nine, Eight, None };
// Which base a record is expected to have: none, the gradient base or the common props of the
// design blocks.
enum class Base { None, Gradient, Props };

// The expected shape of one record. The members stand in the order of their registration, because
// the test compares them by position.
struct RecordCase {
  const char* name;
  Functions functions;
  Base base;
  std::vector<const char*> members;
};

// Walks a table of records and checks functions, base and members of each. In this table the
// component records without members are exactly those with eight functions; giving such a record
// its first member means changing its row to nine as well.
TEST_F(QorinModuleReflection, RecordsHaveTheirFunctionsBaseAndTwiceRegisteredMembers) {
  // Short names for the enumeration values keep the rows of the table readable.
  const Functions nine = Functions::Nine;
  const Functions eight = Functions::Eight;
  const Functions none = Functions::None;
  const Base props = Base::Props;
  const std::vector<RecordCase> cases = {
      {"qor/commands/RenderToScreenCommand", eight, Base::None, {}},
      {"qor/editor/UndoCommand", eight, Base::None, {}},
      {"qor/editor/RedoCommand", eight, Base::None, {}},
      {"qor/scene/EulerRotation", nine, Base::None, {"value"}},
      {"qor/scene/Scale", nine, Base::None, {"value"}},
      {"qor/scene/Parent", nine, Base::None, {"value"}},
      {"qor/designblocks/PendingState", nine, Base::None, {"completed", "total"}},
      {"qor/designblocks/ClippedTag", eight, Base::None, {}},
      {"qor/designblocks/Fill", nine, Base::None, {"enabled", "value"}},
      {"qor/inputs/MouseMoveEvent", nine, Base::None, {"position", "isTouch", "timestamp"}},
      {"qor/inputs/MouseButtonEvent",
       nine,
       Base::None,
       {"button", "state", "position", "shiftIsHeld", "commandIsHeld", "isTouch", "timestamp"}},
      {"qor/inputs/KeyboardKeyEvent",
       nine,
       Base::None,
       {"key", "characters", "shiftIsHeld", "commandIsHeld", "optionIsHeld", "timestamp"}},
      {"qor/events/TouchRotateEvent", nine, Base::None, {"timestamp", "state", "touchPoints", "rotation"}},
      {"qor/events/TouchPanEvent", nine, Base::None, {"timestamp", "state", "touchPoints", "panDistance"}},
      {"qor/events/TouchPinchEvent", nine, Base::None, {"timestamp", "state", "touchPoints", "scale"}},
      {"qor/text/SelectedTextEditingStyle", nine, Base::None, {"color", "fontWeight", "italic", "typeface"}},
      {"qor/text/GetSelectedText", eight, Base::None, {}},
      {"qor/text/SelectAllText", eight, Base::None, {}},
      {"qor/text/IsCursorInCompositionRange", eight, Base::None, {}},
      {"qor/text/GetTextCursorPosition", eight, Base::None, {}},
      {"qor/text/GetCompositionRange", eight, Base::None, {}},
      {"qor/text/CompositionStart", eight, Base::None, {}},
      {"qor/text/CompositionUpdate", nine, Base::None, {"value", "cursorPosition"}},
      {"qor/text/CompositionEnd", eight, Base::None, {}},
      {"qor/types/Crop", nine, Base::None, {"scaleX", "scaleY", "rotation", "translationX", "translationY"}},
      {"qor/types/Opacity", nine, Base::None, {"value"}},
      {"qor/types/FillColor", nine, Base::None, {"value", "enabled"}},
      {"qor/types/LinearGradient", none, Base::Gradient, {"startPoint", "endPoint"}},
      {"qor/types/RadialGradient", none, Base::Gradient, {"centerPoint", "radius"}},
      {"qor/types/ConicalGradient", none, Base::Gradient, {"centerPoint"}},
      {"qor/editor/SetAbsoluteCropTranslation", nine, Base::None, {"value"}},
      {"qor/editor/SetCropAreaSize", nine, Base::None, {"size"}},
      {"qor/types/Scopes/Text", nine, Base::None, {"edit", "character"}},
      {"qor/types/Scopes/Fill", nine, Base::None, {"change", "changeType"}},
      {"qor/types/Scopes/Stroke", nine, Base::None, {"change"}},
      {"qor/types/Scopes/Shape", nine, Base::None, {"change"}},
      {"qor/types/Scopes/Layer",
       nine,
       Base::None,
       {"move", "resize", "rotate", "flip", "crop", "opacity", "blendMode", "visibility", "clipping"}},
      {"qor/types/Scopes/Appearance",
       nine,
       Base::None,
       {"adjustments", "filter", "effect", "blur", "shadow", "animation"}},
      {"qor/types/Scopes/Lifecycle", nine, Base::None, {"destroy", "duplicate"}},
      {"qor/types/Scopes/Editor", nine, Base::None, {"add", "inspect", "present", "managePages", "select", "zoom"}},
      {"qor/types/Scopes",
       nine,
       Base::None,
       {"text", "fill", "stroke", "shape", "layer", "appearance", "lifecycle", "editor"}},
      {"qor/types/GlobalScopes/Text", nine, Base::None, {"edit", "character"}},
      {"qor/types/GlobalScopes/Fill", nine, Base::None, {"change", "changeType"}},
      {"qor/types/GlobalScopes/Stroke", nine, Base::None, {"change"}},
      {"qor/types/GlobalScopes/Shape", nine, Base::None, {"change"}},
      {"qor/types/GlobalScopes/Layer",
       nine,
       Base::None,
       {"move", "resize", "rotate", "flip", "crop", "opacity", "blendMode", "visibility", "clipping"}},
      {"qor/types/GlobalScopes/Appearance",
       nine,
       Base::None,
       {"adjustments", "filter", "effect", "blur", "shadow", "animation"}},
      {"qor/types/GlobalScopes/Lifecycle", nine, Base::None, {"destroy", "duplicate"}},
      {"qor/types/GlobalScopes/Editor", nine, Base::None, {"add", "select"}},
      {"qor/types/GlobalScopes",
       nine,
       Base::None,
       {"text", "fill", "stroke", "shape", "layer", "appearance", "lifecycle", "editor"}},
      {"dravik/LoadElementsCommand", nine, Base::None, {"elementsContent", "setHidden"}},
      {"dravik/SaveElementsCommand", nine, Base::None, {"entities"}},
      {"qor/serialization/DeserializedElement", none, Base::None, {"id", "sourceId", "sourceParent"}},
      {"qor/commands/GetAllResultItem", none, Base::None, {"id", "typeId", "isSelectable"}},
      {"qor/designblocks/SolidColor", nine, props, {"value"}},
      {"qor/designblocks/LinearGradient", nine, props, {"startPointX", "startPointY", "endPointX", "endPointY"}},
      {"qor/designblocks/RadialGradient", nine, props, {"centerPointX", "centerPointY", "radius"}},
      {"qor/designblocks/ConicalGradient", nine, props, {"centerPointX", "centerPointY"}},
      {"qor/designblocks/SceneProps",
       nine,
       props,
       {"designUnit", "dpi", "pixelScaleFactor", "pageFormatId", "pageDimensions", "aspectRatioLock",
        "externalImageAssets", "layout", "extendedPanningArea", "mode"}},
      {"qor/designblocks/Camera", nine, props, {"resolution", "zoomLevel", "pixelRatio"}},
      {"qor/types/Source", none, Base::None, {"uri", "width", "height"}},
      {"qor/designblocks/ImageFill",
       nine,
       props,
       {"imageFileURI", "previewFileURI", "externalReference", "sourceSet"}},
      {"qor/designblocks/VideoFill", nine, props, {"fileURI", "sourceSet"}},
      {"qor/designblocks/PixelStreamFill", nine, props, {"orientation"}},
      {"qor/designblocks/SlideAnimation", nine, props, {"direction", "fade"}},
      {"qor/designblocks/PanAnimation", nine, props, {"direction", "distance", "fade"}},
      {"qor/designblocks/BlurAnimation", nine, props, {"intensity", "fade"}},
      {"qor/designblocks/GrowAnimation", nine, props, {"direction", "scaleFactor"}},
      {"qor/designblocks/ScaleLoopAnimation",
       nine,
       props,
       {"direction", "startScale", "endScale", "startDelay", "holdDuration", "easingDuration"}},
      {"qor/designblocks/ZoomAnimation", nine, props, {"fade"}},
      {"qor/designblocks/PopAnimation", eight, props, {}},
      {"qor/designblocks/WipeAnimation", nine, props, {"direction"}},
      {"qor/designblocks/BaselineAnimation", nine, props, {"direction"}},
      {"qor/designblocks/CropZoomAnimation", nine, props, {"scale", "fade"}},
      {"qor/designblocks/SpinAnimation", nine, props, {"direction", "intensity", "fade"}},
      {"qor/designblocks/KenBurnsAnimation",
       nine,
       props,
       {"direction", "travelDistanceRatio", "fade", "zoomIntensity"}},
      {"qor/designblocks/SpinLoopAnimation", nine, props, {"direction"}},
      {"qor/designblocks/FadeLoopAnimation", eight, props, {}},
      {"qor/designblocks/BlurLoopAnimation", nine, props, {"intensity"}},
      {"qor/designblocks/PulsatingLoopAnimation", nine, props, {"intensity"}},
      {"qor/designblocks/BreathingLoopAnimation", nine, props, {"intensity"}},
      {"qor/designblocks/JumpLoopAnimation", nine, props, {"intensity", "direction"}},
      {"qor/designblocks/SqueezeLoopAnimation", eight, props, {}},
      {"qor/designblocks/SwayLoopAnimation", nine, props, {"intensity"}},
      {"qor/designblocks/TypewriterTextAnimation", nine, props, {"writingStyle"}},
      {"qor/designblocks/BlockSwipeTextAnimation", nine, props, {"direction", "useTextColor", "blockColor"}},
      {"qor/designblocks/SpreadTextAnimation", nine, props, {"intensity", "fade"}},
      {"qor/designblocks/MergeTextAnimation", nine, props, {"direction", "intensity"}},
  };
  // The bases are found by their C++ type. The props base has to be, since it is not among the
  // registered names.
  const MetaTypeHandle gradientBase = ecs::MetaContext::resolve<types::GradientBase>();
  const MetaTypeHandle propsBase = ecs::MetaContext::resolve<designblocks::BaseDesignBlockProps>();
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MetaTypeHandle type = typeNamed(c.name);
    ASSERT_TRUE(type);
    EXPECT_TRUE(type.isClass());
    // Attributes hang on the members and not on the record, so the record itself has no map.
    EXPECT_EQ(type.custom(), nullptr);
    // Every record is default-constructible through its record.
    EXPECT_TRUE(type.construct());

    // Stays empty for None, which then demands that the record has no functions of its own.
    std::vector<ecs::IdType> functions;
    if (c.functions != Functions::None) functions = componentFunctionIds(c.functions == Functions::Nine);
    EXPECT_EQ(ownFunctionIds(type), functions);

    // The whole list is compared, so a second base or a wrong one fails too.
    std::vector<MetaTypeHandle> bases;
    if (c.base == Base::Gradient) bases.push_back(gradientBase);
    if (c.base == Base::Props) bases.push_back(propsBase);
    EXPECT_EQ(type.bases(), bases);

    const auto data = type.data();
    // Two entries are expected for each member: Crop has five members and so ten entries. Stopping
    // here on a wrong count keeps the indexes in the loop within the list.
    ASSERT_EQ(data.size(), 2 * c.members.size());
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      const std::string member = c.members[i];
      // The plain entry of member i is at 2i and its twin right after it. For Crop, "rotation" is
      // member 2 and is found at 4 and 5.
      const auto& plain = data[2 * i];
      const auto& twin = data[2 * i + 1];
      EXPECT_EQ(plain.id(), ecs::hashName(member)) << member;
      // The twin's identifier is the hash of the member's name with "#byRef" appended, which makes
      // it reachable by a name of its own.
      EXPECT_EQ(twin.id(), ecs::hashName(member + "#byRef")) << member;
      EXPECT_EQ(plain.type(), twin.type()) << member;
      EXPECT_FALSE(plain.isStatic() || plain.isConst() || twin.isStatic() || twin.isConst()) << member;
      EXPECT_EQ(keysOf(plain.custom()), (std::set<std::string>{"name", "_propsList"})) << member;
      // The extra key is what tells the twin from the plain entry, whose map must not have it.
      EXPECT_EQ(keysOf(twin.custom()), (std::set<std::string>{"name", "_propsList", "isReference"})) << member;
      EXPECT_EQ(textAttribute(plain.custom(), "name"), member);
      // The attribute of the twin holds the bare member name without the suffix, so both entries
      // report the same name to whoever lists members.
      EXPECT_EQ(textAttribute(twin.custom(), "name"), member);
      EXPECT_TRUE(hasEmptyPropsList(plain.custom()) && hasEmptyPropsList(twin.custom())) << member;
      // The key being there is not enough: its value has to be a bool and true.
      const auto* isReference = twin.custom()->at("isReference").tryCast<bool>();
      EXPECT_TRUE(isReference != nullptr && *isReference) << member;
    }
  }
}

// Checks the declared type of selected members, through both entries of each.
TEST_F(QorinModuleReflection, MembersReportTheTypesTheyAreDeclaredWith) {
  struct Case {
    const char* record;
    const char* member;
    MetaTypeHandle type;
  };
  using ecs::MetaContext;
  // Some rows are easy to get wrong. The direction of the slide animation is a float while that of
  // the grow animation is an enumeration, and the scale loop and spin loop animations share the
  // direction types of the grow and spin animations.
  const std::vector<Case> cases = {
      {"qor/scene/EulerRotation", "value", MetaContext::resolve<glm::vec<3, float>>()},
      {"qor/scene/Parent", "value", MetaContext::resolve<ecs::Entity>()},
      {"qor/designblocks/PendingState", "total", MetaContext::resolve<unsigned int>()},
      {"qor/designblocks/Fill", "value", MetaContext::resolve<ecs::Entity>()},
      {"qor/inputs/MouseButtonEvent", "button", typeNamed("qor/inputs/MouseButton")},
      {"qor/inputs/MouseButtonEvent", "state", typeNamed("qor/inputs/ButtonState")},
      {"qor/inputs/MouseMoveEvent", "position", MetaContext::resolve<types::Point2>()},
      {"qor/inputs/KeyboardKeyEvent", "key", typeNamed("qor/inputs/KeyboardKey")},
      {"qor/inputs/KeyboardKeyEvent", "characters", MetaContext::resolve<std::string>()},
      {"qor/events/TouchPanEvent", "state", typeNamed("qor/events/GestureState")},
      {"qor/events/TouchPanEvent", "touchPoints", MetaContext::resolve<std::vector<types::Point2>>()},
      {"qor/events/TouchPanEvent", "panDistance", MetaContext::resolve<types::Point2>()},
      {"qor/events/TouchRotateEvent", "rotation", MetaContext::resolve<float>()},
      {"qor/text/SelectedTextEditingStyle", "fontWeight", MetaContext::resolve<text::FontWeight>()},
      {"qor/text/SelectedTextEditingStyle", "color", MetaContext::resolve<types::Color>()},
      {"qor/text/CompositionUpdate", "cursorPosition", MetaContext::resolve<unsigned int>()},
      {"qor/types/FillColor", "value", MetaContext::resolve<types::Color>()},
      {"qor/types/LinearGradient", "endPoint", MetaContext::resolve<glm::vec<2, float>>()},
      {"qor/editor/SetCropAreaSize", "size", MetaContext::resolve<glm::vec<2, float>>()},
      {"qor/types/Scopes", "layer", typeNamed("qor/types/Scopes/Layer")},
      {"qor/types/Scopes/Layer", "blendMode", MetaContext::resolve<bool>()},
      {"qor/types/GlobalScopes", "editor", typeNamed("qor/types/GlobalScopes/Editor")},
      {"qor/types/GlobalScopes/Editor", "select", typeNamed("qor/types/GlobalScopeState")},
      {"dravik/SaveElementsCommand", "entities", MetaContext::resolve<std::vector<ecs::Entity>>()},
      {"qor/serialization/DeserializedElement", "id", MetaContext::resolve<unsigned int>()},
      {"qor/commands/GetAllResultItem", "id", MetaContext::resolve<ecs::Entity>()},
      {"qor/designblocks/SceneProps", "designUnit", MetaContext::resolve<types::DesignUnit>()},
      {"qor/designblocks/SceneProps", "pageDimensions", MetaContext::resolve<types::Size2>()},
      {"qor/designblocks/SceneProps", "layout", typeNamed("qor/types/SceneLayout")},
      {"qor/designblocks/SceneProps", "mode", MetaContext::resolve<std::optional<types::SceneMode>>()},
      {"qor/designblocks/ImageFill", "sourceSet",
       MetaContext::resolve<std::set<types::Source, types::SourceWidthCmp>>()},
      {"qor/designblocks/PixelStreamFill", "orientation", MetaContext::resolve<types::ExifOrientation>()},
      {"qor/designblocks/SlideAnimation", "direction", MetaContext::resolve<float>()},
      {"qor/designblocks/GrowAnimation", "direction", typeNamed("qor/designblocks/GrowAnimationDirection")},
      {"qor/designblocks/ScaleLoopAnimation", "direction", typeNamed("qor/designblocks/GrowAnimationDirection")},
      {"qor/designblocks/ScaleLoopAnimation", "holdDuration", MetaContext::resolve<double>()},
      {"qor/designblocks/SpinAnimation", "direction", typeNamed("qor/designblocks/SpinAnimationDirection")},
      {"qor/designblocks/SpinLoopAnimation", "direction", typeNamed("qor/designblocks/SpinAnimationDirection")},
      {"qor/designblocks/JumpLoopAnimation", "direction", typeNamed("qor/designblocks/JumpLoopAnimationDirection")},
      {"qor/designblocks/TypewriterTextAnimation", "writingStyle",
       typeNamed("qor/designblocks/TypewriterTextAnimationWritingStyle")},
      {"qor/designblocks/BlockSwipeTextAnimation", "blockColor", MetaContext::resolve<types::Color>()},
      {"qor/designblocks/MergeTextAnimation", "direction", typeNamed("qor/designblocks/MergeTextAnimationDirection")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " " + c.member);
    // Without this stop, a type in the table that does not resolve would be compared as an empty
    // handle.
    ASSERT_TRUE(c.type);
    const MetaTypeHandle record = typeNamed(c.record);
    ASSERT_TRUE(record);
    // Looks the entries up by hashed name, where the test before this one went by position.
    const auto plain = record.data(ecs::hashName(c.member));
    const auto twin = record.data(ecs::hashName(std::string(c.member) + "#byRef"));
    ASSERT_TRUE(plain && twin);
    EXPECT_EQ(plain.type(), c.type);
    // The twin reports the type of the value itself, although it gives access by reference.
    EXPECT_EQ(twin.type(), c.type);
  }
  // Fields that are not reflected are not members.
  EXPECT_FALSE(typeNamed("qor/designblocks/SceneProps").data(ecs::hashName("fontSizeUnit")));
  // Asking for a name that is no member gives an entry that tests as false.
  EXPECT_FALSE(typeNamed("qor/designblocks/KenBurnsAnimation").data(ecs::hashName("cropScaleSet")));
  EXPECT_FALSE(typeNamed("qor/designblocks/PixelStreamFill").data(ecs::hashName("image")));
}

// What one enumeration is expected to look like. The values are compared by position, so their
// order counts as well as their numbers.
struct EnumCase {
  const char* name;
  // The size in bytes, 1 or 4 in this table. It decides what happens to a number too large for the
  // type.
  std::size_t width;
  std::vector<std::pair<const char*, unsigned>> values;  // in registration order
  unsigned unnamed;                                        // a number no value has
};

// Checks for each enumeration its size and its list of values, then how values are made from
// numbers, including numbers that belong to no value.
TEST_F(QorinModuleReflection, EnumerationsListTheirValuesWithTheirNumbers) {
  // The order of registration is not always the order of the numbers: for the mouse button, Middle
  // with 2 stands before Right with 1. Sorting a row by number would break it. The unnamed number
  // may lie in a gap, such as 42 for the keyboard keys, between Enter with 41 and Escape with 43.
  const std::vector<EnumCase> cases = {
      {"qor/editor/ZoomAutoFitAxis", 1, {{"Both", 0}, {"Horizontal", 1}, {"Vertical", 2}}, 3},
      {"qor/editor/CursorType",
       4,
       {{"Arrow", 0}, {"Move", 1}, {"MoveNotPermitted", 2}, {"Resize", 3}, {"Rotate", 4}, {"Text", 5}},
       6},
      {"qor/inputs/MouseButton", 1, {{"Left", 0}, {"Middle", 2}, {"Right", 1}, {"Unknown", 255}}, 3},
      {"qor/inputs/ButtonState", 4, {{"Up", 0}, {"Down", 1}}, 2},
      {"qor/events/GestureState", 1, {{"Began", 0}, {"Changed", 1}, {"Ended", 2}}, 3},
      {"qor/inputs/KeyboardKey",
       1,
       {{"Key0", 0},        {"Key1", 1},        {"Key2", 2},      {"Key3", 3},         {"Key4", 4},
        {"Key5", 5},        {"Key6", 6},        {"Key7", 7},      {"Key8", 8},         {"Key9", 9},
        {"A", 10},          {"B", 11},          {"C", 12},        {"D", 13},           {"E", 14},
        {"F", 15},          {"G", 16},          {"H", 17},        {"I", 18},           {"J", 19},
        {"K", 20},          {"L", 21},          {"M", 22},        {"N", 23},           {"O", 24},
        {"P", 25},          {"Q", 26},          {"R", 27},        {"S", 28},           {"T", 29},
        {"U", 30},          {"V", 31},          {"W", 32},        {"X", 33},           {"Y", 34},
        {"Z", 35},          {"ArrowLeft", 36},  {"ArrowRight", 37}, {"ArrowUp", 38},   {"ArrowDown", 39},
        {"Backspace", 40},  {"Delete", 44},     {"Enter", 41},    {"Control", 46},     {"Option", 47},
        {"Shift", 48},      {"Escape", 43},     {"Unknown", 255}},
       42},
      {"qor/types/FillType", 1, {{"Color", 0}, {"LinearGradient", 1}, {"RadialGradient", 2}, {"ConicalGradient", 3}}, 4},
      {"qor/types/StrokeStyle",
       4,
       {{"Dashed", 0}, {"DashedRound", 1}, {"Dotted", 2}, {"LongDashed", 3}, {"LongDashedRound", 4}, {"Solid", 5}},
       7},
      {"qor/types/StrokePosition", 4, {{"Center", 0}, {"Inner", 1}, {"Outer", 2}}, 7},
      {"qor/types/StrokeCornerGeometry", 4, {{"Bevel", 0}, {"Miter", 1}, {"Round", 2}}, 3},
      {"qor/types/StrokeCap", 4, {{"Butt", 0}, {"Round", 1}, {"Square", 2}}, 3},
      {"qor/types/GlobalScopeState", 1, {{"Allow", 0}, {"Deny", 1}, {"Defer", 2}}, 3},
      {"qor/types/SceneLayout",
       4,
       {{"Free", 0}, {"VerticalStack", 1}, {"HorizontalStack", 2}, {"DepthStack", 3}},
       4},
      {"qor/types/SceneMode", 1, {{"Design", 0}, {"Video", 1}}, 2},
      {"qor/types/BlendMode",
       1,
       {{"PassThrough", 0}, {"Normal", 1},      {"Darken", 2},      {"Multiply", 3},    {"ColorBurn", 4},
        {"LinearBurn", 5},  {"DarkenColor", 6}, {"Lighten", 7},     {"Screen", 8},      {"ColorDodge", 9},
        {"LinearDodge", 10}, {"LightenColor", 11}, {"Overlay", 12}, {"SoftLight", 13},  {"HardLight", 14},
        {"VividLight", 15}, {"LinearLight", 16}, {"PinLight", 17},  {"HardMix", 18},    {"Difference", 19},
        {"Exclusion", 20},  {"Subtract", 21},   {"Divide", 22},     {"Hue", 23},        {"Saturation", 24},
        {"Color", 25},      {"Luminosity", 26}},
       27},
      {"qor/types/BooleanOperation", 4, {{"Difference", 0}, {"Intersection", 1}, {"Union", 2}, {"XOR", 3}}, 4},
      {"qor/animation/AnimationEasing",
       1,
       {{"Linear", 0},        {"EaseIn", 1},         {"EaseOut", 2},       {"EaseInOut", 3},
        {"EaseInQuart", 4},   {"EaseOutQuart", 5},   {"EaseInOutQuart", 6}, {"EaseInQuint", 7},
        {"EaseOutQuint", 8},  {"EaseInOutQuint", 9}, {"EaseInBack", 10},   {"EaseOutBack", 11},
        {"EaseInOutBack", 12}, {"EaseInSpring", 13}, {"EaseOutSpring", 14}, {"EaseInOutSpring", 15}},
       16},
      {"qor/animation/TextAnimationWritingStyle", 1, {{"Block", 0}, {"Line", 1}, {"Character", 3}, {"Word", 2}}, 4},
      {"qor/designblocks/GrowAnimationDirection",
       1,
       {{"Horizontal", 1},
        {"Vertical", 2},
        {"All", 0},
        {"TopLeft", 3},
        {"TopRight", 4},
        {"BottomLeft", 5},
        {"BottomRight", 6}},
       7},
      {"qor/designblocks/WipeAnimationDirection", 1, {{"Up", 0}, {"Right", 1}, {"Down", 2}, {"Left", 3}}, 4},
      {"qor/designblocks/BaselineAnimationDirection", 1, {{"Up", 0}, {"Right", 1}, {"Down", 2}, {"Left", 3}}, 4},
      {"qor/designblocks/SpinAnimationDirection", 1, {{"Clockwise", 0}, {"CounterClockwise", 1}}, 2},
      {"qor/designblocks/KenBurnsAnimationDirection", 1, {{"Up", 0}, {"Right", 1}, {"Down", 2}, {"Left", 3}}, 4},
      {"qor/designblocks/JumpLoopAnimationDirection", 1, {{"Up", 0}, {"Right", 1}, {"Down", 2}, {"Left", 3}}, 4},
      {"qor/designblocks/TypewriterTextAnimationWritingStyle", 1, {{"Character", 0}, {"Word", 1}}, 2},
      {"qor/designblocks/BlockSwipeTextAnimationDirection", 1, {{"Up", 0}, {"Right", 1}, {"Down", 2}, {"Left", 3}}, 4},
      {"qor/designblocks/MergeTextAnimationDirection", 1, {{"Right", 0}, {"Left", 1}}, 2},
      {"qor/types/CutoutType", 4, {{"Solid", 0}, {"Dashed", 1}}, 2},
      {"qor/types/CutoutOperation", 4, {{"Difference", 0}, {"Intersection", 1}, {"Union", 2}, {"XOR", 3}}, 4},
  };
  // The values are static entries, so reading one needs no object; this empty value fills the
  // parameter.
  MetaAny noInstance;
  for (const EnumCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MetaTypeHandle type = typeNamed(c.name);
    ASSERT_TRUE(type);
    EXPECT_TRUE(type.isEnum());
    EXPECT_EQ(type.sizeOf(), c.width);
    // Enumerations have neither functions nor bases, unlike most of the records above.
    EXPECT_TRUE(type.funcs().empty());
    EXPECT_TRUE(type.bases().empty());
    EXPECT_EQ(type.custom(), nullptr);

    const auto data = type.data();
    // A wrong count ends the test before the loop indexes either list beyond its end.
    ASSERT_EQ(data.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const auto& [name, number] = c.values[i];
      const auto& entry = data[i];
      EXPECT_EQ(entry.id(), ecs::hashName(name)) << name;
      // The constants belong to the type and cannot be written, which sets them apart from the
      // members of a record.
      EXPECT_TRUE(entry.isStatic() && entry.isConst()) << name;
      // The type of each value is the enumeration itself, not the integer beneath it.
      EXPECT_EQ(entry.type(), type) << name;
      EXPECT_EQ(keysOf(entry.custom()), (std::set<std::string>{"name", "_propsList"})) << name;
      EXPECT_EQ(textAttribute(entry.custom(), "name"), name);
      EXPECT_TRUE(hasEmptyPropsList(entry.custom())) << name;

      // Reads the constant and compares its number with the table.
      const MetaAny value = entry.get(noInstance);
      EXPECT_EQ(numberOf(value), number) << name;
      // Made from its number, the value equals the registered constant.
      const MetaAny made = type.construct(number);
      ASSERT_TRUE(made) << name;
      EXPECT_EQ(numberOf(made), number) << name;
      // Writing a value entry is refused.
      MetaAny target = type.construct();
      // Both the target and the value are of the right type here, so the refusal is due to the
      // entry being constant.
      EXPECT_FALSE(entry.set(target, value)) << name;
    }
    // A default value is the one numbered 0.
    EXPECT_EQ(numberOf(type.construct()), 0u);
    // A number no value has is kept as it is, one past the width cut to it;
    // what is no number makes nothing.
    const MetaAny unnamed = type.construct(c.unnamed);
    ASSERT_TRUE(unnamed);
    // Making a value from a number does not check that the number has a name. Writing one to a
    // member by key path does, as the next test shows.
    EXPECT_EQ(numberOf(unnamed), c.unnamed);
    // Adds 256 to the first value so that it no longer fits into one byte. For the mouse button
    // that is 0 + 256: one byte keeps 0 of it. For the cursor type, four bytes wide, it remains
    // 256. Where the first value is 1, as for the grow direction, 257 is cut to 1.
    const MetaAny wide = type.construct(c.values.front().second + 256u);
    ASSERT_TRUE(wide);
    EXPECT_EQ(numberOf(wide), c.values.front().second + (c.width == 1 ? 0u : 256u));
    // The text "1" is not read as a number.
    EXPECT_FALSE(type.construct(std::string("1")));
  }
}

// Writes numbers to an enumeration member by key path. Here a number without a name is refused,
// and the member keeps its value.
TEST_F(QorinModuleReflection, ANumberWrittenToAnEnumerationMemberMustNameAValue) {
  struct Case {
    // The number that is written, as unsigned int and not as a value of the enumeration.
    unsigned number;
    bool accepted;
    inputs::MouseButton button;  // afterwards
  };
  // Two numbers are named and two are not. Cut to one byte, 258 would be 2 and so name Middle; its
  // refusal shows that the number is checked before it is narrowed.
  const std::vector<Case> cases = {
      {2u, true, inputs::MouseButton::Middle},
      {255u, true, inputs::MouseButton::Unknown},
      {3u, false, inputs::MouseButton::Right},
      {258u, false, inputs::MouseButton::Right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    inputs::MouseButtonEvent event;
    // Starts from Right, which has the number 1 and is none of the values written, so a refused
    // write can be told from an accepted one.
    event.button = inputs::MouseButton::Right;
    // The view refers to the local event, so an accepted write shows up in the event itself.
    MetaAny view = MetaAny::ref(event);
    const auto written = reflection::ReflectionUtils::setValueByKeyPath("button", view.asRef(), MetaAny(c.number));
    EXPECT_EQ(written.hasValue(), c.accepted);
    EXPECT_EQ(event.button, c.button);
  }
}

// An entity is registered as a plain value without members or functions, and can be made from a
// number and turned back into it.
TEST_F(QorinModuleReflection, TheEntityRecordKeepsAllThirtyTwoBits) {
  const MetaTypeHandle entity = typeNamed("qor/ecs/Entity");
  ASSERT_TRUE(entity);
  EXPECT_EQ(entity, ecs::MetaContext::resolve<ecs::Entity>());
  EXPECT_TRUE(entity.funcs().empty());
  EXPECT_TRUE(entity.data().empty());
  // The last number has all 32 bits set. It would not come back unchanged if the conversion went
  // through a narrower or less exact type.
  for (unsigned number : {0u, 7u, 4294967295u}) {
    const MetaAny made = entity.construct(number);
    ASSERT_TRUE(made) << number;
    EXPECT_EQ(toIntegral(made.cast<ecs::Entity>()), number);
    EXPECT_EQ(numberOf(made), number);
  }
}

// A reflected value read by key path, as its C++ type.
template <typename T>
T read(const MetaAny& instance, const std::string& keyPath) {
  // A key path names members from the outside in, separated by slashes, as in
  // "pageDimensions/height".
  auto value = reflection::ReflectionUtils::getValueByKeyPath(keyPath, instance.asRef());
  EXPECT_TRUE(value.hasValue()) << keyPath;
  // Returns a default value after a failure has been recorded, so the calling test goes on with
  // its other cases. Such a default may equal the expected value, but the recorded failure still
  // stands.
  if (!value.hasValue()) return T{};
  const T* typed = std::as_const(value.value()).template tryCast<T>();
  // A value that exists but is of another type than T is a failure as well.
  EXPECT_NE(typed, nullptr) << keyPath;
  return typed ? *typed : T{};
}

// Makes records through reflection alone and reads their members, which shows that this way of
// construction gives the initial values of the C++ type. The tables hold floats and flags;
// enumerations and the optional follow one by one.
TEST_F(QorinModuleReflection, DefaultConstructionThroughARecordGivesTheInitialValues) {
  struct FloatCase {
    const char* record;
    const char* keyPath;
    float value;
  };
  // Longer paths go through nested records: "value/components/w" reaches the fourth component of a
  // colour, which is 1 for a new one.
  const std::vector<FloatCase> floats = {
      {"qor/types/Crop", "scaleX", 1.0f},
      {"qor/types/Crop", "translationY", 0.0f},
      {"qor/types/Opacity", "value", 1.0f},
      {"qor/designblocks/LinearGradient", "startPointX", 0.5f},
      {"qor/designblocks/LinearGradient", "endPointY", 1.0f},
      {"qor/designblocks/RadialGradient", "radius", 1.0f},
      {"qor/designblocks/SceneProps", "dpi", 300.0f},
      {"qor/designblocks/SceneProps", "pageDimensions/height", 1.0f},
      {"qor/designblocks/Camera", "zoomLevel", 1.0f},
      {"qor/designblocks/PanAnimation", "distance", 0.1f},
      {"qor/designblocks/CropZoomAnimation", "scale", 1.25f},
      {"qor/designblocks/KenBurnsAnimation", "zoomIntensity", 0.5f},
      {"qor/designblocks/ScaleLoopAnimation", "endScale", 0.5f},
      {"qor/designblocks/JumpLoopAnimation", "intensity", 0.5f},
      {"qor/designblocks/SwayLoopAnimation", "intensity", 1.0f},
      {"qor/designblocks/PulsatingLoopAnimation", "intensity", 0.0f},
      {"qor/designblocks/SpreadTextAnimation", "intensity", 0.5f},
      {"qor/designblocks/SolidColor", "value/components/w", 1.0f},
      {"qor/designblocks/BlockSwipeTextAnimation", "blockColor/components/w", 1.0f},
  };
  for (const FloatCase& c : floats) {
    // A new instance for each row, so no row depends on an earlier one.
    MetaAny instance = typeNamed(c.record).construct();
    // Compares with the small tolerance of the float macro, which allows for values such as 0.1
    // that have no exact binary form.
    EXPECT_FLOAT_EQ(read<float>(instance, c.keyPath), c.value) << c.record << " " << c.keyPath;
  }
  struct BoolCase {
    const char* record;
    const char* keyPath;
    bool value;
  };
  // The defaults are not uniform: fade starts as true for the zoom animation and as false for the
  // slide and Ken Burns animations.
  const std::vector<BoolCase> flags = {
      {"qor/types/FillColor", "enabled", true},
      {"qor/designblocks/SceneProps", "aspectRatioLock", true},
      {"qor/designblocks/SceneProps", "extendedPanningArea", false},
      {"qor/designblocks/SlideAnimation", "fade", false},
      {"qor/designblocks/KenBurnsAnimation", "fade", false},
      {"qor/designblocks/ZoomAnimation", "fade", true},
      {"qor/designblocks/BlockSwipeTextAnimation", "useTextColor", true},
      {"qor/types/Scopes", "layer/clipping", false},
  };
  for (const BoolCase& c : flags) {
    MetaAny instance = typeNamed(c.record).construct();
    EXPECT_EQ(read<bool>(instance, c.keyPath), c.value) << c.record << " " << c.keyPath;
  }
  // The default of a member can differ from the default of its enumeration. Ken Burns starts at
  // Right with the number 1, while the bare enumeration would give 0, which is Up.
  MetaAny kenBurns = typeNamed("qor/designblocks/KenBurnsAnimation").construct();
  EXPECT_EQ(read<designblocks::KenBurnsAnimationDirection>(kenBurns, "direction"),
            designblocks::KenBurnsAnimationDirection::Right);
  // The same holds here: Left has the number 1, and the bare enumeration would give Right.
  MetaAny merge = typeNamed("qor/designblocks/MergeTextAnimation").construct();
  EXPECT_EQ(read<designblocks::MergeTextAnimationDirection>(merge, "direction"),
            designblocks::MergeTextAnimationDirection::Left);
  MetaAny scene = typeNamed("qor/designblocks/SceneProps").construct();
  // A new scene has no mode at all, which is different from having the mode numbered 0, Design.
  EXPECT_FALSE(read<std::optional<types::SceneMode>>(scene, "mode").has_value());
  EXPECT_EQ(read<types::SceneLayout>(scene, "layout"), types::SceneLayout::Free);
  MetaAny global = typeNamed("qor/types/GlobalScopes").construct();
  // The path goes through a group, then a scope. A new record allows the scope, whereas the flag
  // read from the plain scopes above starts as false.
  EXPECT_EQ(read<types::GlobalScopeState>(global, "layer/crop"), types::GlobalScopeState::Allow);
}

// Shows the difference between the two entries of a member: writing to what the plain one returned
// leaves the object alone, writing to what the twin returned changes it.
TEST_F(QorinModuleReflection, AByReferenceMemberWritesIntoTheInstanceAndAPlainOneIsACopy) {
  designblocks::CropZoomAnimation cropZoom;
  MetaAny view = MetaAny::ref(cropZoom);
  const MetaTypeHandle type = typeNamed("qor/designblocks/CropZoomAnimation");
  // Reads through the plain entry. The result has its own float, so the 3 written to it never
  // reaches cropZoom, which keeps its initial 1.25.
  MetaAny copy = type.data(ecs::hashName("scale")).get(view);
  ASSERT_TRUE(copy.allowCast<float>());
  copy.cast<float&>() = 3.0f;
  EXPECT_FLOAT_EQ(cropZoom.scale, 1.25f);
  // The same member through its twin. The pointer obtained from this value leads into cropZoom, so
  // the 2 assigned through it is seen there.
  MetaAny reference = type.data(ecs::hashName("scale#byRef")).get(view);
  ASSERT_NE(reference.tryCast<float>(), nullptr);
  *reference.tryCast<float>() = 2.0f;
  EXPECT_FLOAT_EQ(cropZoom.scale, 2.0f);

  // A string is not written to an unsigned member.
  types::Source source{"a.png", 400, 300};
  MetaAny sourceView = MetaAny::ref(source);
  // The text is refused although it looks like a number. The width stays at 400, so nothing is
  // written before the types have been compared.
  EXPECT_FALSE(typeNamed("qor/types/Source").data(ecs::hashName("width")).set(sourceView, MetaAny(std::string("9"))));
  EXPECT_EQ(source.width, 400u);
}

// Key paths into the scopes consist of a group and a flag, such as "layer/blendMode". The test
// writes through some, makes sure that others are unknown, and counts the rest.
TEST_F(QorinModuleReflection, ScopeKeyPathsAreTheGroupAndFlagNames) {
  types::Scopes scopes;
  // A copy of a view owns its value: each write passes a fresh view.
  MetaAny view = MetaAny::ref(scopes);
  // The check on the object right after each write proves that the write reached the object and
  // not a copy.
  ASSERT_TRUE(reflection::ReflectionUtils::setValueByKeyPath("layer/blendMode", view.asRef(), MetaAny(true)).hasValue());
  EXPECT_TRUE(scopes.layer.blendMode);
  ASSERT_TRUE(reflection::ReflectionUtils::setValueByKeyPath("editor/zoom", view.asRef(), MetaAny(true)).hasValue());
  EXPECT_TRUE(scopes.editor.zoom);
  // These paths use groups that the records do not have, so they must give an error and not a
  // default value.
  for (const char* older : {"design/style", "content/replace", "design/arrange"}) {
    EXPECT_FALSE(reflection::ReflectionUtils::getValueByKeyPath(older, view).hasValue()) << older;
  }

  types::GlobalScopes global;
  MetaAny globalView = MetaAny::ref(global);
  // In the global scopes the end of a path is a state with three values, not a flag, so the value
  // written is an enumeration constant.
  ASSERT_TRUE(reflection::ReflectionUtils::setValueByKeyPath("editor/select", globalView.asRef(),
                                                             MetaAny(types::GlobalScopeState::Defer))
                  .hasValue());
  EXPECT_EQ(global.editor.select, types::GlobalScopeState::Defer);
  // The plain scopes have a zoom flag in this group and the global ones do not. A path that works
  // for one record need not work for the other.
  EXPECT_FALSE(reflection::ReflectionUtils::getValueByKeyPath("editor/zoom", globalView).hasValue());

  // Every flag is reached through exactly one key path.
  const auto countKeyPaths = [](const char* record) {
    std::size_t count = 0;
    for (const auto& group : reflection::MetaType::fromName(record).getMembers()) {
      count += group.getType().getMembers().size();
    }
    return count;
  };
  // The groups have 2, 2, 1, 1, 9, 6, 2 and 6 flags, which makes 29. In the global scopes the last
  // group has 2 instead of 6, which makes 25.
  EXPECT_EQ(countKeyPaths("qor/types/Scopes"), 29u);
  EXPECT_EQ(countKeyPaths("qor/types/GlobalScopes"), 25u);
}

// The functions are registered on the gradient base alone. The test checks them there, then calls
// them through the linear gradient, which has none of its own.
TEST_F(QorinModuleReflection, GradientFunctionsAreFoundThroughTheBaseAndInvokedOnAnInstance) {
  const MetaTypeHandle base = typeNamed("qor/types/GradientBase");
  ASSERT_TRUE(base);
  // The base contributes functions and no members.
  EXPECT_TRUE(base.data().empty());
  // The order matters, since the loop compares by position.
  const std::vector<const char*> names = {"getStops", "getColors", "getColorStops", "addStops", "removeStop"};
  const auto funcs = base.funcs();
  ASSERT_EQ(funcs.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(funcs[i].id(), ecs::hashName(names[i]));
    EXPECT_FALSE(funcs[i].isStatic());
    // Functions carry a name and nothing else, while members also have a props list.
    EXPECT_EQ(keysOf(funcs[i].custom()), std::set<std::string>{"name"});
    EXPECT_EQ(textAttribute(funcs[i].custom(), "name"), names[i]);
  }

  types::LinearGradient gradient;
  // A view that may be written through, so that the functions can change the local gradient.
  MetaAny view = MetaAny::ref(gradient);
  const MetaTypeHandle linear = typeNamed("qor/types/LinearGradient");
  // The lookup starts at the derived type and goes on to its base, where the function is found.
  MetaAny stops = linear.func(ecs::hashName("getColorStops")).invoke(view);
  ASSERT_TRUE(stops.allowCast<std::vector<types::GradientColorStop>>());
  const auto& list = stops.cast<const std::vector<types::GradientColorStop>&>();
  // A new gradient has two stops, white at 0 and opaque black at 1. The count is checked first
  // because both are then read by index.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].stop, 0.0f);
  EXPECT_EQ(list[0].color.components, (math::Vec4<float>{1, 1, 1, 1}));
  EXPECT_EQ(list[1].stop, 1.0f);
  EXPECT_EQ(list[1].color.components, (math::Vec4<float>{0, 0, 0, 1}));

  const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
  // Numbers and colours can be passed as they are. The result tests as true when the call was
  // carried out.
  EXPECT_TRUE(linear.func(ecs::hashName("addStops")).invoke(view, 0.5f, red));
  ASSERT_EQ(gradient.colorStops.size(), 3u);
  // The new stop at 0.5 stands between the stops at 0 and 1, so its index is 1.
  EXPECT_EQ(gradient.colorStops[1].color, red);
  // This function answers with a bool. It is true here because a stop exists at 0.5.
  MetaAny removed = linear.func(ecs::hashName("removeStop")).invoke(view, 0.5f);
  ASSERT_NE(removed.tryCast<bool>(), nullptr);
  EXPECT_TRUE(*removed.tryCast<bool>());

  // A function that changes the gradient refuses a read-only instance; one
  // that only reads accepts it.
  MetaAny readOnly = MetaAny::constRef(gradient);
  EXPECT_FALSE(linear.func(ecs::hashName("addStops")).invoke(readOnly, 0.25f, red));
  // Two stops are left: the one added was removed again, and the refused call added none.
  EXPECT_EQ(gradient.colorStops.size(), 2u);
  MetaAny positions = linear.func(ecs::hashName("getStops")).invoke(readOnly);
  ASSERT_NE(positions.tryCast<std::vector<float>>(), nullptr);
  // The positions of the two stops the gradient began with, read through the view that cannot
  // change it.
  EXPECT_EQ(*positions.tryCast<std::vector<float>>(), (std::vector<float>{0.0f, 1.0f}));
}

// Finds the props records by their base, going through the registered names. Enumerations and
// helper records such as the source stand between them in the list and must not be counted.
TEST_F(QorinModuleReflection, ThePropsComponentsAreTheTypesDerivedFromTheBaseProps) {
  const MetaTypeHandle base = ecs::MetaContext::resolve<designblocks::BaseDesignBlockProps>();
  std::vector<std::string> derived;
  for (const std::string& name : mainmodule::reflectionNames()) {
    if (typeNamed(name).isDerivedFrom(base)) derived.push_back(name);
  }
  // Nine fill, scene and camera props and 24 animation props.
  EXPECT_EQ(derived.size(), 33u);
  // The list keeps the order of the names, so its ends show where the props records begin and
  // stop.
  EXPECT_EQ(derived.front(), "qor/designblocks/SolidColor");
  EXPECT_EQ(derived.back(), "qor/designblocks/MergeTextAnimation");
}

// Calls the functions attached to a component record on real entities: testing for the component,
// copying it and changing it. One entity has the component and the other does not, so both
// outcomes are covered.
TEST_F(QorinModuleReflection, ComponentFunctionsReachTheSceneComponentsOfARecord) {
  namespace fn = reflection::component_functions;
  auto& scene = engine.services.get<entities::SceneEntitiesService>();
  // The two entities differ in the opacity that the first of them receives below.
  const ecs::Entity withOpacity = scene.registry.create();
  const ecs::Entity without = scene.registry.create();
  scene.registry.emplace<types::Opacity>(withOpacity, types::Opacity{0.25f});
  // Counts update signals. The component is added before the listener is connected, so what is
  // counted comes from the later calls.
  int updates = 0;
  ecs::ScopedConnection counting = scene.registry.onUpdate<types::Opacity>().connectCallable(
      [&updates](ecs::Registry&, ecs::Entity) { ++updates; });

  const MetaTypeHandle opacity = typeNamed("qor/types/Opacity");
  // The functions take the scene service as an argument. It is wrapped as a reference, so they
  // work on the engine's own registry.
  MetaAny sceneView = MetaAny::ref(scene);
  // An empty instance: these functions are not called on a component but find it through the
  // service and the entity.
  MetaAny none;
  MetaAny has = opacity.func(fn::has).invoke(none, sceneView, withOpacity);
  ASSERT_NE(has.tryCast<bool>(), nullptr);
  EXPECT_TRUE(*has.tryCast<bool>());
  // The call itself succeeds and its answer is false. That is different from the refused call
  // below, which gives no value.
  EXPECT_FALSE(*opacity.func(fn::has).invoke(none, sceneView, without).tryCast<bool>());
  // A text in place of the entity is refused.
  EXPECT_FALSE(opacity.func(fn::has).invoke(none, sceneView, std::string("entity")));

  MetaAny copy = opacity.func(fn::get).invoke(none, sceneView, withOpacity);
  ASSERT_NE(copy.tryCast<types::Opacity>(), nullptr);
  // The copy carries the 0.25 the entity was given, not the initial value of 1.
  EXPECT_FLOAT_EQ(copy.tryCast<types::Opacity>()->value, 0.25f);

  // The change is passed as a function that receives the component wrapped in a MetaAny. The
  // variable is declared as std::function because the argument is matched by type at run time,
  // where a bare lambda would have a type of its own.
  std::function<void(MetaAny)> half = [](MetaAny component) { component.cast<types::Opacity&>().value = 0.5f; };
  EXPECT_TRUE(opacity.func(fn::patch).invoke(none, sceneView, withOpacity, half));
  // The stored component has changed, so the function was given a reference to it and not a copy.
  EXPECT_FLOAT_EQ(scene.registry.get<types::Opacity>(withOpacity).value, 0.5f);
  // One patch raises one update signal, so listeners learn of a change made through reflection.
  EXPECT_EQ(updates, 1);

  // An entity without the component: an empty value, nothing called.
  bool called = false;
  // Records whether it was called at all; it does nothing to the component.
  std::function<void(MetaAny)> mark = [&called](MetaAny) { called = true; };
  EXPECT_FALSE(opacity.func(fn::get).invoke(none, sceneView, without));
  EXPECT_FALSE(opacity.func(fn::patch).invoke(none, sceneView, without, mark));
  EXPECT_FALSE(called);
  // Still the one update from before: asking for or patching a missing component raises no signal.
  EXPECT_EQ(updates, 1);
}

// Building an engine registers the types, and the records outlive that engine. The test compares
// the number of entries after one engine with the number after two more. It uses no fixture,
// because it has to decide itself when engines begin and end.
TEST(QorinModuleReflectionTwice, ASecondEngineReplacesTheEntriesInsteadOfAddingMore) {
  // The size of one type's record in four numbers, comparable as a whole.
  struct Counts {
    std::size_t data;
    std::size_t funcs;
    std::size_t bases;
    std::size_t ctors;
    bool operator==(const Counts&) const = default;
  };
  // Takes the counts of all names in their fixed order, so two results can be compared position by
  // position.
  const auto countsOf = [] {
    std::vector<Counts> counts;
    // Reads the list of names afresh on each call, so a list that had grown would give a result of
    // another length.
    for (const std::string& name : mainmodule::reflectionNames()) {
      const MetaTypeHandle type = typeNamed(name);
      counts.push_back({type.data().size(), type.funcs().size(), type.bases().size(),
                        type.node() ? type.node()->ctors.size() : 0});
    }
    return counts;
  };
  std::vector<Counts> first;
  {
    // This engine is gone at the closing brace, but its counts stay in the variable outside.
    ModuleServices engine;
    first = countsOf();
  }
  // Two more engines, alive at the same time, register the same types again.
  ModuleServices second;
  ModuleServices third;
  // The list of names must not grow either.
  EXPECT_EQ(mainmodule::reflectionNames().size(), 119u);
  // Opacity, for example, has two data entries and nine functions. If a new engine added its
  // entries to the old ones, these numbers would rise with each engine.
  EXPECT_EQ(countsOf(), first);
  // The records still work for the engine that came last.
  auto& scene = third.services.get<entities::SceneEntitiesService>();
  // Repeats the component test for Camera on an entity of the third engine, to show that the
  // functions still work after being registered three times.
  const ecs::Entity block = scene.registry.create();
  scene.registry.emplace<designblocks::Camera>(block);
  MetaAny none;
  MetaAny has = typeNamed("qor/designblocks/Camera")
                    .func(reflection::component_functions::has)
                    .invoke(none, MetaAny::ref(scene), block);
  ASSERT_NE(has.tryCast<bool>(), nullptr);
  EXPECT_TRUE(*has.tryCast<bool>());
}

}  // namespace
}  // namespace qor
