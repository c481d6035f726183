// The sink side of a video decoder: pulling decoded frames until the
// requested one is current, accepting a frame that is ahead of the request,
// and handing the current frame out as an image.
#include <gst/video/video.h>

#include <cstring>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/image.h"
#include "engine/media/video_decoder.h"
#include "engine/utils/abort.h"

namespace qor::codec {

namespace {

constexpr std::size_t kRecentSamples = 10;

// A missing sample or buffer gives GST_CLOCK_TIME_NONE, the largest 64-bit value, which compares
// as later than every real time. Callers that order timestamps have to test for it first.
std::uint64_t ptsOf(GstSample* sample) {
  GstBuffer* buffer = sample != nullptr ? gst_sample_get_buffer(sample) : nullptr;
  return buffer != nullptr ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
}

// A copy of a decoded frame in the drawing layer's layout (the pipeline
// delivers BGRA, so rows are copied as they are).
std::shared_ptr<gfx::Image> imageOf(GstSample* sample) {
  GstCaps* caps = gst_sample_get_caps(sample);
  if (caps == nullptr) utils::abortWithMessage("Decoded video frame missing GstCaps");
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, caps)) return nullptr;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return nullptr;
  const int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
  const std::size_t stride = std::size_t(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
  auto bitmap = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(width, height));
  std::shared_ptr<gfx::Image> image;
  // The mapped size is checked against the stride and height from the caps before rows are read; a
  // buffer that is too short gives a null image. Both cases go on to the unmap below.
  if (bitmap && map.size >= stride * std::size_t(height)) {
    for (int y = 0; y < height; ++y) {
      // Source and target rows may differ in length through padding, so each side steps by its own
      // row size.
      std::memcpy(bitmap->data() + std::size_t(y) * bitmap->rowBytes(), map.data + std::size_t(y) * stride,
                  bitmap->rowBytes());
    }
    image = gfx::Image::makeFromBitmap(std::move(*bitmap));
  }
  gst_buffer_unmap(buffer, &map);
  return image;
}

}  // namespace

VideoSinkCallbacks::VideoSinkCallbacks(std::shared_ptr<VideoForGstreamer> video) : video_(std::move(video)) {
  // One place more than the limit, because remember appends before it drops the oldest: the vector
  // briefly holds 11 entries.
  recentSamples_.reserve(kRecentSamples + 1);
}

void VideoSinkCallbacks::attach(GstAppSink* sink) {
  sink_ = sink;
  GstAppSinkCallbacks callbacks{};
  callbacks.eos = &VideoSinkCallbacks::eos;
  callbacks.new_preroll = &VideoSinkCallbacks::newPreroll;
  callbacks.new_sample = &VideoSinkCallbacks::newSample;
  callbacks.new_event = [](GstAppSink*, gpointer) -> gboolean { return FALSE; };
#if GST_CHECK_VERSION(1, 24, 0)
  callbacks.propose_allocation = [](GstAppSink*, GstQuery*, gpointer) -> gboolean { return TRUE; };
#endif
  // The pointer from attachSelf becomes the user data of each callback; detach is its destroy
  // notification, run when the sink lets go of the callbacks.
  gst_app_sink_set_callbacks(sink, &callbacks, attachSelf(), &GstreamerAttachable::detach);
}

// Needs the mutex held. The entry takes a reference of its own, and pts may differ from the
// sample's timestamp: a frame stamped 100 that answered a request for 90 is listed under both, so
// either request finds it again.
void VideoSinkCallbacks::remember(GstSample* sample, std::uint64_t pts) {
  recentSamples_.push_back({UniqueGstSample(gst_sample_ref(sample)), pts});
  if (recentSamples_.size() > kRecentSamples) recentSamples_.erase(recentSamples_.begin());
}

// Needs the mutex held. The timeout of 0 means it does not wait for a frame; with none queued it
// returns false and leaves the current sample as it was.
bool VideoSinkCallbacks::pullSample() {
  GstSample* pulled = gst_app_sink_try_pull_sample(sink_, 0);
  if (pulled == nullptr) return false;
  sample_.reset(pulled);
  remember(pulled, ptsOf(pulled));
  return true;
}

std::uint64_t VideoSinkCallbacks::currentPts() const { return sample_ ? ptsOf(sample_.get()) : GST_CLOCK_TIME_NONE; }

// The test for a sample is needed because currentPts without one is GST_CLOCK_TIME_NONE, which
// would match a request of that value.
bool VideoSinkCallbacks::currentMatches() const { return sample_ && currentPts() == requestedPts_; }

// Returns pts if that frame was already requested or is among the recent samples, otherwise the
// request it replaces. The recent samples are searched before the direction is judged, so a short
// step back to a remembered frame does not set backwards.
std::uint64_t VideoSinkCallbacks::requestFrame(std::uint64_t pts, bool& backwards) {
  std::lock_guard lock(mutex_);
  backwards = false;
  const std::uint64_t previous = requestedPts_;
  if (pts == previous) return pts;
  for (const RecentSample& recent : recentSamples_) {
    if (recent.pts == pts) {
      sample_.reset(gst_sample_ref(recent.sample.get()));
      requestedPts_ = pts;
      return pts;
    }
  }
  if (pts < previous) {
    seekingBackwards_ = true;
    backwards = true;
  }
  requestedPts_ = pts;
  return previous;
}

