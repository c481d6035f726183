// The commands "qor/settings/set" and "qor/settings/get": generic access to
// every setting by key path through the command machinery.
#pragma once

#include "engine/commands/command.h"
#include "engine/core/core_fwd.h"
#include "engine/reflection/meta_type.h"
#include "engine/result/result.h"

namespace qor::settings {

struct QORSettings;

// The declared type of the value argument of "qor/settings/set": it accepts
// a value of any type; the setting's own type follows from the key.
struct SetSettingArgument : commands::IDependentTypeArgument {
  // The reflected type of the current value of the setting that argument 0
  // (the key text) names. Fails with "UTILS.SETTING_NO_ARGS" for no
  // arguments, with the URI parser's error for a key text that is no URI and
  // with the key-path lookup's error for a key that names no setting.
  static Result<reflection::MetaType> determineType(const QORSettings& settings, const commands::Arguments& arguments);
};

// Body of "qor/settings/set" (arguments: key text, value). Writes the value
// into the settings record of the engine-global registry (created when
// missing), all or nothing as writeSetting does, calls the callback with an
// empty success or the error, and then raises the settings update signal,
// also when the write failed. A key text that is no URI stops before the
// record is touched: nothing is written or announced.
void setSettingCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                       commands::CallbackFn callback);

// Body of "qor/settings/get" (argument: key text). Calls the callback with a
// copy of the setting's value in its own type, or the error. Raises nothing.
void getSettingCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                       commands::CallbackFn callback);

// Adds both commands to the command registry of `services` (creating the
// registry when missing).
void registerSettingsCommands(core::ServiceRegistry& services);

}  // namespace qor::settings
