// Scene services the main module creates. Owed by the scene archives area.
// Until it is built the service holds nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::scene::archival {

class ArchivalService : public core::Service<ArchivalService>, public shells::Shell {};

}  // namespace qor::scene::archival
