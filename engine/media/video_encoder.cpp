/*
 * Encodes raw four-byte pixels to H.264 through a GStreamer pipeline of app source, converter,
 * encoder and app sink. Creation checks the settings, picks the encoder element and starts the
 * pipeline; each frame is then stamped from a counter and pushed. Encoded access units arrive on a
 * streaming thread, which appends them to a list under a mutex until the caller takes them. After
 * the last frame the caller ends the stream with finish, polls for the end and takes the remaining
 * units.
 */
#include "engine/media/video_encoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <cmath>
#include <mutex>

#include "engine/media/gstreamer_runtime.h"

namespace qor::codec {

// Its address is registered as the sink's callback data, so it must stay in place and outlive the
// running pipeline; the owning object keeps it on the heap for that.
struct H264EncoderPipeline::Impl {
  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
  Result<void> build(const char* encoder, CodecSetKind kind);
  void configureEncoder(GstElement* encoder, CodecSetKind kind);
  Result<void> push(GstBuffer* buffer);

  VideoEncoderSettings settings;
  std::uint32_t bitrate = 0;
  std::uint64_t frameByteSize = 0;
  // Index of the next frame, from which push derives its time.
  std::int64_t frameCounter = 0;
  gint rateNumerator = 30;
  gint rateDenominator = 1;
  std::string encoderName;
  bool zeroLatency = false;
  GstElement* pipeline = nullptr;
  // Source and sink are borrowed from the pipeline, which holds the elements; only the pipeline
  // itself is released.
  GstElement* source = nullptr;
  GstElement* sink = nullptr;
  std::mutex mutex;
  // Access units in the order the encoder emitted them, guarded by the mutex because the streaming
  // thread adds while the caller takes.
  std::vector<std::vector<std::uint8_t>> units;
};

namespace {

// Sets an enumeration or flags property by its number or nick when the
// element has it.
void setArgIfPresent(GstElement* element, const char* name, const char* value) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) == nullptr) return;
  gst_util_set_object_arg(G_OBJECT(element), name, value);
}

// OpenH264 hands out every frame's access unit while it encodes the frame,
// so at the end of the stream it holds nothing back. Its element drains it
// anyway, by asking it to encode no picture, which OpenH264 refuses with an
// error line on standard error ("EncodeFrame(), cmInitParaError"). The end
// of the stream therefore passes the encoder by: it goes on from the
// encoder's source pad and the encoder never sees it.
GstPadProbeReturn passEndOfStreamBy(GstPad*, GstPadProbeInfo* info, gpointer encoder) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (event == nullptr || GST_EVENT_TYPE(event) != GST_EVENT_EOS) return GST_PAD_PROBE_OK;
  GstPad* source = gst_element_get_static_pad(GST_ELEMENT(encoder), "src");
  if (source == nullptr) return GST_PAD_PROBE_OK;
  // Pushing consumes a reference and dropping the event releases the probe's own, hence the extra
  // one. Without a source pad the event takes its normal way through the encoder, so the end still
  // arrives.
  gst_pad_push_event(source, gst_event_ref(event));
  gst_object_unref(source);
  return GST_PAD_PROBE_DROP;
}

void skipDrainAtEnd(GstElement* encoder) {
  GstPad* sink = gst_element_get_static_pad(encoder, "sink");
  if (sink == nullptr) return;
  // The encoder is passed without a reference: the probe sits on the encoder's own pad. Events are
  // serialised with the frames on that pad, so the end is seen after the last frame has gone in.
  gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &passEndOfStreamBy, encoder, nullptr);
  gst_object_unref(sink);
}

// Looks at the first four characters only: "avc1.42E01E" passes, "hvc1" and "hev1" are known but
// unsupported, and anything else, a shorter string included, is unknown.
Result<void> checkCodecString(const std::string& codec) {
  if (codec.size() >= 4 && codec.compare(0, 4, "avc1") == 0) return {};
  if (codec.size() >= 4 && (codec.compare(0, 4, "hvc1") == 0 || codec.compare(0, 4, "hev1") == 0)) {
    return Error(ErrorId::CODEC_UNSUPPORTED_CODEC_STRING, {{"codec", codec}});
  }
  return Error(ErrorId::CODEC_UNKNOWN_CODEC_STRING, {{"codec", codec}});
}

}  // namespace

