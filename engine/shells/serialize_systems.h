// The scene serializer the engine registers (built in engine/editor).
#pragma once

#include "engine/editor/scene_serializer.h"
