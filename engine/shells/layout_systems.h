// The layout systems the engine's schedule names (built in engine/layout/).
#pragma once

#include "engine/layout/layout_components.h"
#include "engine/layout/layout_systems.h"
