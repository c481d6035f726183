// How audio blocks are made from the audio tracks of a video
// (operations::createAudioFromVideo).
#pragma once

namespace qor::operations {

struct AudioFromVideoOptions {
  // The audio blocks take the video fill's trim offset and length.
  bool copyTrim = true;
  // The block that was passed is muted once its audio blocks exist.
  bool muteSourceBlock = false;
};

}  // namespace qor::operations
