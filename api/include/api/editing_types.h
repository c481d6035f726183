// The requests and options of the editing methods of the engine API: camera
// requests and wheel events, animation easings, history updates, the options
// of splitting a block and of extracting audio from a video, and the audio
// track records. A public header over the engine's own records.
#pragma once

#include "engine/model/animation/animation_kinds.h"
#include "engine/model/designblocks/split_options.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/editor/history_update.h"
#include "engine/model/inputs/mouse_wheel_event.h"
#include "engine/model/media/audio_from_video_options.h"
#include "engine/model/media/audio_track_info.h"
