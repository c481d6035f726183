// The value records the engine API exchanges with its hosts: results and
// errors, byte buffers, colours and gradients, the enumerations of block
// properties, sizes, margins and sources, the property types, and saved
// document texts (in a string or a kept block). A public
// header over the engine's own record headers: hosts name the records
// through it, never through engine/.
#pragma once

#include "engine/result/echoed_value.h"
#include "engine/result/result.h"
#include "engine/types/character_ink_box.h"
#include "engine/types/color.h"
#include "engine/types/data.h"
#include "engine/types/enums.h"
#include "engine/types/gradient.h"
#include "engine/types/property_type.h"
#include "engine/types/saved_text.h"
#include "engine/types/value_types.h"
