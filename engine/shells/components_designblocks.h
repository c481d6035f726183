// Block components and block props named by the main module's reflection
// records, gathered from their blocks' headers: the scene props in
// engine/designblocks/scene.h, the solid colour in solid_color_block.h, the
// camera and conical gradient props in more_block_props.h, the gradient,
// image, video and pixel-stream fill props in fill_props.h. Every props
// component derives from BaseDesignBlockProps, through which code that acts
// on all props components finds them.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/designblocks/scene.h"
#include "engine/designblocks/solid_color_block.h"
#include "engine/ecs/entity.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/more_block_props.h"
#include "engine/shells/components_assets.h"
#include "engine/shells/components_types.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"
