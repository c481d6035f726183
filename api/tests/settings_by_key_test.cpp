// Settings by key path: typed reads and writes, the scheme prefix, the
// superseded keys, enumerations and the role key, colours, the change
// announcement; and setting discovery over the reflected record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/types/color.h"

namespace qor::testing {
namespace {

using reflection::PropertyType;

// The fixture adds nothing of its own. The tests make their calls through qor() and check the
// outcome on a second path, either settings(), which shows the record itself, or main().registry,
// which holds it. That way a value that only echoes back through the facade does not count as
// stored.
class SettingsByKeyTest : public FacadeTest {};

TEST_F(SettingsByKeyTest, TypedValuesRoundTripUnderEveryPrefix) {
  ASSERT_TRUE(qor().setSettingBool("qor://debug/enforceScopesInAPIs", true).hasValue());
  EXPECT_TRUE(settings().debug.enforceScopesInAPIs);
  // The fallback is the opposite of the written value, so a failed read fails the check. The other
  // fallbacks here, such as -1 for 2048, follow the same rule.
  EXPECT_TRUE(qor().getSettingBool("dravik://debug/enforceScopesInAPIs").valueOr(false));
  EXPECT_TRUE(qor().getSettingBool("debug/enforceScopesInAPIs").valueOr(false));

  ASSERT_TRUE(qor().setSettingInt("maxImageSize", 2048).hasValue());
  EXPECT_EQ(qor().getSettingInt("maxImageSize").valueOr(-1), 2048);
  ASSERT_TRUE(qor().setSettingFloat("controlGizmo/blockScaleDownLimit", 0.1f).hasValue());
  // EXPECT_EQ compares floats exactly, so rounding or clamping on the way in or out would fail
  // here.
  EXPECT_EQ(qor().getSettingFloat("controlGizmo/blockScaleDownLimit").valueOr(-1.0f), 0.1f);
  ASSERT_TRUE(qor().setSettingString("page/title/separator", "|").hasValue());
  EXPECT_EQ(qor().getSettingString("qor://page/title/separator").valueOr("<error>"), "|");
  EXPECT_EQ(settings().page.title.separator, "|");
}

TEST_F(SettingsByKeyTest, OldScopesKeyIsRedirectedOnlyWithoutPrefix) {
  ASSERT_TRUE(qor().setSettingBool("checkScopesInAPIs", true).hasValue());
  EXPECT_TRUE(settings().debug.enforceScopesInAPIs);
  EXPECT_TRUE(qor().getSettingBool("checkScopesInAPIs").valueOr(false));
  // With a prefix the old key is just a name the record does not have.
  EXPECT_FALSE(qor().setSettingBool("qor://checkScopesInAPIs", false).hasValue());
  // The refused write carried false. The flag is still true from the first write, which shows that
  // the prefixed key was not redirected after all.
  EXPECT_TRUE(settings().debug.enforceScopesInAPIs);
  // The superseded handle switches are still written where they are.
  ASSERT_TRUE(qor().setSettingBool("controlGizmo/showRotateHandles", false).hasValue());
  EXPECT_FALSE(settings().controlGizmo.showRotateHandles);
}

TEST_F(SettingsByKeyTest, RefusedWritesLeaveTheRecordAsItWas) {
  // Held by value, so the writes below cannot alter it and the last check compares two separate
  // states.
  const settings::QORSettings before = settings();
  struct Case {
    const char* what;
    QORResult<void> result;
    const char* id;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The ten writes run here, while the list is built, and each row keeps its result. The loop
  // afterwards only inspects errors, so a new row must not rely on the checks of the row before it
  // having run.
  const std::vector<Case> cases = {
      {"NaN float", qor().setSettingFloat("positionSnappingThreshold", nan), "EDITOR.VALUE_NOT_FINITE"},
      {"infinite float", qor().setSettingFloat("positionSnappingThreshold", -inf), "EDITOR.VALUE_NOT_FINITE"},
      {"unknown key", qor().setSettingBool("noSuchSetting", true), "UTILS.REFLECTION_KEY_PATH_MEMBER_MISSING"},
      {"empty key", qor().setSettingInt("", 1), "UTILS.REFLECTION_KEY_PATH_MEMBER_MISSING"},
      {"colour out of range", qor().setSettingColor("clearColor", types::makeSRGBColor(0, 1.5f, 0, 1)),
       "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE"},
      {"RGBA out of range", qor().setSettingColorRGBA("clearColor", 1.5f, 0, 0, 1),
       "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE"},
      {"enum name in other case", qor().setSettingEnum("touch/pinchAction", "zoom"),
       "EDITOR.SETTING_ENUM_VALUE_NOT_FOUND"},
      {"enum on a colour setting", qor().setSettingEnum("clearColor", "components"),
       "EDITOR.SETTING_ENUM_VALUE_NOT_FOUND"},
      {"enum on a boolean setting", qor().setSettingEnum("grid/enabled", "true"),
       "EDITOR.SETTING_ENUM_VALUE_NOT_FOUND"},
      {"unknown role", qor().setSettingEnum("role", "viewer"), "EDITOR.ROLE_NOT_FOUND"},
  };
  for (const Case& c : cases) {
    // This must be an ASSERT: it leaves the test before error() is called on a result that holds a
    // value.
    ASSERT_FALSE(c.result.hasValue()) << c.what;
    EXPECT_EQ(c.result.error().id(), c.id) << c.what;
  }
  // One comparison of the whole record covers all ten writes, including side effects on settings
  // that no row names.
  EXPECT_EQ(settings(), before);
}

TEST_F(SettingsByKeyTest, ReadsOfAnotherTypeAreErrors) {
  // Getters do not convert: a boolean is not read as 0 or 1, an integer is not read as a flag, and
  // a group has no value of its own.
  for (const auto& result : {qor().getSettingInt("grid/enabled").hasValue(),
                             qor().getSettingBool("maxImageSize").hasValue(),
                             qor().getSettingString("clearColor").hasValue(),
                             qor().getSettingFloat("page").hasValue()}) {
    EXPECT_FALSE(result);
  }
  const auto notEnum = qor().getSettingEnum("grid/enabled");
  ASSERT_FALSE(notEnum.hasValue());
  EXPECT_EQ(errorText(notEnum.error()), "Setting grid/enabled is not an enum.");
  EXPECT_FALSE(qor().getSettingColor("nothing/here").hasValue());
}

TEST_F(SettingsByKeyTest, EveryEnumOptionIsAccepted) {
  // The paths cover a top-level enum, enums inside a group, and one two groups deep.
  for (const char* keyPath : {"touch/pinchAction", "controlGizmo/scaleHandlesVisibility", "doubleClickSelectionMode",
                              "camera/clamping/overshootMode"}) {
    const auto options = qor().getSettingEnumOptions(keyPath);
    ASSERT_TRUE(options.hasValue()) << keyPath;
    // With an empty list the inner loop would pass without checking anything.
    ASSERT_FALSE(options.value().empty()) << keyPath;
    for (const std::string& option : options.value()) {
      ASSERT_TRUE(qor().setSettingEnum(keyPath, option).hasValue()) << keyPath << " " << option;
      // The prefix is added for the read alone. The options lookup above needs the bare path,
      // because discovery does not strip a prefix.
      EXPECT_EQ(qor().getSettingEnum(std::string("qor://") + keyPath).valueOr("<error>"), option);
    }
  }
  // The loop leaves each setting at its last listed option, so this line depends on Never coming
  // last. Reordering that enumeration's options changes the expected value.
  EXPECT_EQ(settings().controlGizmo.scaleHandlesVisibility, settings::HandleVisibility::Never);
}

TEST_F(SettingsByKeyTest, RoleKeyReachesTheRole) {
  // The spelling matters: "viewer" is refused as an unknown role in the test of refused writes.
  ASSERT_TRUE(qor().setSettingEnum("role", "Viewer").hasValue());
  EXPECT_EQ(qor().getRole(), "Viewer");
  EXPECT_EQ(qor().getSettingEnum("qor://role").valueOr("<error>"), "Viewer");
  // No reflected setting stands behind it.
  EXPECT_EQ(qor().getSettingEnumOptions("role").error().id(), "EDITOR.SETTING_NOT_FOUND");
}

TEST_F(SettingsByKeyTest, RGBAWriteKeepsTheStoredColourSpace) {
  types::Color cmyk{types::ColorSpace::CMYK, {0.1f, 0.1f, 0.1f, 0.1f}, "", 0.7f, "ref"};
  ASSERT_TRUE(qor().setSettingColor("page/title/color", cmyk).hasValue());
  // The RGBA write replaces the four numbers only. Colour space, tint and external reference must
  // survive from the colour stored just before, which is why that one carries the unusual values
  // 0.7 and "ref".
  ASSERT_TRUE(qor().setSettingColorRGBA("page/title/color", 0.2f, 0.4f, 0.6f, 1.0f).hasValue());
  const types::Color stored = qor().getSettingColor("page/title/color").valueOr(types::Color{});
  EXPECT_EQ(stored.colorSpace, types::ColorSpace::CMYK);
  EXPECT_EQ(stored.tint, 0.7f);
  EXPECT_EQ(stored.externalReference, "ref");
  // The numbers come back exactly as written although the colour is still CMYK, so a lossy
  // conversion in between would show up here.
  EXPECT_EQ(qor().getSettingColorRGBA("page/title/color").valueOr(std::array<float, 4>{}),
            (std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST_F(SettingsByKeyTest, WritesThatReachTheRecordAnnounceAChange) {
  // Declared before the connection, so it is destroyed after it and the listener's reference stays
  // valid.
  int changes = 0;
  // Called for its effect: the record should exist before the listener is connected, so that the
  // count starts with the writes below.
  settings::getSettings(main().registry);
  ecs::ScopedConnection connection = main().registry.onUpdate<settings::QORSettings>().connectCallable(
      [&changes](ecs::Registry&, ecs::Entity) { ++changes; });
  ASSERT_TRUE(qor().setSettingBool("grid/enabled", true).hasValue());
  EXPECT_EQ(changes, 1);
  // Refused by reflection: still announced.
  EXPECT_FALSE(qor().setSettingBool("grid/nothing", true).hasValue());
  // An announcement means that the record was opened for writing, not that a value changed.
  // Listeners must cope with finding the same values as before.
  EXPECT_EQ(changes, 2);
  // Refused before the record is touched: not announced.
  EXPECT_FALSE(qor().setSettingFloat("grid/spacingX", std::nanf("")).hasValue());
  EXPECT_FALSE(qor().setSettingEnum("touch/pinchAction", "Nope").hasValue());
  // The check for finite numbers and the lookup of the option name both come before the record is
  // opened, so two more refusals leave the count at 2.
  EXPECT_EQ(changes, 2);
}

TEST_F(SettingsByKeyTest, MissingRecordIsRecreatedWithDefaults) {
  main().registry.clear<settings::QORSettings>();
  ASSERT_TRUE(main().registry.storage<settings::QORSettings>().empty());
  // A plain read is enough to bring the record back, and "-" is the default separator.
  EXPECT_EQ(qor().getSettingString("page/title/separator").valueOr("<error>"), "-");
  EXPECT_EQ(main().registry.storage<settings::QORSettings>().size(), 1u);
}

TEST_F(SettingsByKeyTest, DiscoveryListsEveryPublicSettingOnceWithItsType) {
  const std::vector<std::string> keyPaths = qor().findAllSettings();
  ASSERT_FALSE(keyPaths.empty());
  for (const std::string& keyPath : keyPaths) {
    const auto type = qor().getSettingType(keyPath);
    ASSERT_TRUE(type.hasValue()) << keyPath;
    // Struct here would mean that a group was listed itself instead of its members.
    EXPECT_NE(type.value(), PropertyType::Struct) << keyPath;
    EXPECT_EQ(std::count(keyPaths.begin(), keyPaths.end(), keyPath), 1) << keyPath;
    // A colour is one setting.
    EXPECT_EQ(keyPath.find("color/"), std::string::npos) << keyPath;
    // The search is case-sensitive, so both spellings are needed: "color/" would catch parts of
    // page/title/color, and "Color/" parts of clearColor.
    EXPECT_EQ(keyPath.find("Color/"), std::string::npos) << keyPath;
  }
  const auto has = [&keyPaths](const std::string& k) {
    return std::find(keyPaths.begin(), keyPaths.end(), k) != keyPaths.end();
  };
  EXPECT_TRUE(has("clearColor"));
  EXPECT_TRUE(has("page/title/separator"));
  EXPECT_TRUE(has("camera/clamping/overshootMode"));
  // Internal groups and members are hidden, yet still typed by key path.
  EXPECT_FALSE(has("debug/enforceScopesInAPIs"));
  EXPECT_FALSE(has("features/videosEnabled"));
  EXPECT_FALSE(has("colorMaskingSettings/secondPass"));
  // Hiding works per member too: maskColor is listed while secondPass in the same group is not.
  EXPECT_TRUE(has("colorMaskingSettings/maskColor"));
  // The enum calls accept "role", but discovery walks the reflected record, which has no such
  // member.
  EXPECT_FALSE(has("role"));
  EXPECT_EQ(qor().getSettingType("debug/enforceScopesInAPIs").valueOr(PropertyType::Struct), PropertyType::Bool);
  // Containers are no settings.
  EXPECT_FALSE(has("settingsExcludedFromSerialization"));
  // Registration order, a group's members in place of the group.
  const auto at = [&keyPaths](const std::string& k) { return std::find(keyPaths.begin(), keyPaths.end(), k); };
  // The iterators compare by position. A path that is absent gives end(), so an absent left-hand
  // path fails the check.
  EXPECT_LT(at("basePath"), at("clearColor"));
  EXPECT_LT(at("page/title/show"), at("page/title/separator"));
  // The nested title group is expanded in full before the next member of page follows.
  EXPECT_LT(at("page/title/canEdit"), at("page/marginFillColor"));
}

TEST_F(SettingsByKeyTest, DiscoveryErrors) {
  struct Case {
    const char* keyPath;
    PropertyType type;  // Struct stands for an error here
    const char* typeError;
    const char* optionsError;
  };
  // Discovery takes bare, complete paths, so a prefix or a trailing slash is not found. A group
  // has a type but no options. The container is found, yet the two lookups refuse it with
  // different errors.
  const std::vector<Case> cases = {
      {"grid/enabled", PropertyType::Bool, "", "EDITOR.SETTING_NOT_ENUM"},
      {"controlGizmo", PropertyType::Struct, "", "EDITOR.SETTING_NOT_ENUM"},
      {"qor://grid/enabled", PropertyType::Struct, "EDITOR.SETTING_NOT_FOUND", "EDITOR.SETTING_NOT_FOUND"},
      {"", PropertyType::Struct, "EDITOR.SETTING_NOT_FOUND", "EDITOR.SETTING_NOT_FOUND"},
      {"grid/", PropertyType::Struct, "EDITOR.SETTING_NOT_FOUND", "EDITOR.SETTING_NOT_FOUND"},
      {"settingsExcludedFromSerialization", PropertyType::Struct, "UTILS.REFLECTION_UNSUPPORTED_TYPE",
       "EDITOR.SETTING_TYPE_UNSUPPORTED"},
  };
  for (const Case& c : cases) {
    const auto type = qor().getSettingType(c.keyPath);
    // Rows without a type error expect the lookup to succeed, so for controlGizmo Struct is the
    // real type being checked. In the other rows the type field is not read.
    if (std::string(c.typeError).empty()) {
      // No row expects SourceSet, so a failed lookup cannot pass as a match.
      EXPECT_EQ(type.valueOr(PropertyType::SourceSet), c.type) << c.keyPath;
    } else {
      ASSERT_FALSE(type.hasValue()) << c.keyPath;
      EXPECT_EQ(type.error().id(), c.typeError) << c.keyPath;
    }
    const auto options = qor().getSettingEnumOptions(c.keyPath);
    ASSERT_FALSE(options.hasValue()) << c.keyPath;
    EXPECT_EQ(options.error().id(), c.optionsError) << c.keyPath;
  }
  EXPECT_EQ(errorText(qor().getSettingType("nope").error()), "Setting nope not found.");
  // The order of the options is compared as well as their spelling.
  EXPECT_EQ(qor().getSettingEnumOptions("controlGizmo/moveHandleVisibility").valueOr(std::vector<std::string>{}),
            (std::vector<std::string>{"auto", "always", "never"}));
}

}  // namespace
}  // namespace qor::testing
