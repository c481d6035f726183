// The name tables of the property table's enumerations against the
// reflection of the same enumerations: every enumerator reflection knows is
// in the table with its value, in registration order, and the table holds
// no other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/properties/qor_property_enums.h"
#include "api/tests/api_test_support.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_type.h"
#include "engine/types/enums.h"

namespace qor::testing {
namespace {

using Enumerators = std::vector<std::pair<std::string, std::uint32_t>>;

// Builds two lists of name and value pairs for an enumeration, one from the property table's names
// and one from reflection, and expects them to be equal. Both builders return the same list type,
// so a single vector comparison covers size, order, names and values. An enumeration joins the
// check by adding one caseOf line with its type and a label.
template <typename E>
Enumerators fromTable() {
  Enumerators list;
  for (const auto& entry : enumeratorNames<E>()) list.emplace_back(std::string(entry.name), entry.value);
  return list;
}

template <typename E>
Enumerators fromReflection() {
  Enumerators list;
  const reflection::MetaType type = reflection::MetaType::fromType<E>();
  for (const reflection::MetaTypeMember& enumerator : type.getMembers()) {
    // An enumerator belongs to the type and not to an object, so an empty instance is passed.
    reflection::MetaAny value = reflection::MetaType::getMemberValue(enumerator, reflection::MetaAny());
    // The conversion is tested before it is made. A value that cannot become a 32-bit number is
    // entered as 0xFFFFFFFF, so it appears as a differing pair under its own name instead of
    // ending the run.
    list.emplace_back(reflection::MetaType::getMemberName(enumerator),
                      value.allowCast<std::uint32_t>() ? value.cast<std::uint32_t>() : 0xFFFFFFFFu);
  }
  return list;
}

// Holds finished lists and no type parameter, which lets different enumerations sit in one array.
// The name serves only the failure message.
struct Case {
  const char* name;
  Enumerators table;
  Enumerators reflected;
};

template <typename E>
Case caseOf(const char* name) {
  return {name, fromTable<E>(), fromReflection<E>()};
}

TEST_F(FacadeTest, ThePropertyEnumerationTablesAreTheReflectedEnumerators) {
  const Case cases[] = {
      caseOf<animation::AnimationEasing>("AnimationEasing"),
      caseOf<types::BlendMode>("BlendMode"),
      caseOf<types::ContentFillMode>("ContentFillMode"),
      caseOf<types::HorizontalContentFillAlignment>("HorizontalContentFillAlignment"),
      caseOf<types::VerticalContentFillAlignment>("VerticalContentFillAlignment"),
      caseOf<types::DesignUnit>("DesignUnit"),
      caseOf<types::SceneMode>("SceneMode"),
      caseOf<types::StrokeCap>("StrokeCap"),
      caseOf<types::StrokeCornerGeometry>("StrokeCornerGeometry"),
      caseOf<types::StrokePosition>("StrokePosition"),
      caseOf<types::StrokeStyle>("StrokeStyle"),
      caseOf<animation::TextAnimationWritingStyle>("TextAnimationWritingStyle"),
  };
  for (const auto& c : cases) {
    // Two empty lists would compare equal, so an enumeration that reflection does not know has to
    // be caught here.
    EXPECT_FALSE(c.reflected.empty()) << c.name;
    EXPECT_EQ(c.table, c.reflected) << c.name;
  }
}

}  // namespace
}  // namespace qor::testing
