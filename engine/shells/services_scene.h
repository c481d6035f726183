// Scene services the main module creates: the archival service of the scene
// archives area.
#pragma once

#include "engine/archives/archival_service.h"
