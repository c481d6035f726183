/*
 * Decodes the H.264 or H.265 track of a container into BGRA frames through a GStreamer pipeline of
 * appsrc, parser, decoder, converter and appsink. The facts about the track, above all its frames
 * sorted by presentation time, are worked out once and shared by the source and sink callbacks. A
 * file held in memory is fed from the source's data requests; a streamed one is fed by repeated
 * calls to pump as its bytes arrive. GStreamer calls back on its own threads, so the feeding
 * position is guarded by a mutex, and a restart stops the pipeline before moving it.
 */
#include "engine/media/video_decoder.h"

#include <fmt/format.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>

#include "engine/media/decoder_refusal.h"
#include "engine/media/streamed_samples.h"
#include "engine/utils/abort.h"

namespace qor::codec {

namespace {

// Samples after the requested one that a decoder may need before it gives
// out that frame (frames reordered for B-frames).
constexpr std::int32_t kReorderDepth = 4;
// Pushes of one pump beyond what the source's queue asks for.
constexpr std::int32_t kMaxPushesPerPump = 64;
// How far ahead of the requested frame a streamed video asks for bytes.
constexpr std::uint64_t kPlaybackLead = 2'000'000'000;

}  // namespace

// GStreamer keeps just a raw pointer to the callback object, so the object holds a strong
// reference to itself while attached. The destroy notification, detach, ends that cycle; without
// it the object would never be freed.
template <typename T>
gpointer GstreamerAttachable<T>::attachSelf() {
  std::shared_ptr<T> self = this->shared_from_this();
  std::shared_ptr<T> expected;
  // The exchange succeeds only from null, so a second attachment aborts instead of overwriting the
  // reference that the first one relies on.
  if (!std::atomic_compare_exchange_strong(&attachedSelf_, &expected, self)) {
    utils::abortWithMessage("{} is already attached to another GStreamer callback object", typeid(T).name());
  }
  return self.get();
}

template <typename T>
void GstreamerAttachable<T>::detach(gpointer userData) {
  if (userData == nullptr) utils::abortWithMessage("userdata is null");
  auto* self = static_cast<T*>(userData);
  // The reference moves to a local first, because it may be the last one: the object is then
  // destroyed when the function returns, after its member has been emptied, and not in the middle
  // of the exchange.
  std::shared_ptr<T> taken = std::atomic_exchange(&self->attachedSelf_, std::shared_ptr<T>());
  if (!taken) utils::abortWithMessage("{} is already detached from GStreamer objects", typeid(T).name());
}

// The member templates are defined in this source file, so they must be instantiated here for the
// types that use them; a further callback class needs its own line.
template class GstreamerAttachable<VideoSourceCallbacks>;
template class GstreamerAttachable<VideoSinkCallbacks>;

// Collects what both callback objects read later. Refusing an empty track here is what lets
// entryAt assume at least one entry.
Result<std::shared_ptr<VideoForGstreamer>> VideoForGstreamer::make(std::shared_ptr<const compute::IAVContainer> container,
                                                                   double frameRate) {
  const std::string& codecString = container->getVideoCodec();
  auto video = std::make_shared<VideoForGstreamer>();
  if (codecString.starts_with("avc1")) video->codec = 0;
  else if (codecString.starts_with("hev1") || codecString.starts_with("hvc1")) video->codec = 1;
  else return Error(ErrorId::CODEC_UNSUPPORTED_CODEC_STRING, {{"codec", codecString}});
  const std::int32_t count = container->getVideoFrameCount();
  // A track without samples has no frame to show.
  if (count <= 0 || container->getVideoTimescale() <= 0) return Error(ErrorId::CODEC_VIDEO_TRACK_NOT_FOUND);
  video->container = container;
  // Has to be set before the loop, since toNanoseconds divides by it.
  video->timescale = container->getVideoTimescale();
  video->presentationOrder.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    video->presentationOrder.push_back({video->toNanoseconds(container->getVideoSampleLocation(i).presentationTime),
                                        std::uint32_t(i)});
  }
  // A streamed file that has arrived whole is decoded from memory.
  video->bytes = container->getData();
  // Memory feeding needs the whole file. If the provider is incomplete, or its data cannot be had,
  // bytes stays empty and the video is marked as streamed, which leaves the feeding to pump.
  if (container->isStreamed()) {
    if (const auto& provider = container->getDataProvider(); provider->isComplete()) {
      if (auto whole = provider->getData(); whole.hasValue()) video->bytes = std::move(whole).value();
    }
    video->streamed = video->bytes.size == 0;
  }
  // Samples are numbered in decode order, which differs from display order when there are
  // B-frames. Sorting makes the binary search in entryAt valid, and each entry keeps its sample
  // number for the way back.
  std::sort(video->presentationOrder.begin(), video->presentationOrder.end(),
            [](const PresentationEntry& a, const PresentationEntry& b) { return a.pts < b.pts; });
  video->frameRate = frameRate;
  // At 25 frames a second this is 20,000,000 ns. A rate of zero or nearly so would blow up the
  // division, so half a frame at about 30 a second is used instead.
  video->halfFrameDuration = frameRate < 1e-6 ? 16666666 : std::uint64_t(std::llround(1e9 / (2.0 * frameRate)));
  return video;
}

