// The 111 rows of the property table, in the order of the key catalogue,
// and the record builders.
#include "api/properties/qor_property_table.h"
#include "api/text/qor_text_clipped_lines.h"

#include <array>
#include <type_traits>
#include <utility>

#include "api/playback/qor_animation_properties.h"
#include "api/fills_effects/qor_fills_effects_background_color.h"
#include "api/text/qor_block_text.h"
#include "api/properties/qor_properties_color_accessors.h"
#include "api/fills_effects/qor_fills_effects_fill.h"
#include "api/fills_effects/qor_fill_sources.h"
#include "api/base/qor_helpers.h"
#include "api/properties/qor_property_enums.h"
#include "api/fills_effects/qor_video_fill.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"
#include "engine/utils/string_utils.h"

namespace qor {

// The kind in the error is the name of the type passed in, copied into a string that the error
// owns.
Error getterMismatch(PropertyType type) {
  return Error(ErrorId::BLOCK_PROPERTY_GETTER_MISMATCH, {{"kind", std::string(reflection::propertyTypeName(type))}});
}
// Returned by the untyped setters below when the std::any holds another type. The kind names the
// type the property expects, not the type that was offered.
Error setterMismatch(PropertyType type) {
  return Error(ErrorId::BLOCK_PROPERTY_SETTER_MISMATCH, {{"kind", std::string(reflection::propertyTypeName(type))}});
}
Error notReadable() { return Error(ErrorId::BLOCK_PROPERTY_NOT_READABLE); }
Error notWriteable() { return Error(ErrorId::BLOCK_PROPERTY_NOT_WRITEABLE); }

namespace {

using Property = QORProperties::QORProperty;
// Since std::function calls through std::invoke, a row can give a member function pointer such as
// &QOR::isClipped, a free function or a lambda, and the QOR& argument becomes the object of a
// member call. A nullptr makes an empty function, which the builders read as "no getter".
template <typename T>
using Getter = std::function<QORResult<T>(QOR&, Block)>;
template <typename T>
using Setter = std::function<QORResult<void>(QOR&, Block, const T&)>;

// Stands as mEnumValues in every record made by plain, so asking such a property for its
// enumerator names gives an error and not an empty list.
QORResult<std::vector<std::string>> notAnEnumeration() {
  return Error(ErrorId::BLOCK_PROPERTY_NOT_AN_ENUMERATION);
}

// A record over a plain value type T (bool, float, double, string, Color and
// the three containers).
template <typename T>
Property plain(PropertyType type, Getter<T> get, Setter<T> set) {
  // Each accessor is stored twice: once behind std::any for callers that do not know T at compile
  // time, and once in its typed form for callers that do.
  Property property;
  property.mType = type;
  // The type_info that typeid refers to lives until the program ends, so keeping its address is
  // sound.
  property.mValueType = &typeid(T);
  // An empty function leaves both getter members unset, which is how a write-only row such as
  // "flip/horizontal" comes about.
  if (get) {
    // The std::any wraps the whole QORResult<T>, error included, so a reader has to cast it to
    // QORResult<T> and not to T. The lambda copies get, and this must happen before the next
    // statement moves it away; in the other order the lambda would hold a moved-from function.
    property.mGetter = [get](QOR& qor, Block block) { return std::any(get(qor, block)); };
    property.mTypedGetter = std::make_shared<const Getter<T>>(std::move(get));
  }
  if (set) {
    property.mSetter = [set, type](QOR& qor, Block block, const std::any& value) -> QORResult<void> {
      // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
      // the exact type without conversion: a std::any made from 1.0 holds a double, so a Float
      // property refuses it.
      const T* held = std::any_cast<T>(&value);
      if (held == nullptr) return setterMismatch(type);
      return set(qor, block, *held);
    };
    // The move comes last, after the untyped setter has taken its own copy of set.
    property.mTypedSetter = std::make_shared<const Setter<T>>(std::move(set));
  }
  property.mEnumValues = notAnEnumeration;
  return property;
}

// A record over an enumeration E, exchanged by enumerator name. A stored
// value outside the enumeration reads as "BLOCK.PROPERTY_INVALID_ENUM_VALUE".
template <typename E>
Property enumeration(const char* key, Getter<E> get, Setter<E> set) {
  // The casts between E and its number would also compile for plain arithmetic types, so the
  // assertion keeps those out.
  static_assert(std::is_enum_v<E>);
  Property property;
  property.mType = PropertyType::Enum;
  // The exchanged type is std::string, so neither the number nor the C++ enumerator is accepted by
  // the untyped setter.
  property.mValueType = &typeid(std::string);
  if (get) {
    // The key is captured as a bare pointer and is read only when an error is built, long after
    // the row was added. It must therefore outlive the table, as the string literals in the rows
    // do.
    Getter<std::string> named = [get = std::move(get), key](QOR& qor, Block block) -> QORResult<std::string> {
      QORResult<E> value = get(qor, block);
      if (!value.hasValue()) return value.error();
      // For "contentFill/mode" a stored 2 gives "Contain", while a stored 3 has no entry and gives
      // the error naming the property.
      auto name = enumeratorName(enumeratorNames<E>(), static_cast<std::uint32_t>(value.value()));
      if (!name) return Error(ErrorId::BLOCK_PROPERTY_INVALID_ENUM_VALUE, {{"property", std::string(key)}});
      return std::string(*name);
    };
    // Copies named before the line below moves it into the typed getter.
    property.mGetter = [named](QOR& qor, Block block) { return std::any(named(qor, block)); };
    property.mTypedGetter = std::make_shared<const Getter<std::string>>(std::move(named));
  }
  if (set) {
    Setter<std::string> named = [set = std::move(set)](QOR& qor, Block block, const std::string& name) -> QORResult<void> {
      // The name is looked up before the block is touched, so an unknown name returns its error
      // and set is not called.
      auto found = enumeratorValueOrError(enumeratorNames<E>(), name);
      if (!found.hasValue()) return std::move(found).error();
      // For example, "Word" in the text animation writing style is found as 2 and is cast to the
      // enumerator with that value.
      return set(qor, block, static_cast<E>(found.value()));
    };
    property.mSetter = [named](QOR& qor, Block block, const std::any& value) -> QORResult<void> {
      // The value has to be a std::string: a std::any made directly from a string literal holds a
      // const char* and is refused.
      const auto* name = std::any_cast<std::string>(&value);
      if (name == nullptr) return setterMismatch(PropertyType::Enum);
      return named(qor, block, *name);
    };
    property.mTypedSetter = std::make_shared<const Setter<std::string>>(std::move(named));
  }
  // Captures nothing and builds a new list from the name table on each call, so the caller owns
  // what it gets.
  property.mEnumValues = [] { return QORResult<std::vector<std::string>>(enumeratorNameList(enumeratorNames<E>())); };
  return property;
}

// This wrapper and the four after it tie a PropertyType to its C++ type in one place, so a row
// cannot pair them wrongly. They also name T, which the compiler could not deduce from a member
// function pointer.
Property boolean(Getter<bool> get, Setter<bool> set) { return plain<bool>(PropertyType::Bool, std::move(get), std::move(set)); }
Property floating(Getter<float> get, Setter<float> set) {
  return plain<float>(PropertyType::Float, std::move(get), std::move(set));
}
Property doubleValue(Getter<double> get, Setter<double> set) {
  return plain<double>(PropertyType::Double, std::move(get), std::move(set));
}
Property string(Getter<std::string> get, Setter<std::string> set) {
  return plain<std::string>(PropertyType::String, std::move(get), std::move(set));
}
Property color(Getter<types::Color> get, Setter<types::Color> set) {
  return plain<types::Color>(PropertyType::Color, std::move(get), std::move(set));
}

// Setters of facade methods that take the value by value.
template <typename T>
Setter<T> byValue(QORResult<void> (QOR::*method)(Block, T)) {
  // T is given explicitly in the rows, which fixes the exact signature and so picks the matching
  // overload when a method name has several. The value is copied when the setter runs, not when
  // the row is built.
  return [method](QOR& qor, Block block, const T& value) { return (qor.*method)(block, value); };
}

// Setters of free accessors that take the value by value.
template <typename T>
Setter<T> freeByValue(QORResult<void> (*function)(QOR&, Block, T)) {
  // The counterpart of byValue for functions that take the QOR as their first argument instead of
  // being called on it.
  return [function](QOR& qor, Block block, const T& value) { return function(qor, block, value); };
}

// Availability tests.
using Test = QORProperties::AvailabilityTest;

// An invalid block gives the answer false here, whereas the component tests below pass the error
// on to the caller. The test captures no services and finds them through the QOR at each call, so
// one table can serve several engines.
Test validBlock() {
  return [](QOR& qor, Block block) -> QORResult<bool> {
    return !isInvalid(servicesOf(qor).get<entities::SceneEntitiesService>(), block).has_value();
  };
}

// True when the block has none of the listed components; a single one of them is enough for false.
template <typename... Without>
Test carriesNone() {
  return [](QOR& qor, Block block) -> QORResult<bool> {
    const auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
    // Validity is settled before the registry is asked, so a stale or null block ends in an error
    // and no component lookup is made for it.
    if (auto error = isInvalid(entities, block)) return std::move(*error);
    return !entities.registry.anyOf<Without...>(toEntity(block));
  };
}

// The property is available exactly when a valid block has the component C, whatever that
// component contains.
template <typename C>
Test has() {
  return [](QOR& qor, Block block) -> QORResult<bool> {
    const auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
    if (auto error = isInvalid(entities, block)) return std::move(*error);
    return entities.registry.allOf<C>(toEntity(block));
  };
}

// A block with both Text and Caption answers false here and true to has<Caption>(), so it gets the
// "caption/" keys and not the "text/" keys.
Test plainText() {
  return [](QOR& qor, Block block) -> QORResult<bool> {
    const auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
    if (auto error = isInvalid(entities, block)) return std::move(*error);
    return entities.registry.allOf<designblocks::Text>(toEntity(block)) &&
           !entities.registry.allOf<designblocks::Caption>(toEntity(block));
  };
}

// Hands the question to a facade method and returns its result unchanged, errors included.
Test predicate(QORResult<bool> (QOR::*method)(Block)) {
  return [method](QOR& qor, Block block) -> QORResult<bool> { return (qor.*method)(block); };
}

// The parameter is an ordinary function pointer, so the &QOR:: names given to it must be static
// members. They take the entities service in place of a QOR object, and the lambda fetches that
// service at each call.
Test sceneScoped(QORResult<bool> (*method)(const entities::SceneEntitiesService&, Block)) {
  return [method](QOR& qor, Block block) -> QORResult<bool> {
    return method(servicesOf(qor).get<entities::SceneEntitiesService>(), block);
  };
}

// The usual test for layout and visibility keys: a block with either of the two components does
// not have them.
Test notRenderOrAudio() { return carriesNone<designblocks::RenderBlockTag, designblocks::Audio>(); }

void warnDeprecated(QOR& qor, std::string_view message) {
  // The logger is optional: without one the warning is dropped and the property still works.
  if (auto* logger = servicesOf(qor).getService<logger::ILoggerService>()) {
    logger->log(logger::LogLevel::Warning, message);
  }
}

// "camera/clearColor" stands for the engine setting "clearColor": the block
// is not looked at.
QORResult<types::Color> cameraClearColor(QOR& qor, Block) {
  // The warning is logged on every read, since nothing remembers that it was given before.
  warnDeprecated(qor, R"(The "camera/clearColor" property is deprecated. Use getSettingColor("clearColor") instead.)");
  return qor.getSettingColor("clearColor");
}

QORResult<void> setCameraClearColor(QOR& qor, Block, const types::Color& color) {
  warnDeprecated(qor,
                 R"(The "camera/clearColor" property is deprecated. Use setSettingColor("clearColor", color) instead.)");
  // The result of the setting call is returned as it is, so a rejected colour reaches whoever
  // wrote the property.
  return qor.setSettingColor("clearColor", color);
}

// The table under construction: each row puts a record and its availability
// test under one key.
struct TableRows {
  // Holds a reference, so it must not outlive the table it fills; the same reference lets the
  // const call operator add rows.
  QORProperties& table;
  void operator()(const char* key, Property property, Test test) const {
    // The two maps are filled together and only here, which gives every record an availability
    // test under the same key.
    table.mProperties.emplace(key, std::move(property));
    table.mAvailability.emplace(key, std::move(test));
  }
};

// alwaysOnTop … clipped: layer order, animation easing, audio, background
// colour, blend, blur, camera.
void addLayerAndBackgroundRows(const TableRows& add) {
  using namespace designblocks;
  // One test serves the whole family: add takes it by value, so each row stores its own copy.
  const auto background = predicate(&QOR::supportsBackgroundColor);
  add("alwaysOnTop", boolean(&QOR::isAlwaysOnTop, byValue<bool>(&QOR::setAlwaysOnTop)), notRenderOrAudio());
  add("alwaysOnBottom", boolean(&QOR::isAlwaysOnBottom, byValue<bool>(&QOR::setAlwaysOnBottom)), notRenderOrAudio());
  // The key appears twice, as the table key and as the name used in the invalid value error, so a
  // renamed row needs both changed. The enumeration itself is the component that the availability
  // test looks for.
  add("animationEasing",
      enumeration<animation::AnimationEasing>("animationEasing", getAnimationEasing,
                                              freeByValue<animation::AnimationEasing>(setAnimationEasing)),
      has<animation::AnimationEasing>());
  // The null setter makes the row read-only. "fill/video/totalDuration" uses the same getter and
  // differs in its test.
  add("audio/totalDuration", doubleValue(&QOR::getAVResourceTotalDuration, nullptr), has<Audio>());
  add("backgroundColor/color", color(getBackgroundColor, setBackgroundColor), background);
  add("backgroundColor/paddingTop", floating(getBackgroundColorPaddingT, setBackgroundColorPaddingT), background);
  add("backgroundColor/paddingLeft", floating(getBackgroundColorPaddingL, setBackgroundColorPaddingL), background);
  add("backgroundColor/paddingRight", floating(getBackgroundColorPaddingR, setBackgroundColorPaddingR), background);
  add("backgroundColor/paddingBottom", floating(getBackgroundColorPaddingB, setBackgroundColorPaddingB), background);
  add("backgroundColor/cornerRadius", floating(getBackgroundColorCornerRadius, setBackgroundColorCornerRadius),
      background);
  add("backgroundColor/enabled",
      boolean(&QOR::isBackgroundColorEnabled, byValue<bool>(&QOR::setBackgroundColorEnabled)), background);
  // Values travel as names here: writing "Multiply" passes the enumerator with value 3 to
  // setBlendMode.
  add("blend/mode",
      enumeration<types::BlendMode>("blend/mode", &QOR::getBlendMode, byValue<types::BlendMode>(&QOR::setBlendMode)),
      predicate(&QOR::supportsBlendMode));
  add("blur/enabled", boolean(&QOR::isBlurEnabled, byValue<bool>(&QOR::setBlurEnabled)), predicate(&QOR::supportsBlur));
  add("camera/zoomLevel", floating(&QOR::getZoomLevel, byValue<float>(&QOR::setZoomLevel)), has<Camera>());
  // The accessors ignore the block, but the key is still offered only on blocks with a Camera
  // component.
  add("camera/clearColor", color(cameraClearColor, setCameraClearColor), has<Camera>());
  add("clipped", boolean(&QOR::isClipped, byValue<bool>(&QOR::setClipped)), notRenderOrAudio());
}

// contentFill/ … effect/enabled: content fill, crop, drop shadow, effect.
void addContentFillCropAndShadowRows(const TableRows& add) {
  using namespace designblocks;
  // The three tests are made once and copied into the rows of their family, so support is asked of
  // the block at each query and not fixed when the table is built.
  const auto contentFill = predicate(&QOR::supportsContentFillMode);
  const auto crop = predicate(&QOR::supportsCrop);
  const auto dropShadow = predicate(&QOR::supportsDropShadow);
  add("contentFill/mode",
      enumeration<types::ContentFillMode>("contentFill/mode", &QOR::getContentFillMode,
                                          byValue<types::ContentFillMode>(&QOR::setContentFillMode)),
      contentFill);
  add("contentFill/horizontalAlignment",
      enumeration<types::HorizontalContentFillAlignment>(
          "contentFill/horizontalAlignment", &QOR::getContentFillHorizontalAlignment,
          byValue<types::HorizontalContentFillAlignment>(&QOR::setContentFillHorizontalAlignment)),
      contentFill);
  add("contentFill/verticalAlignment",
      enumeration<types::VerticalContentFillAlignment>(
          "contentFill/verticalAlignment", &QOR::getContentFillVerticalAlignment,
          byValue<types::VerticalContentFillAlignment>(&QOR::setContentFillVerticalAlignment)),
      contentFill);
  add("crop/rotation", floating(&QOR::getCropRotation, byValue<float>(&QOR::setCropRotation)), crop);
  add("crop/scaleRatio", floating(&QOR::getCropScaleRatio, byValue<float>(&QOR::setCropScaleRatio)), crop);
  add("crop/scaleX", floating(&QOR::getCropScaleX, byValue<float>(&QOR::setCropScaleX)), crop);
  add("crop/scaleY", floating(&QOR::getCropScaleY, byValue<float>(&QOR::setCropScaleY)), crop);
  add("crop/translationX", floating(&QOR::getCropTranslationX, byValue<float>(&QOR::setCropTranslationX)), crop);
  add("crop/translationY", floating(&QOR::getCropTranslationY, byValue<float>(&QOR::setCropTranslationY)), crop);
  add("dropShadow/clip", boolean(&QOR::getDropShadowClip, byValue<bool>(&QOR::setDropShadowClip)), dropShadow);
  add("dropShadow/color", color(&QOR::getDropShadowColor, &QOR::setDropShadowColor), dropShadow);
  add("dropShadow/enabled", boolean(&QOR::isDropShadowEnabled, byValue<bool>(&QOR::setDropShadowEnabled)), dropShadow);
  // Keys are whole strings, not paths into a tree: "dropShadow/offset/x" is a row, but
  // "dropShadow/offset" is not.
  add("dropShadow/offset/x", floating(&QOR::getDropShadowOffsetX, byValue<float>(&QOR::setDropShadowOffsetX)),
      dropShadow);
  add("dropShadow/offset/y", floating(&QOR::getDropShadowOffsetY, byValue<float>(&QOR::setDropShadowOffsetY)),
      dropShadow);
  add("dropShadow/blurRadius/x",
      floating(&QOR::getDropShadowBlurRadiusX, byValue<float>(&QOR::setDropShadowBlurRadiusX)), dropShadow);
  add("dropShadow/blurRadius/y",
      floating(&QOR::getDropShadowBlurRadiusY, byValue<float>(&QOR::setDropShadowBlurRadiusY)), dropShadow);
  // Belongs to the effect block itself, which is recognised by its tag.
  add("effect/enabled", boolean(&QOR::isEffectEnabled, byValue<bool>(&QOR::setEffectEnabled)), has<EffectBlockTag>());
}

// fill/ … movement/constraint: fills, flips, bounding boxes, size, export,
// last frame, name, opacity, movement.
void addFillAndFrameRows(const TableRows& add) {
  using namespace designblocks;
  using types::Color;
  add("fill/enabled", boolean(&QOR::isFillEnabled, byValue<bool>(&QOR::setFillEnabled)), predicate(&QOR::supportsFill));
  add("fill/overprint", boolean(&QOR::getFillOverprint, byValue<bool>(&QOR::setFillOverprint)),
      predicate(&QOR::supportsFill));
  // The property type is Struct, but the value exchanged is the vector of colour stops, so the
  // untyped setter accepts just std::vector<types::GradientColorStop>. The test looks for
  // GradientBase rather than for one particular gradient fill.
  add("fill/gradient/colors",
      plain<std::vector<types::GradientColorStop>>(PropertyType::Struct, getGradientColorStops,
                                                   setGradientColorStops),
      has<types::GradientBase>());
  // The image and video rows look for a component of the fill block itself, while
  // "fill/solid/color" asks whether the block supports a fill.
  add("fill/image/imageFileURI", string(getFillImageFileURI, setFillImageFileURI), has<ImageFill>());
  add("fill/solid/color", color(getFillSolidColor, freeByValue<Color>(setFillSolidColor)), predicate(&QOR::supportsFill));
  add("fill/video/totalDuration", doubleValue(&QOR::getAVResourceTotalDuration, nullptr), has<VideoFill>());
  add("fill/video/fileURI", string(getVideoFillFileURI, setVideoFillFileURI), has<VideoFill>());
  // Exchanged as one types::SourceSet value under the Struct type.
  add("fill/video/sourceSet",
      plain<types::SourceSet>(PropertyType::Struct, getVideoFillSourceSet,
                              freeByValue<types::SourceSet>(setVideoFillSourceSet)),
      has<VideoFill>());
  // The two flip rows have setters but no getter, so their records leave mGetter and mTypedGetter
  // unset.
  add("flip/horizontal", boolean(nullptr, byValue<bool>(&QOR::setFlipHorizontal)), notRenderOrAudio());
  add("flip/vertical", boolean(nullptr, byValue<bool>(&QOR::setFlipVertical)), notRenderOrAudio());
  // The bounding box rows, like the "lastFrame/" rows below, have no setter: size and position are
  // written through "width", "height" and "position/".
  add("globalBoundingBox/height", floating(&QOR::getGlobalBoundingBoxHeight, nullptr), notRenderOrAudio());
  add("globalBoundingBox/width", floating(&QOR::getGlobalBoundingBoxWidth, nullptr), notRenderOrAudio());
  add("globalBoundingBox/x", floating(&QOR::getGlobalBoundingBoxX, nullptr), notRenderOrAudio());
  add("globalBoundingBox/y", floating(&QOR::getGlobalBoundingBoxY, nullptr), notRenderOrAudio());
  // A lambda is needed because setHeight takes a third argument, which the setter signature cannot
  // supply; it is fixed to false here, as for "width".
  add("height",
      floating(&QOR::getHeight, [](QOR& qor, Block block, const float& value) { return qor.setHeight(block, value, false); }),
      notRenderOrAudio());
  // The mode has a row of its own beside the number in "height", and it accepts "Absolute",
  // "Percent" and "Auto".
  add("height/mode", enumeration<SizeMode>("height/mode", &QOR::getHeightMode, byValue<SizeMode>(&QOR::setHeightMode)),
      notRenderOrAudio());
  add("includedInExport", boolean(&QOR::isIncludedInExport, byValue<bool>(&QOR::setIncludedInExport)),
      has<CommonDesignBlockProps>());
  add("lastFrame/height", floating(&QOR::getLastFrameHeight, nullptr), notRenderOrAudio());
  add("lastFrame/width", floating(&QOR::getLastFrameWidth, nullptr), notRenderOrAudio());
  add("lastFrame/x", floating(&QOR::getLastFrameX, nullptr), notRenderOrAudio());
  add("lastFrame/y", floating(&QOR::getLastFrameY, nullptr), notRenderOrAudio());
  add("name", string(&QOR::getName, &QOR::setName), has<CommonDesignBlockProps>());
  add("opacity", floating(&QOR::getOpacity, byValue<float>(&QOR::setOpacity)), predicate(&QOR::supportsOpacity));
  add("movement/constraint",
      floating(&QOR::getMovementConstraint,
               [](QOR& qor, Block block, const float& value) {
                 // The method takes a list whose elements are either a block or a string, so the
                 // single block is wrapped in a list of one, with the Block alternative chosen
                 // explicitly.
                 return qor.setMovementConstraint({std::variant<Block, std::string>(block)}, value);
               }),
      notRenderOrAudio());
}

// placeholder/ … selected: placeholders, playback, position, rotation, scene.
void addPlaceholderPlaybackAndPositionRows(const TableRows& add) {
  using namespace designblocks;
  // The playback rows are split over several tests, so a block can offer "playback/volume" and
  // still lack "playback/trimLength".
  const auto trim = sceneScoped(&QOR::supportsTrim);
  const auto playbackControl = predicate(&QOR::supportsPlaybackControl);
  const auto playbackTime = sceneScoped(&QOR::supportsPlaybackTime);
  // The three groups of placeholder keys have different tests, so having "placeholder/enabled"
  // does not imply having the behaviour or controls keys.
  add("placeholder/enabled", boolean(&QOR::isPlaceholderEnabled, byValue<bool>(&QOR::setPlaceholderEnabled)),
      notRenderOrAudio());
  add("placeholderBehavior/enabled",
      boolean(&QOR::isPlaceholderBehaviorEnabled, byValue<bool>(&QOR::setPlaceholderBehaviorEnabled)),
      predicate(&QOR::supportsPlaceholderBehavior));
  add("placeholderControls/showButton",
      boolean(&QOR::isPlaceholderControlsButtonEnabled, byValue<bool>(&QOR::setPlaceholderControlsButtonEnabled)),
      predicate(&QOR::supportsPlaceholderControls));
  add("placeholderControls/showOverlay",
      boolean(&QOR::isPlaceholderControlsOverlayEnabled, byValue<bool>(&QOR::setPlaceholderControlsOverlayEnabled)),
      predicate(&QOR::supportsPlaceholderControls));
  // Times and lengths are doubles, while speed and volume are floats. The untyped setters do not
  // convert, so a float offered as a duration is refused.
  add("playback/duration", doubleValue(&QOR::getDuration, byValue<double>(&QOR::setDuration)),
      sceneScoped(&QOR::supportsDuration));
  add("playback/looping", boolean(&QOR::isLooping, byValue<bool>(&QOR::setLooping)), playbackControl);
  add("playback/speed", floating(&QOR::getPlaybackSpeed, &QOR::setPlaybackSpeed), playbackControl);
  add("playback/muted", boolean(&QOR::isMuted, byValue<bool>(&QOR::setMuted)), playbackControl);
  add("playback/playing", boolean(&QOR::isPlaying, byValue<bool>(&QOR::setPlaying)), playbackTime);
  add("playback/soloPlaybackEnabled",
      boolean(&QOR::isSoloPlaybackEnabled, byValue<bool>(&QOR::setSoloPlaybackEnabled)), playbackTime);
  add("playback/time", doubleValue(&QOR::getPlaybackTime, byValue<double>(&QOR::setPlaybackTime)), playbackTime);
  add("playback/timeOffset", doubleValue(&QOR::getTimeOffset, byValue<double>(&QOR::setTimeOffset)),
      sceneScoped(&QOR::supportsTimeOffset));
  add("playback/trimLength", doubleValue(&QOR::getTrimLength, byValue<double>(&QOR::setTrimLength)), trim);
  add("playback/trimOffset", doubleValue(&QOR::getTrimOffset, byValue<double>(&QOR::setTrimOffset)), trim);
  add("playback/volume", floating(&QOR::getVolume, byValue<float>(&QOR::setVolume)), playbackControl);
  add("position/x", floating(&QOR::getPositionX, byValue<float>(&QOR::setPositionX)), notRenderOrAudio());
  // PositionMode has the same name table as SizeMode, so these rows accept the same names as
  // "width/mode" and "height/mode".
  add("position/x/mode",
      enumeration<PositionMode>("position/x/mode", &QOR::getPositionXMode, byValue<PositionMode>(&QOR::setPositionXMode)),
      notRenderOrAudio());
  add("position/y", floating(&QOR::getPositionY, byValue<float>(&QOR::setPositionY)), notRenderOrAudio());
  add("position/y/mode",
      enumeration<PositionMode>("position/y/mode", &QOR::getPositionYMode, byValue<PositionMode>(&QOR::setPositionYMode)),
      notRenderOrAudio());
  add("rotation", floating(&QOR::getRotation, byValue<float>(&QOR::setRotation)), notRenderOrAudio());
  // The scene rows look for SceneProps on the given block itself, so a child block of a scene does
  // not offer them unless it has that component too.
  add("scene/designUnit",
      enumeration<types::DesignUnit>("scene/designUnit", &QOR::getDesignUnit,
                                     byValue<types::DesignUnit>(&QOR::setDesignUnit)),
      has<SceneProps>());
  // Font sizes have their own unit table: "Pixel" and "Point" are accepted, while "Millimeter"
  // belongs to "scene/designUnit" alone.
  add("scene/fontSizeUnit",
      enumeration<types::FontUnit>("scene/fontSizeUnit", &QOR::getFontSizeUnit,
                                   byValue<types::FontUnit>(&QOR::setFontSizeUnit)),
      has<SceneProps>());
  add("scene/mode",
      enumeration<types::SceneMode>("scene/mode", &QOR::getSceneMode, byValue<types::SceneMode>(&QOR::setSceneMode)),
      has<SceneProps>());
  // Only render blocks are excluded, so an audio block can be selected although it lacks the
  // layout keys.
  add("selected", boolean(&QOR::isSelected, byValue<bool>(&QOR::setSelected)), carriesNone<RenderBlockTag>());
}

// stroke/: the stroke of shapes and text.
void addStrokeRows(const TableRows& add) {
  // All stroke rows share this one test, so a block has either the whole family or none of it.
  const auto stroke = sceneScoped(&QOR::hasStroke);
  add("stroke/color", color(&QOR::getStrokeColor, &QOR::setStrokeColor), stroke);
  add("stroke/cap", enumeration<types::StrokeCap>("stroke/cap", &QOR::getStrokeCap, byValue<types::StrokeCap>(&QOR::setStrokeCap)),
      stroke);
  // All the cap rows, those for dashes included, use the same three names: "Butt", "Round" and
  // "Square".
  add("stroke/startCap",
      enumeration<types::StrokeCap>("stroke/startCap", &QOR::getStrokeStartCap,
                                    byValue<types::StrokeCap>(&QOR::setStrokeStartCap)),
      stroke);
  add("stroke/endCap",
      enumeration<types::StrokeCap>("stroke/endCap", &QOR::getStrokeEndCap, byValue<types::StrokeCap>(&QOR::setStrokeEndCap)),
      stroke);
  // "Round" is a valid name here as well as for the caps, but it is looked up in another table and
  // stored as 2 instead of 1.
  add("stroke/cornerGeometry",
      enumeration<types::StrokeCornerGeometry>("stroke/cornerGeometry", &QOR::getStrokeCornerGeometry,
                                               byValue<types::StrokeCornerGeometry>(&QOR::setStrokeCornerGeometry)),
      stroke);
  // A Struct row whose value is a std::vector<float>; a vector of doubles is a type mismatch.
  add("stroke/dashArray",
      plain<std::vector<float>>(PropertyType::Struct, &QOR::getStrokeDashArray,
                                byValue<std::vector<float>>(&QOR::setStrokeDashArray)),
      stroke);
  add("stroke/dashOffset", floating(&QOR::getStrokeDashOffset, byValue<float>(&QOR::setStrokeDashOffset)), stroke);
  add("stroke/dashStartCap",
      enumeration<types::StrokeCap>("stroke/dashStartCap", &QOR::getStrokeDashStartCap,
                                    byValue<types::StrokeCap>(&QOR::setStrokeDashStartCap)),
      stroke);
  add("stroke/dashEndCap",
      enumeration<types::StrokeCap>("stroke/dashEndCap", &QOR::getStrokeDashEndCap,
                                    byValue<types::StrokeCap>(&QOR::setStrokeDashEndCap)),
      stroke);
  add("stroke/enabled", boolean(&QOR::getStrokeEnabled, byValue<bool>(&QOR::setStrokeEnabled)), stroke);
  add("stroke/overprint", boolean(&QOR::getStrokeOverprint, byValue<bool>(&QOR::setStrokeOverprint)), stroke);
  add("stroke/position",
      enumeration<types::StrokePosition>("stroke/position", &QOR::getStrokePosition,
                                         byValue<types::StrokePosition>(&QOR::setStrokePosition)),
      stroke);
  // The dash pattern is chosen by name, and zero is "Dashed", not "Solid", which is stored as 5.
  add("stroke/style",
      enumeration<types::StrokeStyle>("stroke/style", &QOR::getStrokeStyle, byValue<types::StrokeStyle>(&QOR::setStrokeStyle)),
      stroke);
  add("stroke/width", floating(&QOR::getStrokeWidth, byValue<float>(&QOR::setStrokeWidth)), stroke);
}

// text/ … width/mode: text and caption, text animation, editing state,
// identity, visibility, width.
void addTextAndStateRows(const TableRows& add) {
  using namespace designblocks;
  // The text and caption rows share their accessors; only the availability test tells them apart,
  // so a block answers to one of the two keys at most.
  add("text/hasClippedLines", boolean(&hasClippedTextLines, nullptr), plainText());
  add("caption/hasClippedLines", boolean(&hasClippedTextLines, nullptr), has<Caption>());
  // The whole text is replaced, keeping the editing style of the text it replaces.
  const auto wholeText = [](QOR& qor, Block block, const std::string& text) { return qor.replaceText(block, text, -1, -1); };
  add("text/text", string(getBlockText, wholeText), plainText());
  add("caption/text", string(getBlockText, wholeText), has<Caption>());
  // A setter that always fails is not the same as no setter: the record counts as writable, and
  // the attempt returns this specific error, while reading still works.
  const auto fontFileUriSetter = [](QOR&, Block, const std::string&) -> QORResult<void> {
    return Error(ErrorId::BLOCK_PROPERTY_FONT_FILE_URI_DIRECT_UNSUPPORTED);
  };
  // The reflection getter needs the key, which the Getter signature does not carry, so each row
  // binds its own. The pointer is kept for the life of the record and so has to come from a
  // literal.
  const auto reflected = [](const char* key) {
    return [key](QOR& qor, Block block) { return getStringByReflection(qor, block, key); };
  };
  add("text/fontFileUri", string(reflected("text/fontFileUri"), fontFileUriSetter), plainText());
  add("caption/fontFileUri", string(reflected("caption/fontFileUri"), fontFileUriSetter), has<Caption>());
  // Both text animation keys depend on TextAnimationProps, so they belong to the block with that
  // component and not to the text being animated.
  add("textAnimationOverlap", floating(getTextAnimationOverlap, freeByValue<float>(setTextAnimationOverlap)),
      has<animation::TextAnimationProps>());
  add("textAnimationWritingStyle",
      enumeration<animation::TextAnimationWritingStyle>(
          "textAnimationWritingStyle", getTextAnimationWritingStyle,
          freeByValue<animation::TextAnimationWritingStyle>(setTextAnimationWritingStyle)),
      has<animation::TextAnimationProps>());
  add("transformLocked", boolean(&QOR::isTransformLocked, byValue<bool>(&QOR::setTransformLocked)), notRenderOrAudio());
  add("highlightEnabled", boolean(&QOR::isHighlightingEnabled, byValue<bool>(&QOR::setHighlightingEnabled)),
      notRenderOrAudio());
  add("selectionEnabled", boolean(&QOR::isSelectionEnabled, byValue<bool>(&QOR::setSelectionEnabled)),
      notRenderOrAudio());
  // Type and identity are read-only and exist on every valid block, audio and render blocks
  // included, hence the widest test in the table.
  add("type", string(&QOR::getType, nullptr), validBlock());
  add("uuid", string(&QOR::getUUID, nullptr), validBlock());
  add("visible", boolean(&QOR::isVisible, byValue<bool>(&QOR::setVisible)), notRenderOrAudio());
  // As with "height", the lambda supplies the fixed third argument that the setter signature has
  // no room for.
  add("width",
      floating(&QOR::getWidth, [](QOR& qor, Block block, const float& value) { return qor.setWidth(block, value, false); }),
      notRenderOrAudio());
  add("width/mode", enumeration<SizeMode>("width/mode", &QOR::getWidthMode, byValue<SizeMode>(&QOR::setWidthMode)),
      notRenderOrAudio());
}

// The rows in the order of the key catalogue, one stretch of families after
// the other.
QORProperties buildPropertyTable() {
  QORProperties table;
  // Set before the first row goes in, so the buckets grow under this limit of on average one entry
  // per bucket while the table fills.
  table.mProperties.max_load_factor(1.0f);
  // Refers to the local table only while the rows are added. No stored record or test keeps that
  // reference, so the table can be returned by value.
  const TableRows add{table};
  addLayerAndBackgroundRows(add);
  addContentFillCropAndShadowRows(add);
  addFillAndFrameRows(add);
  addPlaceholderPlaybackAndPositionRows(add);
  addStrokeRows(add);
  addTextAndStateRows(add);
  return table;
}

}  // namespace

// Filled during static initialisation, so initialisers in other source files must not count on its
// rows being there. Building it runs no accessor and reads no name table, and afterwards it is
// constant and shared by all engines; what differs between engines comes in through the QOR
// argument.
const QORProperties gProperties = buildPropertyTable();

}  // namespace qor
