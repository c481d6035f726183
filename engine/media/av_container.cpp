/*
 * Supplies what a container inherits for each operation it does not override. Nearly all defaults
 * end the process through one of six helpers, so a container overrides the whole group of getters
 * behind any capability it reports. getVideoFrameIndexAtTime is the exception: it works out an
 * answer from the frame count, start time and duration, which it asks for through virtual calls.
 * Its arithmetic sits in linearFrameIndex, which needs no container and answers 0 for input it
 * cannot place.
 */
#include "engine/media/av_container.h"

#include <cmath>
#include <limits>

#include "engine/gfx/scale/image.h"
#include "engine/utils/abort.h"

namespace qor::compute {

namespace {

// The helpers must stay [[noreturn]]: the value-returning getters below have no return statement,
// and running off the end of such a function is undefined behaviour.
[[noreturn]] void noVideo() { utils::abortWithMessage("Container does not support video"); }
[[noreturn]] void noKeyframes() { utils::abortWithMessage("Container does not support keyframes"); }
[[noreturn]] void noAudio() { utils::abortWithMessage("Container does not support audio"); }
[[noreturn]] void noEncodedAudio() { utils::abortWithMessage("Container does not support encoded audio"); }
[[noreturn]] void noRawAudio() { utils::abortWithMessage("Container does not support raw audio"); }
[[noreturn]] void noFrameAccess() { utils::abortWithMessage("Container does not directly support frame access"); }

}  // namespace

// The static is built on the first call, which C++ makes thread-safe, and lives until the process
// exits. A getter that returns a const reference can therefore hand it on without owning a vector
// itself.
const std::vector<std::uint8_t>& emptyBytes() {
  static const std::vector<std::uint8_t> empty;
  return empty;
}

const std::string& emptyString() {
  static const std::string empty;
  return empty;
}

std::int32_t linearFrameIndex(std::int32_t frameCount, double time, double startTime, double duration) {
  if (frameCount <= 0) return 0;
  // Adding 0.5 before the cut to an integer rounds to the nearest frame. With 10 frames over 2 s
  // and a start time of 0, time 0.45 gives 2.75 and so frame 2, while 0.5 gives 3.0 and so frame
  // 3.
  const double x = double(frameCount) * ((time + startTime) / duration) + 0.5;
  // A duration of 0 makes x infinite or NaN, and converting a double outside the int32 range is
  // undefined, so this test has to come before the cast. Negative positions take the same way out
  // to frame 0.
  if (!std::isfinite(x) || x < 0.0 || x >= double(std::numeric_limits<std::int32_t>::max())) return 0;
  // The rounding can reach one past the end: in the same example, time 1.95 gives 10.25, which is
  // held to the last frame, 9.
  return std::min(static_cast<std::int32_t>(x), frameCount - 1);
}

// Even this query ends the process by default, so hasVideo has to be asked before it.
bool IAVContainer::hasEncodedVideo() const { noVideo(); }
const std::string& IAVContainer::getVideoCodec() const { noVideo(); }
const std::vector<std::uint8_t>& IAVContainer::getVideoCodecConfiguration() const { noVideo(); }
const std::vector<std::uint8_t>& IAVContainer::getVideoPPS() const { noVideo(); }
const std::vector<std::uint8_t>& IAVContainer::getVideoSPS() const { noVideo(); }
std::int32_t IAVContainer::getNALLengthSize() const { noVideo(); }
std::int32_t IAVContainer::getDisplayWidth() const { noVideo(); }
std::int32_t IAVContainer::getDisplayHeight() const { noVideo(); }
std::int32_t IAVContainer::getCodedWidth() const { noVideo(); }
std::int32_t IAVContainer::getCodedHeight() const { noVideo(); }
gfx::Matrix IAVContainer::getVideoTransform() const { noVideo(); }
std::int32_t IAVContainer::getVideoTimescale() const { noVideo(); }
std::int32_t IAVContainer::getFirstCompositionOffset() const { noVideo(); }
std::int32_t IAVContainer::getMaxPresentationDelta() const { noVideo(); }
std::int32_t IAVContainer::getMaxCompositionOffset() const { noVideo(); }
std::int32_t IAVContainer::getVideoFrameCount() const { noVideo(); }
double IAVContainer::getVideoStartTime() const { noVideo(); }
double IAVContainer::getVideoDuration() const { noVideo(); }
// The frame rate plays no part here. A count of 0 returns before the start time and duration are
// asked for, so a container without frames is not made to supply them.
std::int32_t IAVContainer::getVideoFrameIndexAtTime(double time, float /*frameRate*/) const {
  const std::int32_t count = getVideoFrameCount();
  if (count == 0) return 0;
  return linearFrameIndex(count, time, getVideoStartTime(), getVideoDuration());
}
bool IAVContainer::isHDR() const { noVideo(); }
// Keyframes have a message of their own because a container can have video frames and still not
// override these two lookups.
std::int32_t IAVContainer::getKeyframeAtOrBefore(std::int32_t) const { noKeyframes(); }
std::int32_t IAVContainer::getNextKeyframe(std::int32_t) const { noKeyframes(); }
AVSample IAVContainer::getVideoSample(std::int32_t) const { noVideo(); }
AVSampleLocation IAVContainer::getVideoSampleLocation(std::int32_t) const { noVideo(); }
const std::string& IAVContainer::getAudioCodec() const { noAudio(); }
const std::vector<std::uint8_t>& IAVContainer::getAudioCodecConfiguration() const { noAudio(); }
const std::vector<std::uint8_t>& IAVContainer::getAudioExtraData() const { noAudio(); }
std::int32_t IAVContainer::getAudioChannelCount() const { noAudio(); }
std::int32_t IAVContainer::getAudioSampleRate() const { noAudio(); }
std::int32_t IAVContainer::getAudioBitsPerSample() const { noAudio(); }
std::int32_t IAVContainer::getAudioPacketCount() const { noAudio(); }
std::int64_t IAVContainer::getAudioFrameCount() const { noAudio(); }
double IAVContainer::getAudioStartTime() const { noAudio(); }
double IAVContainer::getAudioDuration() const { noAudio(); }
// The packet calls for the default track report missing encoded audio, whereas the per-track ones
// below report missing audio altogether.
AVSample IAVContainer::getAudioPacket(std::int32_t) const { noEncodedAudio(); }
AVSampleLocation IAVContainer::getAudioPacketLocation(std::int32_t) const { noEncodedAudio(); }
std::int32_t IAVContainer::getAudioTrackCount() const { noAudio(); }
AudioTrackInfo IAVContainer::getAudioTrack(std::int32_t) const { noAudio(); }
AVSample IAVContainer::getAudioTrackPacket(std::int32_t, std::int32_t) const { noAudio(); }
AVSampleLocation IAVContainer::getAudioTrackPacketLocation(std::int32_t, std::int32_t) const { noAudio(); }
const std::vector<std::uint8_t>& IAVContainer::getAudioTrackCodecConfiguration(std::int32_t) const { noAudio(); }
types::Data IAVContainer::getRawAudioData() const { noRawAudio(); }
AudioSampleFormat IAVContainer::getRawAudioSampleFormat() const { noRawAudio(); }
std::shared_ptr<IImage> IAVContainer::getFrameImage(double) const { noFrameAccess(); }
std::shared_ptr<gfx::Image> IAVContainer::getFrameSkImage(double) const { noFrameAccess(); }
std::vector<std::uint8_t> IAVContainer::makeAVCConfigurationRecord(const std::vector<std::uint8_t>&,
                                                                    const std::vector<std::uint8_t>&) const {
  noVideo();
}

}  // namespace qor::compute