// Truncates to whole nanoseconds: 3000 ticks at 90,000 a second give 33,333,333. The product is
// formed in 128 bits because 64 would overflow from about 9.2 billion ticks, some 28 hours at that
// scale. Negative ticks become 0, as the result is unsigned.
std::uint64_t VideoForGstreamer::toNanoseconds(std::int64_t ticks) const {
  if (ticks <= 0) return 0;
  return std::uint64_t((__int128)ticks * 1000000000 / timescale);
}

// Maps a time in seconds to the exact timestamp of the frame to show. Half a frame is added so
// that a time slightly short of a frame still selects it: at 30 frames a second from 0, the time
// 0.0333 becomes 49,966,667 ns and picks the frame at 33,333,333, not the one at 0.
std::uint64_t VideoForGstreamer::presentationTimeFor(double time) const {
  const double ns = std::isfinite(time) ? std::max(0.0, std::round(time * 1e9)) : 0.0;
  const double start = container->getVideoStartTime() * 1e9;
  const double target = std::max(0.0, ns + double(halfFrameDuration) + start);
  // Converting a double beyond the range of the integer type is undefined, so targets close to
  // 2^64 are replaced by the largest value, which selects the last frame.
  return entryAt(target >= 1.8e19 ? ~std::uint64_t(0) : std::uint64_t(target)).pts;
}

// Gives the last frame at or before the target, or the first frame when the target precedes them
// all. With frames at 0, 40 and 80, a target of 79 gives 40 and 80 gives 80.
const PresentationEntry& VideoForGstreamer::entryAt(std::uint64_t target) const {
  const auto after = std::upper_bound(presentationOrder.begin(), presentationOrder.end(), target,
                                      [](std::uint64_t t, const PresentationEntry& e) { return t < e.pts; });
  return after == presentationOrder.begin() ? presentationOrder.front() : *(after - 1);
}

