// Editor services the main module creates. Owed by the hit testing,
// selection and input area: the platform handlers of text editing and input
// are attached there. Until then the services hold nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::editor {

class PlatformTextEditingService : public core::Service<PlatformTextEditingService>, public shells::Shell {};

class PlatformInputService : public core::Service<PlatformInputService>, public shells::Shell {};

}  // namespace qor::editor
