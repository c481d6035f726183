// The records of the text methods of the engine API: font styles and
// weights, text cases, list styles and alignments, decorations and font
// metrics. A public header over the engine's text records.
#pragma once

#include "engine/model/text/font_metrics.h"
#include "engine/model/text/font_style.h"
#include "engine/model/text/text_decoration.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/text/text_enums.h"