// Describes the samples as the container stores them: whole access units of length-prefixed units,
// with the parameter sets in codec_data instead of in a start-code stream.
Result<UniqueGstCaps> VideoForGstreamer::getSourceCaps() const {
  const auto& config = container->getVideoCodecConfiguration();
  GstBuffer* codecData = gst_buffer_new_allocate(nullptr, config.size(), nullptr);
  if (codecData == nullptr) return Error(ErrorId::CODEC_GSTREAMER_CREATE_SOURCE_CAPS_FAILED);
  gst_buffer_fill(codecData, 0, config.data(), config.size());
  const char* format = "avc";
  if (codec == 1) {
    const std::string& codecString = container->getVideoCodec();
    // The two names differ in where parameter sets may be: hvc1 keeps them in the configuration,
    // while hev1 also allows them among the samples.
    format = codecString.starts_with("hvc1") ? "hvc1" : "hev1";
  }
  GstCaps* caps = gst_caps_new_simple(codec == 0 ? "video/x-h264" : "video/x-h265", "parsed", G_TYPE_BOOLEAN, TRUE,
                                      "alignment", G_TYPE_STRING, "au", "width", G_TYPE_INT,
                                      container->getCodedWidth(), "height", G_TYPE_INT, container->getCodedHeight(),
                                      "stream-format", G_TYPE_STRING, format, "codec_data", GST_TYPE_BUFFER, codecData,
                                      nullptr);
  // The caps hold their own reference to the buffer. Dropping ours before the null check covers
  // the failure path too.
  gst_buffer_unref(codecData);
  if (caps == nullptr) return Error(ErrorId::CODEC_GSTREAMER_CREATE_SOURCE_CAPS_FAILED);
  // The colour description of the track, so that the converter expands
  // limited-range pictures; without one, the convention for the size.
  GstVideoColorimetry colorimetry{};
  const char* fallback = container->getCodedHeight() >= 720 ? GST_VIDEO_COLORIMETRY_BT709 : GST_VIDEO_COLORIMETRY_BT601;
  gst_video_colorimetry_from_string(&colorimetry, fallback);
  if (container->getColorPrimaries() != 0) {
    colorimetry.primaries = gst_video_color_primaries_from_iso(container->getColorPrimaries());
    colorimetry.transfer = gst_video_transfer_function_from_iso(container->getTransferCharacteristics());
    colorimetry.matrix = gst_video_color_matrix_from_iso(container->getMatrixCoefficients());
  }
  // Set last, because the fallback strings bring a range of their own that would otherwise
  // override the container's flag.
  colorimetry.range = container->isFullRange() ? GST_VIDEO_COLOR_RANGE_0_255 : GST_VIDEO_COLOR_RANGE_16_235;
  if (gchar* text = gst_video_colorimetry_to_string(&colorimetry)) {
    gst_caps_set_simple(caps, "colorimetry", G_TYPE_STRING, text, nullptr);
    g_free(text);
  }
  return UniqueGstCaps(caps);
}

// The count is read through video_, as the parameter has been moved from by then. This relies on
// video_ being declared before sampleCount_ in the class.
VideoSourceCallbacks::VideoSourceCallbacks(std::shared_ptr<VideoForGstreamer> video)
    : video_(std::move(video)), sampleCount_(video_->container->getVideoFrameCount()) {}

// Passing detach as the destroy notification pairs it with attachSelf: it runs when the source
// lets go of the callbacks, be it on replacement or on destruction.
void VideoSourceCallbacks::attach(GstAppSrc* source) {
  source_ = source;
  GstAppSrcCallbacks callbacks{};
  callbacks.need_data = &VideoSourceCallbacks::needData;
  callbacks.enough_data = &VideoSourceCallbacks::enoughData;
  callbacks.seek_data = &VideoSourceCallbacks::seekData;
  gst_app_src_set_callbacks(source, &callbacks, attachSelf(), &GstreamerAttachable::detach);
}

// Moves the feeding position and forgets the old stream's state. With wanted_ cleared, pump pushes
// nothing until the restarted source asks for data. The restarted_ mark tells seekData to leave
// this position alone.
void VideoSourceCallbacks::restartAt(std::int32_t sample) {
  std::lock_guard lock(mutex_);
  nextSample_ = std::max(sample, 0);
  restarted_ = true;
  endSent_ = false;
  enoughData_ = false;
  wanted_ = false;
}

std::int32_t VideoSourceCallbacks::nextSample() {
  std::lock_guard lock(mutex_);
  return nextSample_;
}

void VideoSourceCallbacks::pushSample(const compute::AVSample& sample, const std::uint8_t* bytes) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, std::size_t(std::max(sample.size, 0)), nullptr);
  if (buffer == nullptr) return;
  if (bytes != nullptr) gst_buffer_fill(buffer, 0, bytes, std::size_t(sample.size));
  // Decode and presentation time differ for reordered frames, so both are given. A negative decode
  // time, as edit offsets can produce, becomes 0 here and not a huge unsigned clock value.
  GST_BUFFER_DTS(buffer) = video_->toNanoseconds(sample.decodeTime);
  GST_BUFFER_PTS(buffer) = video_->toNanoseconds(sample.presentationTime);
  GST_BUFFER_DURATION(buffer) = video_->toNanoseconds(sample.duration);
  // The push takes over the buffer's reference, so there is no unref here.
  gst_app_src_push_buffer(source_, buffer);
}