// Picks bits per second from the shorter side, so portrait and landscape get the same rate.
// 1920x1080 has side 1080 and lands in the 900 row: 8388608 at 30 fps, 12582912 at 60.
std::uint32_t defaultVideoBitrate(std::uint32_t width, std::uint32_t height, float fps) {
  struct Row {
    std::uint32_t side;
    std::uint32_t normal;
    std::uint32_t fast;
  };
  // Must stay sorted by falling side, since the first row that fits wins.
  static constexpr Row kRows[] = {{7000, 125829120, 188743680}, {2000, 41943040, 62914560},
                                  {1300, 16777216, 25165824},   {900, 8388608, 12582912},
                                  {600, 5242880, 7864320},      {400, 2621440, 4194304}};
  const std::uint32_t side = std::min(width, height);
  const bool fast = fps > 32.0f;
  for (const Row& row : kRows) {
    if (side >= row.side) return fast ? row.fast : row.normal;
  }
  return fast ? 1572864 : 1048576;
}

H264EncoderPipeline::H264EncoderPipeline() : impl_(std::make_unique<Impl>()) {}

H264EncoderPipeline::~H264EncoderPipeline() {
  if (impl_->pipeline == nullptr) return;
  // Stops the streaming threads before the implementation is freed, as the sink callback writes
  // into it. A pipeline whose build failed halfway is released here too.
  gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
  gst_object_unref(impl_->pipeline);
}

Result<std::unique_ptr<H264EncoderPipeline>> H264EncoderPipeline::create(const VideoEncoderSettings& settings) {
  QOR_TRY_VOID(initializeGstreamer());
  if (settings.width == 0 || settings.height == 0) {
    return Error(ErrorId::CODEC_VIDEO_ENCODER_INVALID_RESOLUTION,
                 {{"width", std::int64_t(settings.width)}, {"height", std::int64_t(settings.height)}});
  }
  // The negated comparison also rejects NaN; the second test rejects infinity.
  if (!(settings.fps > 0.0f) || !std::isfinite(settings.fps)) {
    return Error(ErrorId::CODEC_VIDEO_ENCODER_CREATE_FAILED, {{"reason", std::string("the frame rate is not positive")}});
  }
  QOR_TRY_VOID(checkCodecString(settings.codec));
  const CodecElementSet& set = getCodecElementSet().set;
  if (set.h264Encoder == nullptr) {
    return Error(ErrorId::CODEC_VIDEO_ENCODER_CREATE_FAILED, {{"reason", std::string("no H.264 encoder")}});
  }
  auto encoder = std::unique_ptr<H264EncoderPipeline>(new H264EncoderPipeline());
  Impl& impl = *encoder->impl_;
  impl.settings = settings;
  // Zero or a negative bitrate asks for the default.
  impl.bitrate = settings.bitrate > 0 ? std::uint32_t(settings.bitrate)
                                      : defaultVideoBitrate(settings.width, settings.height, settings.fps);
  impl.frameByteSize = std::uint64_t(settings.width) * settings.height * 4;
  gst_util_double_to_fraction(double(settings.fps), &impl.rateNumerator, &impl.rateDenominator);
  // Push divides by the numerator, so a rate that reduces to zero must end here.
  if (impl.rateNumerator <= 0 || impl.rateDenominator <= 0) {
    return Error(ErrorId::CODEC_VIDEO_ENCODER_CREATE_FAILED, {{"reason", std::string("the frame rate has no fraction")}});
  }
  impl.encoderName = set.h264Encoder;
  QOR_TRY_VOID(impl.build(set.h264Encoder, set.kind));
  return encoder;
}

void H264EncoderPipeline::Impl::configureEncoder(GstElement* encoder, CodecSetKind kind) {
  if (encoderName == "openh264enc") skipDrainAtEnd(encoder);
  if (encoderName == "x264enc") {
    // x264 holds frames back for its look-ahead and B-frames; the export
    // waits for each frame's access unit, so the encoder must emit every
    // frame as soon as it has it.
    setArgIfPresent(encoder, "tune", "zerolatency");
    // x264enc counts in kilobits per second: 8388608 becomes 8388, and anything under 1000 becomes
    // 1 instead of 0.
    setUintIfPresent(encoder, "bitrate", std::max(1u, bitrate / 1000));
    zeroLatency = true;
    return;
  }
  if (kind == CodecSetKind::fluendo) {
    setUintIfPresent(encoder, "bitrate", bitrate / 1000);
    setArgIfPresent(encoder, "rate-control", "1");
    return;
  }
  // The remaining encoders get the rate in bits per second, undivided.
  setUintIfPresent(encoder, "bitrate", bitrate);
  setArgIfPresent(encoder, "complexity", "1");
  setBoolIfPresent(encoder, "enable-frame-skip", FALSE);
  setArgIfPresent(encoder, "rate-control", "1");
}