// The request and the recent samples stay, so a remembered frame can still answer a later request.
void VideoSinkCallbacks::dropCurrent() {
  std::lock_guard lock(mutex_);
  sample_.reset();
  ended_ = false;
}

void VideoSinkCallbacks::advanceSamplesUntilRequest() {
  // Raised before the lock is taken and lowered on each way out. While it is not zero, newSample
  // neither pulls nor starts a pass of its own, even when the loop below lets go of the lock.
  ++advancing_;
  std::unique_lock lock(mutex_);
  const std::uint64_t tolerance = 4 * video_->halfFrameDuration;
  if (sample_) {
    const std::uint64_t s = currentPts();
    const std::uint64_t r = requestedPts_;
    // After a step backwards, frames far ahead may be left over from the old position, so only
    // those within the tolerance count. With a halfFrameDuration of 20 the tolerance is 80: for a
    // request of 100, a frame at 150 is accepted and one at 200 is dropped. Going forwards, any
    // later frame is accepted.
    if (s != GST_CLOCK_TIME_NONE && s > r && (!seekingBackwards_ || s - r <= tolerance)) {
      // The current frame is ahead of the request: it answers it.
      remember(sample_.get(), r);
      // The request moves to the accepted frame so that currentMatches holds; remember has just
      // listed the frame under the old request.
      requestedPts_ = s;
      seekingBackwards_ = false;
      --advancing_;
      return;
    }
    if (s == r) {
      --advancing_;
      return;
    }
    sample_.reset();
  }
  for (;;) {
    // The gap lets another thread take the mutex between two pulls, for instance to change the
    // request, which is why the request is read anew in each round.
    lock.unlock();
    lock.lock();
    const std::uint64_t r = requestedPts_;
    if (!pullSample()) break;
    const std::uint64_t m = currentPts();
    if (m == r) {
      seekingBackwards_ = false;
      break;
    }
    // Frames before the request are decoded on the way to it and skipped. The test for
    // GST_CLOCK_TIME_NONE keeps an unstamped frame from passing as one far ahead.
    if (m < r || m == GST_CLOCK_TIME_NONE) continue;
    if (seekingBackwards_ && m - r > tolerance) continue;
    GST_CAT_WARNING(gstreamerDebugCategory(), "Decoder ahead of requested frame, accepting the next frame");
    remember(sample_.get(), r);
    requestedPts_ = m;
    seekingBackwards_ = false;
    break;
  }
  --advancing_;
}

bool VideoSinkCallbacks::isFrameReady() {
  {
    std::lock_guard lock(mutex_);
    if (currentMatches()) return true;
  }
  // Called outside the lock, since it takes the mutex itself.
  advanceSamplesUntilRequest();
  std::lock_guard lock(mutex_);
  return currentMatches();
}

bool VideoSinkCallbacks::endedWithoutRequest() {
  if (!ended_) return false;
  std::lock_guard lock(mutex_);
  // The eos callback may come while frames are still queued; the sink reports its end only once
  // they have been pulled, so the last frames are not lost to an early answer.
  return !currentMatches() && gst_app_sink_is_eos(sink_);
}

std::shared_ptr<gfx::Image> VideoSinkCallbacks::currentImage() {
  UniqueGstSample sample;
  {
    std::lock_guard lock(mutex_);
    if (!sample_) return nullptr;
    // imageSample_ holds a reference, so its address cannot be reused by a newer sample and
    // comparing pointers is enough. A failed conversion leaves image_ null and is tried again.
    if (sample_.get() == imageSample_.get() && image_) return image_;
    sample.reset(gst_sample_ref(sample_.get()));
  }
  // The copy runs without the lock so that it does not hold up the streaming thread; the reference
  // taken above keeps the sample alive if the current one changes meanwhile.
  auto image = imageOf(sample.get());
  std::lock_guard lock(mutex_);
  imageSample_.reset(gst_sample_ref(sample.get()));
  image_ = image;
  return image;
}

void VideoSinkCallbacks::eos(GstAppSink*, gpointer userData) {
  if (userData == nullptr) utils::abortWithMessage("userdata is null");
  GST_CAT_DEBUG(gstreamerDebugCategory(), "End of stream");
  static_cast<VideoSinkCallbacks*>(userData)->ended_ = true;
}

GstFlowReturn VideoSinkCallbacks::newPreroll(GstAppSink*, gpointer) {
  GST_CAT_TRACE(gstreamerDebugCategory(), "New preroll sample");
  return GST_FLOW_OK;
}

GstFlowReturn VideoSinkCallbacks::newSample(GstAppSink*, gpointer userData) {
  if (userData == nullptr) utils::abortWithMessage("userdata is null");
  auto& self = *static_cast<VideoSinkCallbacks*>(userData);
  std::int32_t advancing = 0;
  {
    std::lock_guard lock(self.mutex_);
    // With no current sample and no pass under way, the new frame becomes the current one, and the
    // pass below then judges it against the request.
    if (!self.sample_ && self.advancing_ == 0) self.pullSample();
    advancing = self.advancing_;
  }
  if (advancing == 0) self.advanceSamplesUntilRequest();
  return GST_FLOW_OK;
}

}  // namespace qor::codec