// Runs when the source's queue is running low. For a file in memory it pushes samples until
// enoughData reports a full queue, at least one per request while samples remain, and ends the
// stream after the last.
void VideoSourceCallbacks::needData(GstAppSrc*, guint, gpointer userData) {
  if (userData == nullptr) utils::abortWithMessage("userdata is null");
  auto& self = *static_cast<VideoSourceCallbacks*>(userData);
  self.enoughData_ = false;
  // A streamed source is fed by pump.
  if (self.video_->streamed) {
    std::lock_guard lock(self.mutex_);
    self.restarted_ = false;
    self.wanted_ = true;
    return;
  }
  std::lock_guard lock(self.mutex_);
  // A data request means that the source's opening seek is over, so a later seek must be treated
  // as a real one.
  self.restarted_ = false;
  const auto& container = *self.video_->container;
  const types::Data& file = self.video_->bytes;
  while (self.nextSample_ < self.sampleCount_) {
    const compute::AVSampleLocation at = container.getVideoSampleLocation(self.nextSample_);
    // The offset is checked first so that the subtraction cannot wrap. In a file of 1000 bytes, a
    // sample of 200 at offset 900 fails, since only 100 bytes are left.
    const bool inFile = at.offset <= file.size && std::uint64_t(std::max(at.size, 0)) <= file.size - at.offset;
    const auto* bytes = inFile ? reinterpret_cast<const std::uint8_t*>(file.bytes.get()) + at.offset : nullptr;
    self.pushSample({at.decodeTime, at.presentationTime, at.duration, at.size, at.isKeyframe, bytes}, bytes);
    ++self.nextSample_;
    if (self.enoughData_) return;
  }
  gst_app_src_end_of_stream(self.source_);
  self.enoughData_ = true;
}

// Feeds a streamed video as far as its bytes allow and returns without an error when it has to
// wait, so the caller repeats it until the frame comes out. Bytes that are lost or do not form
// valid units end in a fatal decoder error.
Result<void> VideoSourceCallbacks::pump(std::uint64_t requestedPts) {
  std::lock_guard lock(mutex_);
  if (endSent_) return {};
  const auto& container = *video_->container;
  // The frames up to the requested one, and the few after it that a
  // decoder reordering frames takes in first.
  const std::int32_t requested = std::int32_t(video_->entryAt(requestedPts).sampleIndex);
  // In decode order: for requested sample 10 this is 14, or 11 if the track has just 12 samples.
  const std::int32_t needed = std::min(sampleCount_ - 1, requested + kReorderDepth);
  // A full queue stops the loop only past the needed sample. Before that, pushing goes on, because
  // a reordering decoder could otherwise hold back the requested frame for want of input. The push
  // limit bounds the time spent in one call with the mutex held.
  for (std::int32_t pushed = 0;
       nextSample_ < sampleCount_ && pushed < kMaxPushesPerPump && (!enoughData_ || nextSample_ <= needed); ++pushed) {
    const compute::AVSampleLocation at = container.getVideoSampleLocation(nextSample_);
    // Once feeding has passed the needed sample, the maximum makes this the current sample, so the
    // end of the range given below never falls on an earlier one.
    const compute::AVSampleLocation last = container.getVideoSampleLocation(std::max(needed, nextSample_));
    const std::uint64_t size = std::uint64_t(std::max(at.size, 0));
    // Checked ahead of wanted_, so that lost bytes are reported even while the source has not yet
    // asked for data.
    switch (media::awaitSampleBytes(container, at.offset, size, last.offset + std::uint64_t(std::max(last.size, 0)))) {
      case media::SampleArrival::Coming:
        return {};
      case media::SampleArrival::Lost:
        return Error(ErrorId::CODEC_VIDEO_DECODER_FATAL,
                     {{"reason", fmt::format("the bytes of frame {} of the video did not arrive", nextSample_)}});
      case media::SampleArrival::Here:
        break;
    }
    // Pushes reach the source only once its streaming thread runs.
    if (!wanted_) return {};
    const compute::AVSample sample = container.getVideoSample(nextSample_);
    // Bytes that arrived under the right range but are not the sample's.
    if (!media::holdsLengthPrefixedUnits({sample.data, std::size_t(sample.data ? size : 0)},
                                         container.getNALLengthSize())) {
      return Error(ErrorId::CODEC_VIDEO_DECODER_FATAL,
                   {{"reason", fmt::format("the bytes of frame {} of the video are not its H.264 or H.265 units",
                                           nextSample_)}});
    }
    pushSample(sample, sample.data);
    ++nextSample_;
  }
  // The end is signalled once; endSent_ turns later calls into no-ops until a restart or a seek
  // clears it.
  if (nextSample_ >= sampleCount_) {
    gst_app_src_end_of_stream(source_);
    endSent_ = true;
    return {};
  }
  // What playback reaches over the next seconds, asked for ahead of it.
  const std::int32_t ahead = std::int32_t(video_->entryAt(requestedPts + kPlaybackLead).sampleIndex);
  // Reached when the queue is full or the push limit is hit, not while a needed sample is still on
  // its way. The range runs from the first sample not yet pushed to the one shown two seconds
  // after the requested time.
  if (ahead > nextSample_) {
    const compute::AVSampleLocation from = container.getVideoSampleLocation(nextSample_);
    const compute::AVSampleLocation to = container.getVideoSampleLocation(ahead);
    media::prefetchSampleBytes(container, from.offset, to.offset + std::uint64_t(std::max(to.size, 0)));
  }
  return {};
}

