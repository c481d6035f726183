/*
 * Encodes interleaved float samples to raw AAC frames through a GStreamer pipeline. encode stamps
 * and pushes the samples, and onNewSample collects the encoded frames and the codec configuration
 * on the streaming thread until takeFrames and config hand them out. finish must follow the last
 * encode, since the encoder holds back samples until the stream ends; poll then watches the
 * pipeline for its outcome. primingFrames compares the duration that came out with the frames that
 * went in, so it is meaningful once everything has been encoded.
 */
#include "engine/media/audio_encoder.h"

#include <gst/app/gstappsrc.h>

#include <cstring>

#include <gst/app/gstappsink.h>

#include <mutex>

#include "engine/media/gstreamer_runtime.h"

namespace qor::codec {

// The pipeline's callback receives a pointer to this struct, which stays at one address on the
// heap for the encoder's whole life.
struct AacEncoderPipeline::Impl {
  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
  Result<void> build(const char* encoder, std::uint32_t bitrate);

  std::uint32_t sampleRate_ = 0;
  std::uint32_t channels_ = 0;
  // Samples per channel pushed so far. It gives each buffer its timestamp and is used by the
  // calling side, not by the callback.
  std::uint64_t framesPushed_ = 0;
  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  GstElement* sink_ = nullptr;
  // Guards frames_, config_ and encodedDuration_, which the streaming thread writes.
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> frames_;
  std::vector<std::uint8_t> config_;
  // Sum of the encoded buffers' durations, in nanoseconds.
  GstClockTime encodedDuration_ = 0;
};

AacEncoderPipeline::AacEncoderPipeline() : impl_(std::make_unique<Impl>()) {}
std::uint32_t AacEncoderPipeline::sampleRate() const { return impl_->sampleRate_; }
std::uint32_t AacEncoderPipeline::channels() const { return impl_->channels_; }

Result<std::unique_ptr<AacEncoderPipeline>> AacEncoderPipeline::create(std::uint32_t sampleRate,
                                                                       std::uint32_t channels, std::uint32_t bitrate) {
  QOR_TRY_VOID(initializeGstreamer());
  // Besides limiting the format, this keeps zero out of the divisions by channel count and sample
  // rate in encode.
  if (channels < 1 || channels > 2 || sampleRate < 8000 || sampleRate > 96000) {
    return Error(ErrorId::CODEC_AUDIO_ENCODER_CONFIG_INVALID,
                 {{"channels", std::int64_t(channels)}, {"sampleRate", std::int64_t(sampleRate)}});
  }
  auto encoder = std::unique_ptr<AacEncoderPipeline>(new AacEncoderPipeline());
  // Rate and channels are stored before build, which puts them in the source caps.
  encoder->impl_->sampleRate_ = sampleRate;
  encoder->impl_->channels_ = channels;
  const char* factory = getCodecElementSet().set.aacEncoder;
  if (factory == nullptr) return Error(ErrorId::CODEC_AUDIO_ENCODER_CREATE_FAILED, {{"reason", std::string("no AAC encoder")}});
  QOR_TRY_VOID(encoder->impl_->build(factory, bitrate));
  return encoder;
}

Result<void> AacEncoderPipeline::Impl::build(const char* encoder, std::uint32_t bitrate) {
  pipeline_ = gst_pipeline_new("audio-enc");
  if (pipeline_ == nullptr) return Error(ErrorId::CODEC_GSTREAMER_PIPELINE_CREATE_FAILED);
  gst_object_ref_sink(pipeline_);
  const char* factories[] = {"appsrc", "audioconvert", encoder, "appsink"};
  const char* names[] = {"audio-enc-src", "audio-enc-converter", "audio-encoder", "audio-enc-sink"};
  GstElement* elements[4] = {};
  for (int i = 0; i < 4; ++i) {
    QOR_TRY(UniqueGstElement made, tryMakeGstElement(factories[i], names[i]));
    elements[i] = made.get();
    gst_bin_add(GST_BIN(pipeline_), elements[i]);
  }
  source_ = elements[0];
  sink_ = elements[3];
  UniqueGstCaps caps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT,
                                         gint(sampleRate_), "channels", G_TYPE_INT, gint(channels_), "layout",
                                         G_TYPE_STRING, "interleaved", nullptr));
  // max-bytes 0 sets no limit on the queue, so samples pushed faster than they are encoded pile up
  // in memory.
  g_object_set(source_, "caps", caps.get(), "format", GST_FORMAT_TIME, "max-bytes", guint64(0), nullptr);
  setUintIfPresent(elements[2], "bitrate", bitrate);
  // Raw AAC comes without ADTS headers, which is why the configuration has to be taken from the
  // caps in onNewSample.
  UniqueGstCaps sinkCaps(gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 4, "stream-format",
                                             G_TYPE_STRING, "raw", nullptr));
  g_object_set(sink_, "caps", sinkCaps.get(), "sync", FALSE, "emit-signals", FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &AacEncoderPipeline::Impl::onNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &callbacks, this, nullptr);
  for (int i = 0; i + 1 < 4; ++i) {
    if (!gst_element_link(elements[i], elements[i + 1])) return Error(ErrorId::CODEC_GSTREAMER_LINK_AUDIO_ENCODER_FAILED);
  }
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  return {};
}

