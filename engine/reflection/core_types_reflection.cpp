// Reflection data of the core value types. Identifiers are the hashes of the
// names given here (case-sensitive); every record member is registered as a
// plain member and as its by-reference twin.
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/reflection/core_module.h"
#include "engine/reflection/meta_registration.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::reflection::detail {
namespace {

// A primitive takes its name's identifier unconditionally and carries the
// map {"name": <name>} on the type itself.
template <typename T>
void registerPrimitive(const std::string& name) {
  AttributeMap map;
  map.emplace("name", name);
  // Makes no isTypeIdTaken test, unlike MetaRecord and MetaEnum, so another run assigns the same
  // identifier and map to the type again.
  ecs::meta<T>().type(ecs::hashName(name)).custom(std::move(map));
}

// The short name alone is hashed: std::string is found as "string", not as "std::string". The
// unsigned int used by the enumeration conversions gets no name here.
void registerPrimitives() {
  registerPrimitive<bool>("bool");
  registerPrimitive<int>("int");
  registerPrimitive<float>("float");
  registerPrimitive<std::string>("string");
}

// Each member call adds two data entries, so a record with two members ends with four. If a
// record's name is already taken, its type keeps the identifier it has, but the members are still
// registered.
void registerSmallRecords() {
  using namespace qor::types;
  // Yields the entries "x", "x#byRef", "y" and "y#byRef", in this order.
  MetaRecord<Point2>("qor/types/point2").member<&Point2::x>("x").member<&Point2::y>("y");

  using Vec2 = glm::vec<2, float>;
  // A type distinct from Point2 despite the same member names; entries belong to their type, so
  // the equal names "x" and "y" do not clash.
  MetaRecord<Vec2>("qor/math/vec2").member<&Vec2::x>("x").member<&Vec2::y>("y");
  using Vec3 = glm::vec<3, float>;
  MetaRecord<Vec3>("qor/math/vec3").member<&Vec3::x>("x").member<&Vec3::y>("y").member<&Vec3::z>("z");
  using GlmVec4 = glm::vec<4, float>;
  // The float glm vector, separate from math::Vec4<float> below. The two have the same member
  // names but different type names, "qor/math/vec4" and "qor/math/Vec4f", so a lookup must use the
  // exact spelling.
  MetaRecord<GlmVec4>("qor/math/vec4")
      .member<&GlmVec4::x>("x")
      .member<&GlmVec4::y>("y")
      .member<&GlmVec4::z>("z")
      .member<&GlmVec4::w>("w");
  using Bool2 = glm::vec<2, bool, glm::packed_highp>;
  // The qualifier is part of a glm vector's type: a bool vector with another qualifier would be a
  // different type, which this record does not cover.
  MetaRecord<Bool2>("qor/math/bool2").member<&Bool2::x>("x").member<&Bool2::y>("y");
  using IVec2 = glm::vec<2, int>;
  MetaRecord<IVec2>("qor/math/ivec2").member<&IVec2::x>("x").member<&IVec2::y>("y");

  using Vec4f = math::Vec4<float>;
  // Registered apart from the glm vector, because reflection data hangs on the C++ type and not on
  // the layout.
  MetaRecord<Vec4f>("qor/math/Vec4f")
      .member<&Vec4f::x>("x")
      .member<&Vec4f::y>("y")
      .member<&Vec4f::z>("z")
      .member<&Vec4f::w>("w");

  MetaRecord<RGBColor>("qor/types/RGBColor")
      .member<&RGBColor::r>("r")
      .member<&RGBColor::g>("g")
      .member<&RGBColor::b>("b");
  MetaRecord<RGBAColor>("qor/types/RGBAColor")
      .member<&RGBAColor::r>("r")
      .member<&RGBAColor::g>("g")
      .member<&RGBAColor::b>("b")
      .member<&RGBAColor::a>("a");
  MetaRecord<CMYKColor>("qor/types/CMYKColor")
      .member<&CMYKColor::c>("c")
      .member<&CMYKColor::m>("m")
      .member<&CMYKColor::y>("y")
      .member<&CMYKColor::k>("k");
  // Both approximations are entries of their own beside the name, so each can be read or written
  // without replacing the whole record.
  MetaRecord<SpotColor>("qor/types/SpotColor")
      .member<&SpotColor::name>("name")
      .member<&SpotColor::rgbApproximation>("rgbApproximation")
      .member<&SpotColor::cmykApproximation>("cmykApproximation");
}

void registerColorTypes() {
  using namespace qor::types;
  // The string given to value, not the enumerator's spelling, is hashed into the identifier of the
  // constant. Case counts: "sRGB" is found, "SRGB" is not.
  MetaEnum<ColorSpace>("qor/types/ColorSpace")
      .value<ColorSpace::sRGB>("sRGB")
      .value<ColorSpace::CMYK>("CMYK")
      .value<ColorSpace::SpotColor>("SpotColor");
  // externalReference stays out of reflection on purpose.
  MetaRecord<Color>("qor/types/Color")
      .member<&Color::colorSpace>("colorSpace")
      .member<&Color::components>("components")
      .member<&Color::spotColorName>("spotColorName")
      .member<&Color::tint>("tint");
}

void registerEnumerationsAndSmallRecords() {
  using namespace qor::types;
  // For this and the following enumerations, the conversions to and from unsigned int use the
  // enumerator's number, while the constants are found by string. Renumbering an enumerator
  // therefore changes the numbers seen through reflection but not the names.
  MetaEnum<ContentFillMode>("qor/types/ContentFillMode")
      .value<ContentFillMode::Crop>("Crop")
      .value<ContentFillMode::Cover>("Cover")
      .value<ContentFillMode::Contain>("Contain");
  MetaEnum<HorizontalContentFillAlignment>("qor/types/HorizontalContentFillAlignment")
      .value<HorizontalContentFillAlignment::Left>("Left")
      .value<HorizontalContentFillAlignment::Center>("Center")
      .value<HorizontalContentFillAlignment::Right>("Right");
  // "Center" also names a value of the horizontal enumeration; each constant is added to its own
  // enumeration's type, so both can exist.
  MetaEnum<VerticalContentFillAlignment>("qor/types/VerticalContentFillAlignment")
      .value<VerticalContentFillAlignment::Top>("Top")
      .value<VerticalContentFillAlignment::Center>("Center")
      .value<VerticalContentFillAlignment::Bottom>("Bottom");
  // The editor role lives in qor::core but is reflected under a types name.
  MetaEnum<core::EditorRole>("qor/types/EditorRole")
      .value<core::EditorRole::Creator>("Creator")
      .value<core::EditorRole::Adopter>("Adopter")
      .value<core::EditorRole::Viewer>("Viewer")
      .value<core::EditorRole::Presenter>("Presenter");
  MetaEnum<DesignUnit>("qor/types/DesignUnit")
      .value<DesignUnit::Pixel>("Pixel")
      .value<DesignUnit::Millimeter>("Millimeter")
      .value<DesignUnit::Inch>("Inch");
  MetaRecord<OuterMargin2D>("qor/types/OuterMargin2D")
      .member<&OuterMargin2D::left>("left")
      .member<&OuterMargin2D::top>("top")
      .member<&OuterMargin2D::right>("right")
      .member<&OuterMargin2D::bottom>("bottom");
  MetaRecord<Size2>("qor/types/Size2").member<&Size2::width>("width").member<&Size2::height>("height");
  MetaEnum<StackAxis>("qor/types/StackAxis")
      .value<StackAxis::Horizontal>("Horizontal")
      .value<StackAxis::Vertical>("Vertical")
      .value<StackAxis::Depth>("Depth");
  // Separate from HorizontalContentFillAlignment, although Left, Center and Right occur in both;
  // only this one has Auto.
  MetaEnum<HorizontalTextAlignment>("qor/types/HorizontalTextAlignment")
      .value<HorizontalTextAlignment::Left>("Left")
      .value<HorizontalTextAlignment::Right>("Right")
      .value<HorizontalTextAlignment::Center>("Center")
      .value<HorizontalTextAlignment::Auto>("Auto");
  MetaEnum<VerticalTextAlignment>("qor/types/VerticalTextAlignment")
      .value<VerticalTextAlignment::Top>("Top")
      .value<VerticalTextAlignment::Bottom>("Bottom")
      .value<VerticalTextAlignment::Center>("Center");
  // The order of these calls does not set the numbers; each constant holds the value its
  // enumerator has in the enum declaration.
  MetaEnum<ExifOrientation>("qor/types/ExifOrientation")
      .value<ExifOrientation::Up>("Up")
      .value<ExifOrientation::Down>("Down")
      .value<ExifOrientation::Left>("Left")
      .value<ExifOrientation::Right>("Right")
      .value<ExifOrientation::UpMirrored>("UpMirrored")
      .value<ExifOrientation::DownMirrored>("DownMirrored")
      .value<ExifOrientation::LeftMirrored>("LeftMirrored")
      .value<ExifOrientation::RightMirrored>("RightMirrored");
}

}  // namespace

// On a repeated run the names of records and enumerations are already taken, so adoptName answers
// false and MetaEnum skips its constructor and conversion. Member and value entries are still
// added again, under the same identifiers.
void registerCoreValueTypes() {
  registerPrimitives();
  registerSmallRecords();
  registerColorTypes();
  registerEnumerationsAndSmallRecords();
}

}  // namespace qor::reflection::detail
