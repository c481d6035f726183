// Scene services the main module creates. Owed by the rendering area (the
// gizmo renderer), the spot colour handling of the scene area and the scene
// archives area. Until those are built the services hold nothing.
#pragma once

#include "engine/core/service.h"

namespace qor::scene {

class GizmoRenderer : public core::Service<GizmoRenderer> {};

// The spot colours of the scene; starts empty.
class SpotColorRegistry : public core::Service<SpotColorRegistry> {};

}  // namespace qor::scene

namespace qor::scene::archival {

class ArchivalService : public core::Service<ArchivalService> {};

}  // namespace qor::scene::archival
