// Typed access to the engine settings by key path ("page/title/separator").
// A key path may carry one leading "qor://" or "dravik://", which is dropped.
// Reads and writes go through reflection on the one settings record of the
// engine-global registry (created with defaults on first use); every write
// that reaches the record announces a settings change, also a refused one,
// so that subscribers always hear of an attempted write.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/meta_type.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_document.h"
#include "engine/types/color.h"

namespace qor {

namespace {

using reflection::MetaAny;

constexpr std::string_view kRoleKey = "role";
// The scopes flag had another name before it moved into the debug group.
constexpr std::string_view kOldScopesKey = "checkScopesInAPIs";
constexpr std::string_view kScopesKey = "debug/enforceScopesInAPIs";

std::string_view withoutScheme(std::string_view keyPath) {
  for (std::string_view scheme : {std::string_view("qor://"), std::string_view("dravik://")}) {
    if (keyPath.starts_with(scheme)) return keyPath.substr(scheme.size());
  }
  return keyPath;
}

ecs::Registry& settingsRegistry(QOR& qor) { return servicesOf(qor).get<entities::MainEntitiesService>().registry; }

void warn(QOR& qor, const std::string& message) {
  if (auto* logger = servicesOf(qor).getService<logger::ILoggerService>()) {
    logger->log(logger::LogLevel::Warning, std::string_view(message));
  }
}

std::string oldScopesKeyWarning() {
  return fmt::format("\"{}\" is deprecated. Use the \"{}\" flag instead.", kOldScopesKey, kScopesKey);
}

// The successor of each superseded handle switch.
std::string_view supersededGizmoKey(std::string_view keyPath) {
  if (keyPath == "controlGizmo/showMoveHandles" || keyPath == "controlGizmo/dynamicMoveHandleVisibility") {
    return "controlGizmo/moveHandleVisibility";
  }
  if (keyPath == "controlGizmo/showScaleHandles") return "controlGizmo/scaleHandlesVisibility";
  if (keyPath == "controlGizmo/showResizeHandles") return "controlGizmo/resizeHandlesVisibility";
  if (keyPath == "controlGizmo/showRotateHandles") return "controlGizmo/rotateHandlesVisibility";
  return {};
}

QORResult<MetaAny> readValue(QOR& qor, std::string_view keyPath) {
  const settings::QORSettings& record = settings::getSettings(settingsRegistry(qor));
  auto value = settings::readSetting(record, keyPath);
  if (!value.hasValue()) return value.error();
  return std::move(value).value();
}

// The setting as a T. A setting of another type (or a whole group) answers
// the unsupported-type error naming the key path: callers pick the accessor
// that getSettingType names.
template <typename T>
QORResult<T> readAs(QOR& qor, const std::string& keyPath) {
  QOR_TRY(MetaAny value, readValue(qor, withoutScheme(keyPath)));
  if (const T* typed = value.tryCast<T>()) return *typed;
  return makeError(ErrorId::EDITOR_SETTING_TYPE_UNSUPPORTED, {{"keypath", keyPath}});
}

// Writes into the record and then announces the change, whatever the write
// answered.
QORResult<void> writeValue(QOR& qor, std::string_view keyPath, const MetaAny& value) {
  ecs::Registry& registry = settingsRegistry(qor);
  auto written = settings::writeSetting(settings::getSettings(registry), keyPath, value);
  settings::notifySettingsChanged(registry);
  if (!written.hasValue()) return written.error();
  return {};
}

template <typename T>
QORResult<void> writeAs(QOR& qor, const std::string& keyPath, T value) {
  return writeValue(qor, withoutScheme(keyPath), MetaAny(std::move(value)));
}

}  // namespace

QORResult<void> QORSettingsApi::setSettingBool(const std::string& keypath, bool value) {
  if (keypath == kOldScopesKey) {
    warn(facade(), oldScopesKeyWarning());
    return writeAs(facade(), std::string(kScopesKey), value);
  }
  if (const std::string_view successor = supersededGizmoKey(keypath); !successor.empty()) {
    warn(facade(), "\"" + keypath + "\" is deprecated. Use \"" + std::string(successor) + "\" instead.");
  }
  return writeAs(facade(), keypath, value);
}

QORResult<bool> QORSettingsApi::getSettingBool(const std::string& keypath) {
  if (keypath == kOldScopesKey) {
    warn(facade(), oldScopesKeyWarning());
    return readAs<bool>(facade(), std::string(kScopesKey));
  }
  return readAs<bool>(facade(), keypath);
}

QORResult<void> QORSettingsApi::setSettingInt(const std::string& keypath, int value) {
  return writeAs(facade(), keypath, value);
}

QORResult<int> QORSettingsApi::getSettingInt(const std::string& keypath) { return readAs<int>(facade(), keypath); }

QORResult<void> QORSettingsApi::setSettingFloat(const std::string& keypath, float value) {
  if (!std::isfinite(value)) {
    return makeError(ErrorId::EDITOR_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}});
  }
  return writeAs(facade(), keypath, value);
}