// Leaves the pipeline to the destructor on every error return, so the steps need no cleanup of
// their own.
Result<void> H264EncoderPipeline::Impl::build(const char* encoder, CodecSetKind kind) {
  pipeline = gst_pipeline_new("video-encoder");
  if (pipeline == nullptr) return Error(ErrorId::CODEC_GSTREAMER_PIPELINE_CREATE_FAILED);
  // Turns the floating reference into an owned one, which the destructor gives back.
  gst_object_ref_sink(pipeline);
  const char* factories[] = {"appsrc", "videoconvert", encoder, "appsink"};
  const char* names[] = {"video-encoder-src", "video-encoder-converter", "video-encoder", "video-encoder-sink"};
  GstElement* elements[4] = {};
  for (int i = 0; i < 4; ++i) {
    QOR_TRY(UniqueGstElement made, tryMakeGstElement(factories[i], names[i]));
    elements[i] = made.get();
    gst_bin_add(GST_BIN(pipeline), elements[i]);
  }
  source = elements[0];
  sink = elements[3];
  // Queue limit in frames, about one second of video but at least 10: 29.97 fps gives 29, 5 fps
  // gives 10. The cap at 1000 keeps the conversion in range.
  const auto limit = guint(std::max(10.0f, std::trunc(std::min(settings.fps, 1000.0f))));
  // RGBx has four bytes per pixel, matching the frame size that encode checks.
  UniqueGstCaps caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", "width", G_TYPE_INT,
                                         gint(settings.width), "height", G_TYPE_INT, gint(settings.height),
                                         "framerate", GST_TYPE_FRACTION, rateNumerator, rateDenominator, nullptr));
  if (!caps) return Error(ErrorId::CODEC_GSTREAMER_CREATE_SOURCE_CAPS_FAILED);
  g_object_set(source, "caps", caps.get(), "format", GST_FORMAT_TIME, "emit-signals", FALSE, nullptr);
  // Raw frames are large (8294400 bytes at 1920x1080), so the byte limit is lifted and the frame
  // count alone decides.
  setUint64IfPresent(source, "max-bytes", G_MAXUINT64);
  setUint64IfPresent(source, "max-buffers", limit);
  configureEncoder(elements[2], kind);
  // One access unit per sample, in byte-stream form, so each entry of the list is a whole encoded
  // frame.
  UniqueGstCaps sinkCaps(gst_caps_new_simple("video/x-h264", "alignment", G_TYPE_STRING, "au", "stream-format",
                                             G_TYPE_STRING, "byte-stream", "width", G_TYPE_INT, gint(settings.width),
                                             "height", G_TYPE_INT, gint(settings.height), nullptr));
  if (!sinkCaps) return Error(ErrorId::CODEC_GSTREAMER_CREATE_SINK_CAPS_FAILED);
  // Without sync the sink hands units over as soon as they are encoded instead of waiting for
  // their presentation time; without drop none is discarded.
  g_object_set(sink, "caps", sinkCaps.get(), "sync", FALSE, "emit-signals", FALSE, "drop", FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &H264EncoderPipeline::Impl::onNewSample;
  // Registered before the pipeline plays, so the first unit cannot be missed.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
  // 4:2:0, which every player reads (an encoder may offer 4:4:4 first).
  UniqueGstCaps planar(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr));
  const bool linked = gst_element_link(elements[0], elements[1]) &&
                      gst_element_link_filtered(elements[1], elements[2], planar.get()) &&
                      gst_element_link(elements[2], elements[3]);
  if (!linked) return Error(ErrorId::CODEC_GSTREAMER_LINK_VIDEO_ENCODER_FAILED);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  return {};
}

