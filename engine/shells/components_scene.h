// The scene graph components now live with the scene area.
#pragma once

#include "engine/scene/scene_components.h"
