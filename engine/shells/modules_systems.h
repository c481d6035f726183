// Engine modules of areas that are not built yet. Each is added in its place
// of the engine's module order, and its initialize registers nothing until
// its area is built. None is left: the asset sources module
// (assets_module.h) and the design-blocks module (designblocks_module.h) are
// built and included here so the engine's module list finds them where it
// always has.
#pragma once

#include "engine/assets/assets_module.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/designblocks_module.h"
#include "engine/layout/layout_module.h"