Result<void> H264EncoderPipeline::encode(const std::uint8_t* pixels, std::uint64_t size) {
  if (size != impl_->frameByteSize) {
    return Error(ErrorId::ENCODE_VIDEO_FRAME_FAILED, {{"reason", std::string("the frame has the wrong size")}});
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, std::size_t(size), nullptr);
  if (buffer == nullptr) return Error(ErrorId::ENCODE_VIDEO_FRAME_FAILED, {{"reason", std::string("out of memory")}});
  // Copies the pixels, so the caller may reuse its memory once this returns.
  gst_buffer_fill(buffer, 0, pixels, std::size_t(size));
  return impl_->push(buffer);
}

Result<void> H264EncoderPipeline::encode(std::shared_ptr<const std::byte[]> pixels, std::uint64_t size) {
  if (size != impl_->frameByteSize || pixels == nullptr) {
    return Error(ErrorId::ENCODE_VIDEO_FRAME_FAILED, {{"reason", std::string("the frame has the wrong size")}});
  }
  using Shared = std::shared_ptr<const std::byte[]>;
  // A heap copy of the shared pointer travels with the buffer and is deleted when GStreamer
  // releases it. The pixels are not copied, so they must not change until then.
  auto* owner = new Shared(std::move(pixels));
  // Read only: the converter reads the frame and writes its own output.
  GstBuffer* buffer = gst_buffer_new_wrapped_full(
      GST_MEMORY_FLAG_READONLY, const_cast<std::byte*>(owner->get()), std::size_t(size), 0, std::size_t(size), owner,
      [](gpointer data) { delete static_cast<Shared*>(data); });
  if (buffer == nullptr) return Error(ErrorId::ENCODE_VIDEO_FRAME_FAILED, {{"reason", std::string("out of memory")}});
  return impl_->push(buffer);
}

// Stamps the buffer from the frame counter and hands it to the source.
Result<void> H264EncoderPipeline::Impl::push(GstBuffer* buffer) {
  Impl& impl = *this;
  const std::int64_t n = impl.frameCounter;
  const std::int64_t D = impl.rateDenominator;
  const std::int64_t N = impl.rateNumerator;
  GST_BUFFER_OFFSET(buffer) = guint64(n);
  // Computed from the frame number, not by adding durations, so rounding never accumulates. At
  // 30000/1001, frame 1 is at 33366666 ns and frame 30 at exactly 1001000000, where thirty added
  // durations would give 1000999980.
  GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = GstClockTime(n * D * 1000000000 / N);
  GST_BUFFER_DURATION(buffer) = GstClockTime(D * 1000000000 / N);
  ++impl.frameCounter;
  // Takes ownership of the buffer even when it refuses it. The counter has already moved on, so a
  // refused frame leaves a gap in the timestamps.
  if (gst_app_src_push_buffer(GST_APP_SRC(impl.source), buffer) != GST_FLOW_OK) {
    return Error(ErrorId::ENCODE_VIDEO_FRAME_FAILED, {{"reason", std::string("the encoder refused the frame")}});
  }
  return {};
}

// The end queues behind the frames already pushed; the source refuses frames pushed after it.
void H264EncoderPipeline::finish() { gst_app_src_end_of_stream(GST_APP_SRC(impl_->source)); }

std::optional<Result<void>> H264EncoderPipeline::poll() {
  return codec::pollPipelineEnd(impl_->pipeline);
}

// Runs on the sink's streaming thread.
GstFlowReturn H264EncoderPipeline::Impl::onNewSample(GstAppSink* sink, gpointer self) {
  auto* impl = static_cast<H264EncoderPipeline::Impl*>(self);
  UniqueGstSample sample(gst_app_sink_pull_sample(sink));
  if (!sample) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample.get());
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    std::lock_guard lock(impl->mutex);
    // Copied because the mapped bytes are valid only until the unmap; an empty buffer adds no
    // unit.
    if (map.size > 0) impl->units.emplace_back(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
  }
  return GST_FLOW_OK;
}

std::vector<std::vector<std::uint8_t>> H264EncoderPipeline::takeAccessUnits() {
  std::lock_guard lock(impl_->mutex);
  // Moving leaves the list empty, so each unit is handed out once. The result is built before the
  // lock is released.
  return std::move(impl_->units);
}

std::uint64_t H264EncoderPipeline::frameByteSize() const { return impl_->frameByteSize; }
std::uint32_t H264EncoderPipeline::bitrate() const { return impl_->bitrate; }
const std::string& H264EncoderPipeline::encoderName() const { return impl_->encoderName; }
bool H264EncoderPipeline::zeroLatency() const { return impl_->zeroLatency; }

}  // namespace qor::codec