AacEncoderPipeline::~AacEncoderPipeline() {
  // Null when create failed before the pipeline was made.
  if (impl_->pipeline_ == nullptr) return;
  // Ends the streaming threads while impl_ is still whole; its mutex and vectors are destroyed
  // after this body.
  gst_element_set_state(impl_->pipeline_, GST_STATE_NULL);
  gst_object_unref(impl_->pipeline_);
}

Result<void> AacEncoderPipeline::encode(const float* samples, std::size_t sampleCount) {
  // sampleCount counts the floats of all channels. The division leaves out an incomplete last
  // frame: 2049 stereo floats make 1024 frames.
  const std::uint64_t frames = sampleCount / impl_->channels_;
  if (frames == 0) return {};
  const std::size_t bytes = std::size_t(frames * impl_->channels_ * sizeof(float));
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
  if (buffer == nullptr) return Error(ErrorId::CODEC_AUDIO_ENCODER_CREATE_FAILED, {{"reason", std::string("out of memory")}});
  // The samples are copied, so the caller may reuse its array after the call.
  gst_buffer_fill(buffer, 0, samples, bytes);
  // Computed from the running total, so rounding does not add up. At 44100 Hz the buffers after
  // 1024 and 2048 frames start at 23219954 and 46439909 ns, where adding the first value twice
  // would give 46439908.
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(impl_->framesPushed_, GST_SECOND, impl_->sampleRate_);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(frames, GST_SECOND, impl_->sampleRate_);
  impl_->framesPushed_ += frames;
  // The push takes over the buffer even when it is refused, so there is nothing to release on
  // failure.
  if (gst_app_src_push_buffer(GST_APP_SRC(impl_->source_), buffer) != GST_FLOW_OK) {
    return Error(ErrorId::CODEC_AUDIO_ENCODER_CREATE_FAILED, {{"reason", std::string("the encoder refused data")}});
  }
  return {};
}

void AacEncoderPipeline::finish() { gst_app_src_end_of_stream(GST_APP_SRC(impl_->source_)); }

std::optional<Result<void>> AacEncoderPipeline::poll() {
  return codec::pollPipelineEnd(impl_->pipeline_);
}

GstFlowReturn AacEncoderPipeline::Impl::onNewSample(GstAppSink* sink, gpointer self) {
  auto* encoder = static_cast<AacEncoderPipeline::Impl*>(self);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample == nullptr) return GST_FLOW_OK;
  std::lock_guard lock(encoder->mutex_);
  // The configuration is read from the caps until one sample has supplied it, then left alone.
  if (encoder->config_.empty()) {
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    const GValue* value = s != nullptr ? gst_structure_get_value(s, "codec_data") : nullptr;
    if (value != nullptr && G_VALUE_HOLDS(value, GST_TYPE_BUFFER)) {
      GstBuffer* data = gst_value_get_buffer(value);
      GstMapInfo map;
      if (gst_buffer_map(data, &map, GST_MAP_READ)) {
        encoder->config_.assign(map.data, map.data + map.size);
        gst_buffer_unmap(data, &map);
      }
    }
  }
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    // Each buffer stays a separate entry, because raw AAC has no markers by which joined frames
    // could be split again.
    if (map.size > 0) encoder->frames_.emplace_back(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
    // An unset duration is the largest 64-bit value and would wrap the sum.
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) encoder->encodedDuration_ += GST_BUFFER_DURATION(buffer);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

std::vector<std::vector<std::uint8_t>> AacEncoderPipeline::takeFrames() {
  std::lock_guard lock(impl_->mutex_);
  // The move leaves frames_ empty, so each frame is handed out once. The result is built before
  // the lock is released.
  return std::move(impl_->frames_);
}

// Counts the frames pushed in, whether or not their AAC has come out yet.
std::uint64_t AacEncoderPipeline::framesEncoded() const { return impl_->framesPushed_; }

std::uint64_t AacEncoderPipeline::primingFrames() {
  // One AAC frame, the delay of AAC-LC encoders, when the durations say
  // nothing sensible.
  constexpr std::uint64_t kUsualPriming = 1024;
  std::lock_guard lock(impl_->mutex_);
  // Rounds to the nearest frame, because durations in whole nanoseconds can fall slightly short of
  // one.
  const auto encoded =
      std::uint64_t(gst_util_uint64_scale_round(impl_->encodedDuration_, impl_->sampleRate_, GST_SECOND));
  // Tested before subtracting, as the values are unsigned. With 48000 frames pushed and 48 AAC
  // frames of 1024 out, 49152 - 48000 gives 1152; a surplus above 4096 is not believed.
  if (encoded < impl_->framesPushed_ || encoded - impl_->framesPushed_ > 4 * kUsualPriming) return kUsualPriming;
  return encoded - impl_->framesPushed_;
}

// Returns a copy, empty until a sample whose caps carry codec_data has arrived.
std::vector<std::uint8_t> AacEncoderPipeline::config() {
  std::lock_guard lock(impl_->mutex_);
  return impl_->config_;
}

}  // namespace qor::codec