// Takes no lock on purpose: the source calls this from inside the push, on a thread that already
// holds mutex_, and locking again would deadlock.
void VideoSourceCallbacks::enoughData(GstAppSrc*, gpointer userData) {
  if (userData == nullptr) utils::abortWithMessage("userdata is null");
  static_cast<VideoSourceCallbacks*>(userData)->enoughData_ = true;
}

// The source works in time format, so the offset is in nanoseconds. The target gets the same half
// frame and start time as in presentationTimeFor, so both choose the same frame.
gboolean VideoSourceCallbacks::seekData(GstAppSrc*, guint64 offset, gpointer userData) {
  if (userData == nullptr) utils::abortWithMessage("userdata is null");
  if (offset == GST_CLOCK_TIME_NONE) utils::abortWithMessage("Invalid seek offset passed to video decoder appsrc");
  auto& self = *static_cast<VideoSourceCallbacks*>(userData);
  const double start = self.video_->container->getVideoStartTime() * 1e9;
  const double target = std::max(0.0, double(offset) + double(self.video_->halfFrameDuration) + start);
  const PresentationEntry& entry = self.video_->entryAt(std::uint64_t(target));
  std::lock_guard lock(self.mutex_);
  self.endSent_ = false;
  // The source's own seek to the start of a stream that restarts at a
  // keyframe keeps that keyframe.
  if (std::exchange(self.restarted_, false)) return TRUE;
  // A frame before the first keyframe starts the stream from its beginning.
  self.nextSample_ = std::max(self.video_->container->getKeyframeAtOrBefore(std::int32_t(entry.sampleIndex)), 0);
  return TRUE;
}

// Stopping comes first, so that no streaming thread is inside a callback during the release. The
// two callback resets drop just this object's references; the attached ones last until the
// elements go with the pipeline.
VideoPipeline::~VideoPipeline() {
  if (pipeline) gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  sinkCallbacks.reset();
  sourceCallbacks.reset();
  pipeline.reset();
  container.reset();
}

