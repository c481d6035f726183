// The settings record an engine is created with and that the settings
// methods read and write by key, with the engine-wide scope states. A public
// header over the engine's settings record.
#pragma once

#include "engine/model/settings/global_scopes.h"
#include "engine/model/settings/qor_settings.h"
