// The scene graph components now live with the scene area.
#pragma once

#include "engine/model/scene/scene_components.h"
