// The layout systems the engine's schedule names (built in engine/layout/).
#pragma once

#include "engine/layout/layout_systems.h"
#include "engine/model/layout/layout_components.h"
