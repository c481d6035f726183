// The playback record of an audio block with a sound: the file it was made
// for, the owner of the sound's handle (its last copy destroys the sound,
// and the codec decoder that feeds it), and the block's media time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qor::designblocks {

struct AudioPlayback {
  std::string uri;
  std::shared_ptr<const std::uint32_t> sound;
  std::uint32_t audioDecoder = 0;
  float time = 0.0f;
  float audioStartTime = 0.0f;
  // How often a looping block has started its medium again (the count of
  // designblocks::mediaLoopCount at `time`).
  double loops = 0.0;
  bool operator==(const AudioPlayback&) const = default;
};

}  // namespace qor::designblocks