// The zero timeout makes this a check without waiting, and it takes at most one error per call.
// Messages of other kinds that are queued before it are discarded by the filtered pop.
Result<void> VideoPipeline::pollForErrors() {
  GstBus* bus = gst_element_get_bus(pipeline.get());
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 0, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (message == nullptr) return {};
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  const std::string reason = errorMessageReason(message, error);
  // Which profile the decoder refused goes to standard error only: the
  // error's reason keeps GStreamer's words, so that its source location stays
  // whole within the reason's length.
  if (const auto refusal = decoderRefusal()) std::fprintf(stderr, "%s %s\n", reason.c_str(), refusal->c_str());
  GST_CAT_ERROR(gstreamerDebugCategory(), "Error received from element %s: %s\n", GST_OBJECT_NAME(message->src),
                reason.c_str());
  GST_CAT_ERROR(gstreamerDebugCategory(), "Error debug info: %s\n", debug != nullptr ? debug : "none");
  if (error != nullptr) g_error_free(error);
  g_free(debug);
  // The message owns the element name logged above, so it is released after the last use; reason
  // is a copy and outlives it.
  gst_message_unref(message);
  return Error(ErrorId::CODEC_GSTREAMER_PIPELINE_ERROR, {{"reason", reason}});
}

std::optional<std::string> VideoPipeline::decoderRefusal() const {
  GstBin* bin = GST_BIN(pipeline.get());
  // The lookup returns a new reference, which the wrapper releases. The names must match those
  // given in makeElements.
  UniqueGstElement parser(gst_bin_get_by_name(bin, "video-dec-parser"));
  UniqueGstElement decoder(gst_bin_get_by_name(bin, "video-dec-decoder"));
  // The profile the container announces: avc1 followed by the profile,
  // constraint and level bytes in hexadecimal.
  std::string containerProfile;
  const std::string& codecString = container->getVideoCodec();
  // For "avc1.4D0034", which has exactly 11 characters, this reads 0x4D at position 5 and 0x00 at
  // position 7. A shorter string leaves the profile empty.
  if (video->codec == 0 && codecString.size() >= 11 && codecString[4] == '.') {
    const auto byteAt = [&](std::size_t at) {
      return std::uint8_t(std::strtoul(codecString.substr(at, 2).c_str(), nullptr, 16));
    };
    containerProfile = h264ProfileName(byteAt(5), byteAt(7));
  }
  return describeDecoderRefusal(parser.get(), decoder.get(), video->codec == 1, containerProfile);
}

// The order matters: the null state stops the streaming threads and discards queued data, then the
// source is placed on the keyframe and the old frame dropped, and only then does playback begin.
// Frames between that keyframe and pts are decoded too, since pts depends on them.
void VideoPipeline::restartAt(std::uint64_t pts) {
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  const PresentationEntry& entry = video->entryAt(pts);
  sourceCallbacks->restartAt(container->getKeyframeAtOrBefore(std::int32_t(entry.sampleIndex)));
  sinkCallbacks->dropCurrent();
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
}

namespace {

struct Elements {
  UniqueGstElement source, parser, decoder, converter, sink;
};

Result<Elements> makeElements(const VideoForGstreamer& video) {
  const CodecElementSet& set = getCodecElementSet().set;
  Elements e;
  // On the first failure the caller returns, and the elements made so far are released with e.
  auto make = [](UniqueGstElement& slot, const char* factory, const char* name) -> Result<void> {
    auto made = tryMakeGstElement(factory, name);
    if (!made.hasValue()) return made.error();
    slot = std::move(made.value());
    return {};
  };
  if (auto r = make(e.source, "appsrc", "video-dec-src"); !r.hasValue()) return r.error();
  if (auto r = make(e.parser, video.codec == 0 ? set.h264Parser : set.h265Parser, "video-dec-parser"); !r.hasValue()) {
    return r.error();
  }
  if (auto r = make(e.decoder, video.codec == 0 ? set.h264Decoder : set.h265Decoder, "video-dec-decoder");
      !r.hasValue()) {
    return r.error();
  }
  if (auto r = make(e.converter, "videoconvert", "video-dec-converter"); !r.hasValue()) return r.error();
  if (auto r = make(e.sink, "appsink", "video-dec-sink"); !r.hasValue()) return r.error();
  return e;
}

void configureSource(GstElement* source, GstCaps* caps, const compute::IAVContainer& container,
                     const VideoForGstreamer& video) {
  g_object_set(source, "caps", caps, "emit-signals", FALSE, nullptr);
  // The queue is bounded by four samples; the byte limit is lifted so that large keyframes do not
  // count against it.
  setUint64IfPresent(source, "max-buffers", 4);
  setUint64IfPresent(source, "max-bytes", G_MAXUINT64);
  const double duration = container.getVideoDuration() * 1e9;
  // Seekable together with time format is what makes the source call seekData with nanoseconds.
  g_object_set(source, "duration", guint64(duration > 0 ? duration : 0), "size", gint64(video.bytes.size),
               "stream-type", GST_APP_STREAM_TYPE_SEEKABLE, "format", GST_FORMAT_TIME, nullptr);
}

// The frames leave the pipeline in the drawing layer's own layout, so that
// they are drawn without conversion.
Result<void> configureSink(GstElement* sink) {
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
  if (caps == nullptr) return Error(ErrorId::CODEC_GSTREAMER_CREATE_SINK_CAPS_FAILED);
  g_object_set(sink, "caps", caps, "emit-signals", FALSE, nullptr);
  gst_caps_unref(caps);
  setUintIfPresent(sink, "max-buffers", 4);
  setUint64IfPresent(sink, "max-bytes", 0);
  // When its queue is full, the sink holds up the pipeline instead of discarding frames, so no
  // decoded frame is lost to a slow reader.
  setBoolIfPresent(sink, "drop", FALSE);
  // Frames come out as fast as they are decoded and do not wait for the pipeline's clock.
  gst_base_sink_set_sync(GST_BASE_SINK(sink), FALSE);
  return {};
}

}  // namespace

