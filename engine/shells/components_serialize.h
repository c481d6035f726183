// Records of the scene serialisation named by the main module (built in
// engine/serialize).
#pragma once

#include "engine/serialize/serializer.h"
