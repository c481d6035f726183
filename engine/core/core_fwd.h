// Forward declarations of the core services, for headers that only name
// them.
#pragma once

namespace qor::core {
class ServiceRegistry;
class ModuleRegistry;
class EngineCleanupService;
}  // namespace qor::core
