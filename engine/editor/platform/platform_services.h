// The platform's input and text-editing services: each holds the handler a
// platform attaches (none on this platform, so the pointer stays null). The
// main module registers both; no engine code looks them up.
#pragma once

#include <memory>

#include "engine/core/service.h"

namespace qor::editor {

// A platform's handler of pointer input or of text editing.
struct PlatformInput {};
struct PlatformTextEditing {};

class PlatformInputService : public core::Service<PlatformInputService> {
 public:
  std::unique_ptr<PlatformInput> platform;
};

class PlatformTextEditingService : public core::Service<PlatformTextEditingService> {
 public:
  std::unique_ptr<PlatformTextEditing> platform;
};

}  // namespace qor::editor
