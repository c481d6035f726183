/*
 * Puts reading and writing of single settings behind two named commands. Both take a key text as
 * argument 0, turn it into a key path and work on the settings record of the main registry.
 * Results and errors leave through the callback, not through a return value. The type a write
 * expects depends on the key, so it is worked out from the value the setting holds now.
 */
#include "engine/settings/settings_commands.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/command_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor::settings {

namespace {

using reflection::MetaAny;
using reflection::MetaType;

constexpr const char* kSetCommand = "qor/settings/set";
constexpr const char* kGetCommand = "qor/settings/get";

// The key path that argument 0 names. The command machinery guarantees the
// arguments; a body called directly with too few, or with a key that is not
// a string, gets the machinery's own errors instead of a crash.
Result<std::string> keyPathArgument(const char* command, const commands::Arguments& arguments,
                                    std::size_t expected) {
  // The count must be tested first, because the lines below index argument 0 without looking.
  if (arguments.size() < expected) {
    return makeError(ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT,
                     {{"received", static_cast<std::int64_t>(arguments.size())},
                      {"command", std::string(command)},
                      {"expected", static_cast<std::int64_t>(expected)}});
  }
  const std::string* text = arguments[0].tryCast<std::string>();
  if (!text) {
    // The type may have no reflected name, in which case the error shows a fixed text instead of
    // failing in turn.
    auto actual = MetaType(arguments[0].type()).getName();
    return makeError(ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH,
                     {{"index", std::int64_t{0}},
                      {"command", std::string(command)},
                      {"expectedType", MetaType::fromType<std::string>().getName().valueOr(std::string("string"))},
                      {"actualType", actual.hasValue() ? std::move(actual).value() : std::string("<not-reflected>")}});
  }
  return keyPathFromText(*text);
}

}  // namespace

// Only the key is needed to find the type, so one argument is enough here while the command itself
// asks for two. An unknown key path fails with the error of readSetting.
Result<MetaType> SetSettingArgument::determineType(const QORSettings& settings, const commands::Arguments& arguments) {
  if (arguments.empty()) return makeError(ErrorId::UTILS_SETTING_NO_ARGS);
  QOR_TRY(const std::string keyPath, keyPathArgument(kSetCommand, arguments, 1));
  QOR_TRY(const MetaAny value, readSetting(settings, keyPath));
  return MetaType(value.type());
}

void setSettingCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                       commands::CallbackFn callback) {
  // Asking for two arguments is what allows arguments[1] to be read further down.
  Result<std::string> keyPath = keyPathArgument(kSetCommand, arguments, 2);
  if (!keyPath.hasValue()) {
    // A key that cannot be parsed ends here with no announcement, unlike a refused write, which
    // still reaches the notification at the end.
    callback(std::move(keyPath).error());
    return;
  }
  auto& registry = services.get<entities::MainEntitiesService>().registry;
  Result<void> written = writeSetting(getSettings(registry), keyPath.value(), arguments[1]);
  if (written.hasValue()) {
    // A successful write has no value to hand back, so the answer is an empty one.
    callback(Result<MetaAny>(MetaAny()));
  } else {
    callback(std::move(written).error());
  }
  // Announced after the answer, also when the write was refused: listeners
  // re-read the record either way.
  notifySettingsChanged(registry);
}

void getSettingCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                       commands::CallbackFn callback) {
  Result<std::string> keyPath = keyPathArgument(kGetCommand, arguments, 1);
  if (!keyPath.hasValue()) {
    callback(std::move(keyPath).error());
    return;
  }
  auto& registry = services.get<entities::MainEntitiesService>().registry;
  // The result goes on as it is, so a key path that names no setting reaches the caller as an
  // error.
  callback(readSetting(getSettings(registry), keyPath.value()));
}

void registerSettingsCommands(core::ServiceRegistry& services) {
  auto& registry = commands::CommandRegistry::create(services);
  // SetSettingArgument stands in the signature for a type that varies with the key, which
  // determineType resolves.
  registry.add(kSetCommand, std::make_unique<commands::Command>(
                                std::vector<MetaType>{MetaType::fromType<std::string>(),
                                                      MetaType::fromType<SetSettingArgument>()},
                                MetaType::fromType<void>(), &setSettingCommand));
  registry.add(kGetCommand, std::make_unique<commands::Command>(std::vector<MetaType>{MetaType::fromType<std::string>()},
                                                                MetaType::fromType<void>(), &getSettingCommand));
}

}  // namespace qor::settings