QORResult<float> QORSettingsApi::getSettingFloat(const std::string& keypath) {
  return readAs<float>(facade(), keypath);
}

QORResult<void> QORSettingsApi::setSettingString(const std::string& keypath, const std::string& value) {
  const auto& settings = settings::getSettings(servicesOf(facade()).get<entities::MainEntitiesService>().registry);
  if (auto refused = settings::checkDocumentSettingText(settings, withoutScheme(keypath), value)) {
    return std::move(*refused);
  }
  return writeAs(facade(), keypath, value);
}

QORResult<std::string> QORSettingsApi::getSettingString(const std::string& keypath) {
  return readAs<std::string>(facade(), keypath);
}

QORResult<void> QORSettingsApi::setSettingColor(const std::string& keypath, const types::Color& value) {
  if (auto error = hasInvalidColorRange(facade(), value)) return std::move(*error);
  return writeAs(facade(), keypath, keptColor(value));
}

QORResult<types::Color> QORSettingsApi::getSettingColor(const std::string& keypath) {
  return readAs<types::Color>(facade(), keypath);
}

QORResult<void> QORSettingsApi::setSettingColorRGBA(const std::string& keypath, float r, float g, float b, float a) {
  if (auto error = hasInvalidColorRange(facade(), types::makeSRGBColor(r, g, b, a))) return std::move(*error);
  // Only the four components change: a CMYK or spot colour keeps its space,
  // name, tint and reference (and a spot colour has no components to keep).
  QOR_TRY(types::Color color, readAs<types::Color>(facade(), keypath));
  color.components = {r, g, b, a};
  return writeAs(facade(), keypath, keptColor(color));
}

QORResult<std::array<float, 4>> QORSettingsApi::getSettingColorRGBA(const std::string& keypath) {
  QOR_TRY(const types::Color color, readAs<types::Color>(facade(), keypath));
  return std::array<float, 4>{color.components.x, color.components.y, color.components.z, color.components.w};
}

QORResult<void> QORSettingsApi::setSettingEnum(const std::string& keypath, const std::string& value) {
  const std::string_view keyPath = withoutScheme(keypath);
  if (keyPath == kRoleKey) {
    warn(facade(), "Setting the role via setSettingEnum is deprecated. Use the setRole method instead.");
    return facade().setRole(value);
  }
  QOR_TRY(const MetaAny current, readValue(facade(), keyPath));
  const reflection::MetaType type(current.type());
  // A setting that is not an enumeration has no value of that name either.
  if (type.getKind() == reflection::MetaTypeKind::Enum) {
    for (const auto& member : type.getMembers()) {
      if (reflection::MetaType::getMemberName(member) != value) continue;
      return writeValue(facade(), keyPath, reflection::MetaType::getMemberValue(member, MetaAny()));
    }
  }
  return makeError(ErrorId::EDITOR_SETTING_ENUM_VALUE_NOT_FOUND, {{"value", value}});
}

QORResult<std::string> QORSettingsApi::getSettingEnum(const std::string& keypath) {
  const std::string_view keyPath = withoutScheme(keypath);
  if (keyPath == kRoleKey) {
    warn(facade(), "Getting the role via getSettingEnum is deprecated. Use the getRole method instead.");
    return facade().getRole();
  }
  QOR_TRY(const MetaAny current, readValue(facade(), keyPath));
  const reflection::MetaType type(current.type());
  if (type.getKind() != reflection::MetaTypeKind::Enum) {
    return makeError(ErrorId::EDITOR_SETTING_NOT_ENUM, {{"keypath", keypath}});
  }
  for (const auto& member : type.getMembers()) {
    if (reflection::MetaType::getMemberValue(member, MetaAny()) == current) {
      return reflection::MetaType::getMemberName(member);
    }
  }
  // Written past the enumeration by some other path: not a name to hand out.
  return makeError(ErrorId::EDITOR_SETTING_ENUM_VALUE_NOT_FOUND, {{"value", std::string("(unnamed)")}});
}

}  // namespace qor
