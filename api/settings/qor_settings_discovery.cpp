// Which settings exist, of which type, and which names an enumeration setting
// takes. Works on the reflection of the settings record type alone, so it
// never creates the settings record. Key paths are used exactly as given.
#include <string>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/meta_type.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/types/color.h"

namespace qor {

namespace {

using reflection::MetaType;
using reflection::MetaTypeKind;

// Depth first in registration order. Members marked internal are hidden with
// everything below them; a colour is one setting, not four; containers and
// other member kinds are not settings.
void collectKeyPaths(const MetaType& type, const std::string& prefix, std::vector<std::string>& out) {
  const MetaType colorType = MetaType::fromType<types::Color>();
  const MetaType stringType = MetaType::fromType<std::string>();
  for (const auto& member : type.getMembers()) {
    if (member.hasAttribute("internal")) continue;
    const std::string name = MetaType::getMemberName(member);
    const std::string keyPath = prefix.empty() ? name : prefix + "/" + name;
    const MetaType memberType = member.getType();
    switch (memberType.getKind()) {
      case MetaTypeKind::Arithmetic:
      case MetaTypeKind::Enum:
        out.push_back(keyPath);
        break;
      case MetaTypeKind::Record:
        if (memberType == stringType || memberType == colorType) {
          out.push_back(keyPath);
        } else {
          collectKeyPaths(memberType, keyPath, out);
        }
        break;
      default:
        break;
    }
  }
}

QORResult<MetaType> settingType(const std::string& keypath) {
  auto type = reflection::ReflectionUtils::getMemberType(MetaType::fromType<settings::QORSettings>(), keypath);
  if (!type.hasValue()) return makeError(ErrorId::EDITOR_SETTING_NOT_FOUND, {{"keypath", keypath}});
  return std::move(type).value();
}

}  // namespace

std::vector<std::string> QORSettingsApi::findAllSettings() {
  const MetaType record = MetaType::fromType<settings::QORSettings>();
  std::vector<std::string> keyPaths;
  collectKeyPaths(record, {}, keyPaths);
  // Only what getSettingType answers: members of types without a property
  // type (unsigned or 64-bit numbers, say) are no public settings.
  std::erase_if(keyPaths, [&record](const std::string& keyPath) {
    auto type = reflection::ReflectionUtils::getMemberType(record, keyPath);
    return !type.hasValue() || !reflection::ReflectionUtils::metaTypeToPropertyType(type.value()).hasValue();
  });
  return keyPaths;
}

QORResult<reflection::PropertyType> QORSettingsApi::getSettingType(const std::string& keypath) {
  QOR_TRY(const MetaType type, settingType(keypath));
  auto kind = reflection::ReflectionUtils::metaTypeToPropertyType(type);
  if (!kind.hasValue()) return kind.error();
  return kind.value();
}

QORResult<std::vector<std::string>> QORSettingsApi::getSettingEnumOptions(const std::string& keypath) {
  QOR_TRY(const MetaType type, settingType(keypath));
  auto kind = reflection::ReflectionUtils::metaTypeToPropertyType(type);
  if (!kind.hasValue()) return makeError(ErrorId::EDITOR_SETTING_TYPE_UNSUPPORTED, {{"keypath", keypath}});
  if (kind.value() != reflection::PropertyType::Enum) {
    return makeError(ErrorId::EDITOR_SETTING_NOT_ENUM, {{"keypath", keypath}});
  }
  std::vector<std::string> names;
  for (const auto& member : type.getMembers()) names.push_back(MetaType::getMemberName(member));
  return names;
}

}  // namespace qor