// Builds and links the pipeline but does not start it; restartAt sets it playing. On an early
// error return, what has been made so far is released by its owners.
Result<std::shared_ptr<VideoPipeline>> makeVideoPipeline(std::shared_ptr<const compute::IAVContainer> container,
                                                         double frameRate) {
  if (!container->hasVideo()) return Error(ErrorId::CODEC_VIDEO_TRACK_NOT_FOUND);
  auto video = VideoForGstreamer::make(container, frameRate);
  if (!video.hasValue()) return video.error();
  auto pipeline = std::make_shared<VideoPipeline>();
  pipeline->container = container;
  pipeline->video = video.value();
  // A new pipeline has a floating reference; sinking it gives the smart pointer one that it really
  // owns.
  pipeline->pipeline.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("video"))));
  if (!pipeline->pipeline) return Error(ErrorId::CODEC_GSTREAMER_PIPELINE_CREATE_FAILED);
  auto elements = makeElements(*pipeline->video);
  if (!elements.hasValue()) return elements.error();
  auto caps = pipeline->video->getSourceCaps();
  if (!caps.hasValue()) return caps.error();
  Elements& e = elements.value();
  configureSource(e.source.get(), caps.value().get(), *container, *pipeline->video);
  if (auto sink = configureSink(e.sink.get()); !sink.hasValue()) return sink.error();
  pipeline->sourceCallbacks = std::make_shared<VideoSourceCallbacks>(pipeline->video);
  pipeline->sourceCallbacks->attach(GST_APP_SRC(e.source.get()));
  pipeline->sinkCallbacks = std::make_shared<VideoSinkCallbacks>(pipeline->video);
  pipeline->sinkCallbacks->attach(GST_APP_SINK(e.sink.get()));
  // Plain pointers, good while the pipeline lives, because the bin keeps its elements after the
  // local owners are gone.
  pipeline->appSrc = e.source.get();
  pipeline->appSink = e.sink.get();
  GstBin* bin = GST_BIN(pipeline->pipeline.get());
  for (UniqueGstElement* element : {&e.source, &e.parser, &e.decoder, &e.converter, &e.sink}) {
    gst_bin_add(bin, element->get());
  }
  // Linking comes after the adding, since GStreamer links elements only within a common parent.
  const bool linked = gst_element_link_many(e.source.get(), e.parser.get(), e.decoder.get(), e.converter.get(),
                                            e.sink.get(), nullptr);
  if (!linked) return Error(ErrorId::CODEC_GSTREAMER_LINK_VIDEO_FAILED);
  return pipeline;
}

}  // namespace qor::codec
