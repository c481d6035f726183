// Reflection records of the appearance value types, the stroke
// enumerations, the crop edit commands, the element commands with their
// results and the scene, blend, boolean operation, easing and writing-style
// enumerations.
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/commands/render_to_screen_command.h"
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/commands/element_command_records.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/types/component_values.h"
#include "engine/serialize/serializer.h"
#include "engine/types/enums.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"

namespace qor::mainmodule::reflection_detail {
namespace {

// Publishes a function invoked on an instance of the owner (as `Self&`, a
// const Self for a function that does not change it) under the identifier
// of `name`, with the attribute map {"name": name}.
template <typename Self, typename R, typename... Args, typename Fn>
void publishInstanceFunction(ecs::meta_detail::TypeNode* owner, const std::string& name, Fn fn) {
  // The node is filled in completely before it is handed to the owner in the last statement, so
  // the owner never receives a half-built function.
  auto node = std::make_shared<ecs::meta_detail::FuncNode>();
  // The identifier depends on the name alone, not on the parameters. Two functions published under
  // one name on the same owner would get the same identifier, so overloads need different names.
  node->id = ecs::hashName(name);
  node->returnType = ecs::meta_detail::returnNode<R>();
  // The pack expands in declaration order with references and const removed: the parameters float
  // and const Color& yield the nodes of float and Color. With no parameters the list is empty.
  node->args = {ecs::meta_detail::nodeFor<std::remove_cvref_t<Args>>()...};
  node->isStatic = false;
  // fn is captured by copy because the node outlives this call, while the parameter does not. The
  // lambda is not mutable, so the copy is const and the callable must have a const call operator,
  // as the lambdas passed below do.
  node->invoke = [fn](ecs::MetaAny& instance, std::span<ecs::MetaAny> args) -> ecs::MetaAny {
    Self* self = instance.template tryCast<Self>();
    // An instance that cannot be cast to Self yields an empty MetaAny, and fn is not called.
    if (self == nullptr) return {};
    // Binding the instance leaves a callable that takes just the published arguments. Forwarding
    // by Args keeps a const Color& a reference and moves a parameter taken by value. For a void R
    // the return statement is still valid, as fn then returns void too.
    auto bound = [self, &fn](Args... values) -> R { return fn(*self, std::forward<Args>(values)...); };
    // The tuple is used only as a type list; it tells the invoker which types to read from the
    // untyped argument span.
    return ecs::meta_detail::Invoker<R, std::tuple<Args...>>::call(bound, args);
  };
  // The id holds just a hash, so the readable name is kept here. The map is filled first and then
  // moved into a shared pointer to const, after which it cannot be changed through the node.
  ecs::MetaCustom attributes;
  attributes.emplace("name", name);
  node->custom = std::make_shared<const ecs::MetaCustom>(std::move(attributes));
  // Ownership moves to the owner here; node is null afterwards.
  ecs::meta_detail::publishFunc(owner, std::move(node));
}

// Crop, opacity and fill color are components, whereas the gradients are plain records with a
// common base. What the three gradients share is published once, as functions on GradientBase, and
// each of them adds only its own geometry as members.
void registerAppearanceTypes() {
  using namespace qor::types;
  component<Crop>("qor/types/Crop")
      .member<&Crop::scaleX>("scaleX")
      .member<&Crop::scaleY>("scaleY")
      .member<&Crop::rotation>("rotation")
      .member<&Crop::translationX>("translationX")
      .member<&Crop::translationY>("translationY");
  component<Opacity>("qor/types/Opacity").member<&Opacity::value>("value");
  // The order is value, then enabled, the opposite of the Fill component in qor::designblocks.
  component<FillColor>("qor/types/FillColor").member<&FillColor::value>("value").member<&FillColor::enabled>("enabled");
  using FillType = FillValue::FillType;
  // The enumeration is nested in FillValue, but the published name leaves that out. Its value
  // "LinearGradient" is an enumerator's name and is unrelated to the record
  // "qor/types/LinearGradient" below.
  enumeration<FillType>("qor/types/FillType")
      .value<FillType::Color>("Color")
      .value<FillType::LinearGradient>("LinearGradient")
      .value<FillType::RadialGradient>("RadialGradient")
      .value<FillType::ConicalGradient>("ConicalGradient");

  // The base has no member calls: its stops are reached through the functions published next, not
  // as fields.
  record<GradientBase>("qor/types/GradientBase");
  // The functions are attached to this node directly, since they go through
  // publishInstanceFunction and not through the chained builder.
  auto* gradient = ecs::meta_detail::nodeFor<GradientBase>();
  // The result type is a vector by value, so the caller gets a list of its own and changing it
  // leaves the gradient as it was. Self is const because reading the stops does not alter the
  // gradient.
  publishInstanceFunction<const GradientBase, std::vector<float>>(
      gradient, "getStops", [](const GradientBase& self) { return self.getStops(); });
  publishInstanceFunction<const GradientBase, std::vector<Color>>(
      gradient, "getColors", [](const GradientBase& self) { return self.getColors(); });
  publishInstanceFunction<const GradientBase, std::vector<GradientColorStop>>(
      gradient, "getColorStops", [](const GradientBase& self) { return self.getColorStops(); });
  // The published order is position, then color, while the C++ method takes the color first, and
  // the lambda swaps them: arguments 0.5 and red become addStops(red, 0.5). Self is not const, as
  // the call changes the gradient.
  publishInstanceFunction<GradientBase, void, float, const Color&>(
      gradient, "addStops",
      [](GradientBase& self, float position, const Color& color) { self.addStops(color, position); });
  // The argument is the position of a stop, not its index in the list. The bool of removeStop is
  // passed on unchanged.
  publishInstanceFunction<GradientBase, bool, float>(
      gradient, "removeStop", [](GradientBase& self, float position) { return self.removeStop(position); });
  // This is the gradient value of qor::types. The props component of the same name is a different
  // type, published as "qor/designblocks/LinearGradient".
  record<LinearGradient>("qor/types/LinearGradient")
      .base<GradientBase>()
      .member<&LinearGradient::startPoint>("startPoint")
      .member<&LinearGradient::endPoint>("endPoint");
  record<RadialGradient>("qor/types/RadialGradient")
      .base<GradientBase>()
      .member<&RadialGradient::centerPoint>("centerPoint")
      .member<&RadialGradient::radius>("radius");
  // The center point is its only member of its own; no angle or radius is registered.
  record<ConicalGradient>("qor/types/ConicalGradient")
      .base<GradientBase>()
      .member<&ConicalGradient::centerPoint>("centerPoint");
}

void registerStrokeEnumerations() {
  using namespace qor::types;
  // Each enumerator is a template argument, so its number comes from the enumeration and not from
  // its place in the chain. The stroke enumerations are listed alphabetically, and reordering the
  // lines does not change which name goes with which number.
  enumeration<StrokeStyle>("qor/types/StrokeStyle")
      .value<StrokeStyle::Dashed>("Dashed")
      .value<StrokeStyle::DashedRound>("DashedRound")
      .value<StrokeStyle::Dotted>("Dotted")
      .value<StrokeStyle::LongDashed>("LongDashed")
      .value<StrokeStyle::LongDashedRound>("LongDashedRound")
      .value<StrokeStyle::Solid>("Solid");
  enumeration<StrokePosition>("qor/types/StrokePosition")
      .value<StrokePosition::Center>("Center")
      .value<StrokePosition::Inner>("Inner")
      .value<StrokePosition::Outer>("Outer");
  enumeration<StrokeCornerGeometry>("qor/types/StrokeCornerGeometry")
      .value<StrokeCornerGeometry::Bevel>("Bevel")
      .value<StrokeCornerGeometry::Miter>("Miter")
      .value<StrokeCornerGeometry::Round>("Round");
  // Round occurs here and in StrokeCornerGeometry. The names belong to their enumeration's record,
  // so the two do not clash.
  enumeration<StrokeCap>("qor/types/StrokeCap")
      .value<StrokeCap::Butt>("Butt")
      .value<StrokeCap::Round>("Round")
      .value<StrokeCap::Square>("Square");
}

// Both commands have one member, but under different names: value for the translation and size for
// the crop area.
void registerCropCommands() {
  using namespace qor::editor;
  component<SetAbsoluteCropTranslation>("qor/editor/SetAbsoluteCropTranslation")
      .member<&SetAbsoluteCropTranslation::value>("value");
  component<SetCropAreaSize>("qor/editor/SetCropAreaSize").member<&SetCropAreaSize::size>("size");
}

void registerElementCommandsAndSceneEnumerations() {
  using namespace qor::commands;
  using namespace qor::types;
  // The element commands are published under "dravik/" although their C++ namespace is
  // qor::commands. The string is what identifies the record, so aligning it with the namespace
  // would change the published name.
  component<LoadElementsCommand>("dravik/LoadElementsCommand")
      .member<&LoadElementsCommand::elementsContent>("elementsContent")
      .member<&LoadElementsCommand::setHidden>("setHidden");
  component<SaveElementsCommand>("dravik/SaveElementsCommand").member<&SaveElementsCommand::entities>("entities");
  using serialize::DeserializedElement;
  // Here too the prefix differs from the C++ namespace, which is serialize and not serialization.
  record<DeserializedElement>("qor/serialization/DeserializedElement")
      .member<&DeserializedElement::id>("id")
      .member<&DeserializedElement::sourceId>("sourceId")
      .member<&DeserializedElement::sourceParent>("sourceParent");
  enumeration<SceneLayout>("qor/types/SceneLayout")
      .value<SceneLayout::Free>("Free")
      .value<SceneLayout::VerticalStack>("VerticalStack")
      .value<SceneLayout::HorizontalStack>("HorizontalStack")
      .value<SceneLayout::DepthStack>("DepthStack");
  enumeration<SceneMode>("qor/types/SceneMode").value<SceneMode::Design>("Design").value<SceneMode::Video>("Video");
  // A record of one result item, not of the list; it pairs the id with a type id and the
  // selectable flag.
  record<GetAllResultItem>("qor/commands/GetAllResultItem")
      .member<&GetAllResultItem::id>("id")
      .member<&GetAllResultItem::typeId>("typeId")
      .member<&GetAllResultItem::isSelectable>("isSelectable");
  // Blocks carry the blend mode as a component, but its record is that of
  // an enumeration only.
  enumeration<BlendMode>("qor/types/BlendMode")
      .value<BlendMode::PassThrough>("PassThrough")
      .value<BlendMode::Normal>("Normal")
      .value<BlendMode::Darken>("Darken")
      .value<BlendMode::Multiply>("Multiply")
      .value<BlendMode::ColorBurn>("ColorBurn")
      .value<BlendMode::LinearBurn>("LinearBurn")
      .value<BlendMode::DarkenColor>("DarkenColor")
      .value<BlendMode::Lighten>("Lighten")
      .value<BlendMode::Screen>("Screen")
      .value<BlendMode::ColorDodge>("ColorDodge")
      .value<BlendMode::LinearDodge>("LinearDodge")
      .value<BlendMode::LightenColor>("LightenColor")
      .value<BlendMode::Overlay>("Overlay")
      .value<BlendMode::SoftLight>("SoftLight")
      .value<BlendMode::HardLight>("HardLight")
      .value<BlendMode::VividLight>("VividLight")
      .value<BlendMode::LinearLight>("LinearLight")
      .value<BlendMode::PinLight>("PinLight")
      .value<BlendMode::HardMix>("HardMix")
      .value<BlendMode::Difference>("Difference")
      .value<BlendMode::Exclusion>("Exclusion")
      .value<BlendMode::Subtract>("Subtract")
      .value<BlendMode::Divide>("Divide")
      .value<BlendMode::Hue>("Hue")
      .value<BlendMode::Saturation>("Saturation")
      .value<BlendMode::Color>("Color")
      .value<BlendMode::Luminosity>("Luminosity");
}

// Neither enumeration depends on the other, so their order is free.
void registerOperationAndEasingEnumerations() {
  using types::BooleanOperation;
  enumeration<BooleanOperation>("qor/types/BooleanOperation")
      .value<BooleanOperation::Difference>("Difference")
      .value<BooleanOperation::Intersection>("Intersection")
      .value<BooleanOperation::Union>("Union")
      .value<BooleanOperation::XOR>("XOR");
  using animation::AnimationEasing;
  // Linear and the three plain curves come first, followed by the families Quart, Quint, Back and
  // Spring in the fixed order In, Out, InOut. That makes 1 + 3 + 4 * 3 = 16 values, and a further
  // family would add three lines.
  enumeration<AnimationEasing>("qor/animation/AnimationEasing")
      .value<AnimationEasing::Linear>("Linear")
      .value<AnimationEasing::EaseIn>("EaseIn")
      .value<AnimationEasing::EaseOut>("EaseOut")
      .value<AnimationEasing::EaseInOut>("EaseInOut")
      .value<AnimationEasing::EaseInQuart>("EaseInQuart")
      .value<AnimationEasing::EaseOutQuart>("EaseOutQuart")
      .value<AnimationEasing::EaseInOutQuart>("EaseInOutQuart")
      .value<AnimationEasing::EaseInQuint>("EaseInQuint")
      .value<AnimationEasing::EaseOutQuint>("EaseOutQuint")
      .value<AnimationEasing::EaseInOutQuint>("EaseInOutQuint")
      .value<AnimationEasing::EaseInBack>("EaseInBack")
      .value<AnimationEasing::EaseOutBack>("EaseOutBack")
      .value<AnimationEasing::EaseInOutBack>("EaseInOutBack")
      .value<AnimationEasing::EaseInSpring>("EaseInSpring")
      .value<AnimationEasing::EaseOutSpring>("EaseOutSpring")
      .value<AnimationEasing::EaseInOutSpring>("EaseInOutSpring");
  // Character is registered before Word although it has the larger number.
  using animation::TextAnimationWritingStyle;
  enumeration<TextAnimationWritingStyle>("qor/animation/TextAnimationWritingStyle")
      .value<TextAnimationWritingStyle::Block>("Block")
      .value<TextAnimationWritingStyle::Line>("Line")
      .value<TextAnimationWritingStyle::Character>("Character")
      .value<TextAnimationWritingStyle::Word>("Word");
}

}  // namespace

// One of two entry points of these records; the helpers it calls are local to the file. The other,
// registerElementCommandsAndEnumerations, has to be called separately for the rest.
void registerAppearanceAndStrokeRecords() {
  registerAppearanceTypes();
  registerStrokeEnumerations();
  registerCropCommands();
}

// Covers the command, scene, blend, boolean operation, easing and writing style records; it does
// not call registerAppearanceAndStrokeRecords.
void registerElementCommandsAndEnumerations() {
  registerElementCommandsAndSceneEnumerations();
  registerOperationAndEasingEnumerations();
}

}  // namespace qor::mainmodule::reflection_detail
