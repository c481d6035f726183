// Scene services the main module creates. Owed by the rendering area (the
// gizmo renderer) and the scene archives area. Until those are built the
// services hold nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::scene {

class GizmoRenderer : public core::Service<GizmoRenderer>, public shells::Shell {};

}  // namespace qor::scene

namespace qor::scene::archival {

class ArchivalService : public core::Service<ArchivalService>, public shells::Shell {};

}  // namespace qor::scene::archival
