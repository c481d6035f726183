// The engine's names that the facade's declarations mention, declared
// opaquely: the facade's headers name these records and enumerations without
// including the engine headers that define them.
#pragma once

#include <cstdint>
#include <variant>

namespace qor {
// Opaque declarations suffice for references, pointers and the parameter and return types of
// methods that are only declared, so a facade header compiles without the engine's definitions.
// Code that calls or defines such a method by value needs the full type and has to include its
// header.
class QOREngine;
struct AudioTrackInfo;
}
namespace qor::core {
class ServiceRegistry;
}
namespace qor::entities {
struct TSceneRegistry;
// Naming the alias below doesn't instantiate the template, so supportsEffects can take a const
// reference to it from this declaration alone.
template <typename Tag>
class EntitiesService;
using SceneEntitiesService = EntitiesService<TSceneRegistry>;
}  // namespace qor::entities
namespace qor::compute {
class IComputeContext;
}  // namespace qor::compute
namespace qor::audio {
class AudioContext;
}  // namespace qor::audio
namespace qor::settings {
struct QORSettings;
}
namespace qor::operations {
struct SplitOptions;
struct AudioFromVideoOptions;
}
namespace qor::editor {
// An enum declared with its underlying type is complete, so callbacks can take it by value. The
// type here must match the one in the definition, or a source that sees both fails to compile.
enum class HistoryUpdate : std::uint8_t;
}
namespace qor::text {
enum class TextCase : std::uint8_t;
enum class FontWeight : std::uint16_t;
enum class FontStyle : std::uint8_t;
enum class ListStyle : std::uint8_t;
enum class TextDecorationLine : std::uint8_t;
struct TextDecorationConfig;
struct FontMetrics;
}  // namespace qor::text
namespace qor::types {
enum class HorizontalTextAlignment : std::uint8_t;
enum class SceneLayout : std::uint32_t;
struct Color;
enum class BlendMode : std::uint8_t;
enum class BooleanOperation : std::uint32_t;
enum class CutoutOperation : std::uint32_t;
enum class CutoutType : std::uint32_t;
enum class GlobalScopeState : std::uint8_t;
enum class StrokeStyle : std::uint32_t;
enum class StrokePosition : std::uint32_t;
enum class StrokeCornerGeometry : std::uint32_t;
enum class StrokeCap : std::uint32_t;
enum class ContentFillMode : std::uint8_t;
enum class HorizontalContentFillAlignment : std::uint8_t;
enum class VerticalContentFillAlignment : std::uint8_t;
}
namespace qor::types {
struct GradientColorStop;
struct OuterMargin2D;
struct Source;
struct CharacterInkBox;
struct RGBColor;
struct CMYKColor;
}  // namespace qor::types
namespace qor::reflection {
enum class PropertyType : std::uint8_t;
}
namespace qor::editor {
enum class ZoomAutoFitAxis : std::uint8_t;
}
namespace qor::animation {
enum class AnimationEasing : std::uint8_t;
}
namespace qor::inputs {
struct MouseWheelEvent;
}
namespace qor::assets {
struct FindAssetResult;
struct FindAssetsQuery;
struct FindAssetsResult;
struct FetchAssetQuery;
struct AssetDefinition;
struct AssetResultCredits;
struct AssetResultLicense;
// These seven are the alternatives of AssetProperty, which can be named now but needs them all
// complete before a variant is created. Their order there fixes index(): 0 is
// AssetBooleanProperty, 6 AssetStringProperty.
struct AssetBooleanProperty;
struct AssetColorProperty;
struct AssetDoubleProperty;
struct AssetEnumProperty;
struct AssetFloatProperty;
struct AssetIntProperty;
struct AssetStringProperty;
using AssetProperty = std::variant<AssetBooleanProperty, AssetColorProperty, AssetDoubleProperty, AssetEnumProperty,
                                   AssetFloatProperty, AssetIntProperty, AssetStringProperty>;
struct Typeface;
}  // namespace qor::assets
namespace qor::ecs {
// As wide as Block, but a scoped enum: converting between the two takes an explicit cast.
enum class Entity : std::uint32_t;
}
