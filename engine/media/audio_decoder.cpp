/*
 * Feeds encoded packets to a GStreamer pipeline and serves the decoded stereo floats from memory.
 * create chooses caps and elements from the codec string, works out how many leading frames to
 * drop, and calls build, which links the elements and pushes the first packets. From there
 * onNewSample appends frames on GStreamer's streaming thread, and read copies them out at the
 * cursor. pollErrors has to be called regularly: it pushes the packets that were not there yet,
 * and it is where failures come out. mutex_ is held around each access to the frames, cursor and
 * end flags once the pipeline runs.
 */
#include "engine/media/audio_decoder.h"

#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/media/mp4_codec_strings.h"
#include "engine/media/streamed_samples.h"

namespace qor::codec {

namespace {

// How far past a missing packet a streamed sound asks for bytes.
constexpr std::uint64_t kStreamReadAhead = 1ull << 20;

// An MP3 whose first frame is a Xing or Info header carries no audio there.
bool startsWithHeaderFrame(const compute::AVSample& first) {
  // The tag compared below ends at byte 39, so this size covers every byte that is read.
  if (first.size < 41 || first.data == nullptr) return false;
  // Offset 36 is where the tag lies in an MPEG-1 stereo frame: 4 bytes of header, then 32 of side
  // information, which are zero in a frame without audio.
  for (int i = 8; i < 36; ++i) {
    if (first.data[i] != 0) return false;
  }
  return std::memcmp(first.data + 36, "Xing", 4) == 0 || std::memcmp(first.data + 36, "Info", 4) == 0;
}

// Raw AAC has no headers of its own, so the decoder learns its setup from codec_data. A null
// result makes create fail with the source caps error.
UniqueGstCaps aacCaps(const media::MP4AudioConfig& config, const std::vector<std::uint8_t>& codecData) {
  GstBuffer* data = gst_buffer_new_allocate(nullptr, codecData.size(), nullptr);
  if (data == nullptr) return nullptr;
  gst_buffer_fill(data, 0, codecData.data(), codecData.size());
  // ps is tested first because a parametric stereo stream uses SBR as well.
  const char* profile = config.ps ? "ps" : config.sbr ? "he-aac-v1" : "lc";
  GstCaps* caps = gst_caps_new_simple("audio/mpeg", "framed", G_TYPE_BOOLEAN, TRUE, "mpegversion", G_TYPE_INT, 4,
                                      "stream-format", G_TYPE_STRING, "raw", "profile", G_TYPE_STRING, profile,
                                      "rate", G_TYPE_INT, config.outputSamplingFrequency, "channels", G_TYPE_INT,
                                      config.outputChannels, "codec_data", GST_TYPE_BUFFER, data, nullptr);
  // The caps hold their own reference to the buffer, so this one is dropped.
  gst_buffer_unref(data);
  return UniqueGstCaps(caps);
}

}  // namespace

Result<std::shared_ptr<AudioDecoderPipeline>> AudioDecoderPipeline::create(
    std::shared_ptr<const compute::IAVContainer> container) {
  QOR_TRY_VOID(initializeGstreamer());
  if (!container->hasAudio()) return Error(ErrorId::CODEC_AUDIO_TRACK_NOT_FOUND);
  const std::string codec = container->getAudioCodec();
  std::int32_t rate = container->getAudioSampleRate();
  // Both counts must be positive: packet 0 is read and the packet count is a divisor further down.
  if (container->getAudioPacketCount() <= 0) return Error(ErrorId::CODEC_AUDIO_DECODER_NO_CHUNKS);
  if (container->getAudioFrameCount() <= 0) return Error(ErrorId::CODEC_AUDIO_DECODER_NO_FRAMES);
  auto decoder = std::shared_ptr<AudioDecoderPipeline>(new AudioDecoderPipeline());
  decoder->container_ = container;
  const CodecElementSet& set = getCodecElementSet().set;
  UniqueGstCaps caps;
  const char* parser = nullptr;
  const char* element = nullptr;
  if (codec.size() >= 4 && codec.starts_with("mp4a")) {
    const auto& configBytes = container->getAudioCodecConfiguration();
    const media::MP4AudioConfig config = media::parseMP4AudioConfig(configBytes);
    if (config.frameLength == 0 || config.outputSamplingFrequency <= 0 || config.outputChannels <= 0) {
      return Error(ErrorId::CODEC_AUDIO_DECODER_METADATA_INVALID);
    }
    // The output rate replaces the container's, since SBR can double it: a core of 22050 Hz comes
    // out at 44100.
    rate = config.outputSamplingFrequency;
    caps = aacCaps(config, configBytes);
    parser = set.aacParser;
    element = set.aacDecoder;
  } else if (codec == "mp3") {
    caps = UniqueGstCaps(gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr));
    parser = set.mp3Parser;
    element = set.mp3Decoder;
    if (startsWithHeaderFrame(container->getAudioPacket(0))) {
      // Drops the output of that one packet, taken as the average rounded up: 115200 frames in 100
      // packets give 1152.
      decoder->skipFrames_ = std::uint32_t(std::ceil(double(container->getAudioFrameCount()) /
                                                     double(container->getAudioPacketCount())));
    }
  } else {
    return Error(ErrorId::CODEC_UNKNOWN_CODEC_STRING, {{"codec", codec}});
  }
  if (rate <= 0 || rate > 768000) return Error(ErrorId::CODEC_AUDIO_DECODER_METADATA_INVALID);
  // Must be set before build, which puts it in the sink caps and divides by it when stamping
  // packets.
  decoder->sampleRate_ = std::uint32_t(rate);
  // Every packet is decoded, those before the start too (a decoder needs
  // them to complete the first frames), and the frames before the start
  // (an encoder's priming, which an edit list skips) are dropped once, so
  // that decoded frame 0 is the track's time 0.
  const double start = container->getAudioStartTime();
  if (start > 0.0 && std::isfinite(start)) {
    // Added to what a header frame already asked for, and capped at ten seconds of sound. Rounding
    // recovers whole frames: a start of 0.021333 s at 48000 Hz is 1023.98, so 1024 are dropped.
    decoder->skipFrames_ += std::uint32_t(std::min(std::round(start * double(rate)), double(rate) * 10.0));
  }
  // Room for the whole track up front (up to 20 minutes): the streaming
  // thread then appends without moving what the reader reads under the
  // same lock.
  const std::uint64_t frames = std::min<std::uint64_t>(std::uint64_t(container->getAudioFrameCount()),
                                                       std::uint64_t(rate) * 60 * 20);
  // Two floats per frame. At 48000 Hz the limit is 57.6 million frames; a longer track still
  // decodes, with the vector growing as needed.
  decoder->frames_.reserve(std::size_t(frames) * 2);
  if (!caps) return Error(ErrorId::CODEC_GSTREAMER_CREATE_SOURCE_CAPS_FAILED);
  // If this fails, the destructor releases whatever part of the pipeline exists.
  QOR_TRY_VOID(decoder->build(parser, element, std::move(caps)));
  return decoder;
}

Result<void> AudioDecoderPipeline::build(const char* parser, const char* decoder, UniqueGstCaps sourceCaps) {
  pipeline_ = gst_pipeline_new("audio");
  if (pipeline_ == nullptr) return Error(ErrorId::CODEC_GSTREAMER_PIPELINE_CREATE_FAILED);
  // Turns the floating reference into one this object owns, which the destructor gives back.
  gst_object_ref_sink(pipeline_);
  const char* factories[] = {"appsrc", parser, decoder, "audioconvert", "audioresample", "appsink"};
  const char* names[] = {"audio-src", "audio-parser", "audio-decoder", "audio-converter", "audio-resampler",
                         "audio-sink"};
  GstElement* elements[6] = {};
  for (int i = 0; i < 6; ++i) {
    if (factories[i] == nullptr) return Error(ErrorId::CODEC_GSTREAMER_PIPELINE_CREATE_FAILED);
    QOR_TRY(UniqueGstElement made, tryMakeGstElement(factories[i], names[i]));
    // A borrowed pointer, like source_ below: the pipeline's bin keeps the element alive.
    elements[i] = made.get();
    gst_bin_add(GST_BIN(pipeline_), elements[i]);
  }
  source_ = elements[0];
  // max-bytes 0 lifts the queue limit, so a whole track can be pushed at once. The format is time
  // because the buffers are stamped in nanoseconds.
  g_object_set(source_, "caps", sourceCaps.get(), "emit-signals", FALSE, "format", GST_FORMAT_TIME, "max-bytes",
               guint64(0), nullptr);
  // These caps make the converter and resampler deliver what onNewSample and read count on:
  // interleaved floats, two per frame, at sampleRate_.
  UniqueGstCaps sinkCaps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT,
                                             gint(sampleRate_), "channels", G_TYPE_INT, 2, "layout", G_TYPE_STRING,
                                             "interleaved", nullptr));
  if (!sinkCaps) return Error(ErrorId::CODEC_GSTREAMER_CREATE_SINK_CAPS_FAILED);
  // Without sync the sink does not wait for the clock, so decoding runs faster than playback.
  g_object_set(elements[5], "caps", sinkCaps.get(), "emit-signals", FALSE, "sync", FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.eos = &AudioDecoderPipeline::onEndOfStream;
  callbacks.new_sample = &AudioDecoderPipeline::onNewSample;
  // GStreamer copies the struct, so a local one will do, but it keeps the bare `this`: the
  // pipeline must stop before the decoder goes.
  gst_app_sink_set_callbacks(GST_APP_SINK(elements[5]), &callbacks, this, nullptr);
  for (int i = 0; i + 1 < 6; ++i) {
    if (!gst_element_link(elements[i], elements[i + 1])) return Error(ErrorId::CODEC_GSTREAMER_LINK_AUDIO_FAILED);
  }
  // The result is not used here: nextPacket_ stays where the queue stopped, and pollErrors calls
  // again from there.
  queuePackets();
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  return {};
}

bool AudioDecoderPipeline::queuePackets() {
  if (packetsEnded_) return true;
  const std::int32_t count = container_->getAudioPacketCount();
  const double toNs = 1e9 / double(sampleRate_);
  // Packets before the start have negative times; the stream is stamped
  // from the first packet on.
  const std::int64_t first = count > 0 ? std::min<std::int64_t>(container_->getAudioPacket(0).presentationTime, 0) : 0;
  // nextPacket_ is a member so that a later call resumes at the packet where this one returned.
  for (; nextPacket_ < count; ++nextPacket_) {
    const std::int32_t i = nextPacket_;
    const compute::AVSample packet = container_->getAudioPacket(i);
    if (container_->isStreamed() && packet.data == nullptr && packet.size > 0) {
      // Bytes that have not arrived are asked for only while the sound
      // ahead of the cursor runs short.
      const compute::AVSampleLocation at = container_->getAudioPacketLocation(i);
      // True without ending the stream means "nothing to do yet"; a later poll tries the same
      // packet again.
      if (!soundRunsShort(at)) return true;
      const media::SampleArrival arrival =
          media::awaitSampleBytes(*container_, at.offset, std::uint64_t(at.size), at.offset + kStreamReadAhead);
      // Bytes still coming are no failure, so the answer is true; any other outcome but Here is a
      // loss.
      if (arrival != media::SampleArrival::Here) return arrival == media::SampleArrival::Coming;
      // Here without a view: bytes that cannot be read, skipped below.
    }
    if (packet.size <= 0 || packet.data == nullptr) continue;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, std::size_t(packet.size), nullptr);
    if (buffer == nullptr) break;
    gst_buffer_fill(buffer, 0, packet.data, std::size_t(packet.size));
    // Clock times are unsigned, so a negative value is raised to 0 first. With `first` at -1024,
    // packets at -1024 and 0 are stamped from 0 and 1024.
    GST_BUFFER_DTS(buffer) = GstClockTime(double(std::max<std::int64_t>(packet.decodeTime - first, 0)) * toNs);
    GST_BUFFER_PTS(buffer) = GstClockTime(double(std::max<std::int64_t>(packet.presentationTime - first, 0)) * toNs);
    GST_BUFFER_DURATION(buffer) = GstClockTime(double(std::max<std::int64_t>(packet.duration, 0)) * toNs);
    // The push takes over the buffer, so it is not released here.
    gst_app_src_push_buffer(GST_APP_SRC(source_), buffer);
  }
  // Makes the decoder flush its last frames and leads to onEndOfStream. packetsEnded_ keeps it
  // from being sent twice.
  gst_app_src_end_of_stream(GST_APP_SRC(source_));
  packetsEnded_ = true;
  return true;
}

// Compares both positions in seconds. With the cursor at 2 s, a packet at 4.5 s is 2.5 s ahead and
// is asked for, while one at 5 s waits. A packet behind the cursor gives a negative distance and
// counts as short.
bool AudioDecoderPipeline::soundRunsShort(const compute::AVSampleLocation& packet) {
  const double packetTime = double(packet.presentationTime) / double(std::max(container_->getAudioSampleRate(), 1));
  std::lock_guard lock(mutex_);
  return packetTime - double(cursor_) / double(sampleRate_) < kStreamLeadSeconds;
}

AudioDecoderPipeline::~AudioDecoderPipeline() {
  if (pipeline_ != nullptr) {
    // Stops the streaming threads, so no callback can reach the decoder while its members are
    // destroyed.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
}

GstFlowReturn AudioDecoderPipeline::onNewSample(GstAppSink* sink, gpointer self) {
  auto* decoder = static_cast<AudioDecoderPipeline*>(self);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    const auto* floats = reinterpret_cast<const float*>(map.data);
    // Rounds down to whole stereo frames: 1025 floats become 1024.
    std::size_t count = map.size / sizeof(float) / 2 * 2;
    std::lock_guard lock(decoder->mutex_);
    // The drop may span several buffers. With 1500 to skip and buffers of 1024 frames, the first
    // is dropped whole and the second loses 476 and keeps 548.
    std::size_t skip = std::min<std::size_t>(count, std::size_t(decoder->skipFrames_) * 2);
    decoder->skipFrames_ -= std::uint32_t(skip / 2);
    decoder->frames_.insert(decoder->frames_.end(), floats + skip, floats + count);
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void AudioDecoderPipeline::onEndOfStream(GstAppSink*, gpointer self) {
  auto* decoder = static_cast<AudioDecoderPipeline*>(self);
  std::lock_guard lock(decoder->mutex_);
  decoder->endOfStream_ = true;
}

// Returns how many frames were copied and leaves the rest of `out` untouched. Zero can mean that
// decoding has not caught up; atEnd tells this from the end.
std::uint64_t AudioDecoderPipeline::read(float* out, std::uint64_t frames) {
  std::lock_guard lock(mutex_);
  const std::uint64_t total = frames_.size() / 2;
  const std::uint64_t got = cursor_ < total ? std::min(frames, total - cursor_) : 0;
  std::copy_n(frames_.begin() + std::ptrdiff_t(cursor_ * 2), got * 2, out);
  cursor_ += got;
  return got;
}

std::uint64_t AudioDecoderPipeline::cursor() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

void AudioDecoderPipeline::setCursor(std::uint64_t frame) {
  std::lock_guard lock(mutex_);
  // Not clamped to the decoded frames: the cursor may stand past them, and available then reports
  // 0 instead of an unsigned wrap.
  cursor_ = frame;
}

std::uint64_t AudioDecoderPipeline::available() {
  std::lock_guard lock(mutex_);
  const std::uint64_t total = frames_.size() / 2;
  return cursor_ < total ? total - cursor_ : 0;
}

bool AudioDecoderPipeline::decodedAll() {
  std::lock_guard lock(mutex_);
  return endOfStream_ || errorReported_;
}

bool AudioDecoderPipeline::atEnd() {
  std::lock_guard lock(mutex_);
  return (endOfStream_ || errorReported_) && cursor_ >= frames_.size() / 2;
}

Result<void> AudioDecoderPipeline::pollErrors() {
  // Called without the lock, because soundRunsShort takes mutex_ itself and a std::mutex cannot be
  // locked twice by one thread. packetLost_ makes the loss reported once and stops further
  // queueing.
  if (!packetLost_ && !queuePackets()) {
    packetLost_ = true;
    {
      std::lock_guard lock(mutex_);
      // From here decodedAll and atEnd treat the stream as over, so a reader does not wait for
      // frames that will not come.
      errorReported_ = true;
    }
    return Error(ErrorId::CODEC_AUDIO_DECODER_FATAL, {{"reason", std::string("the bytes of the sound did not arrive")}});
  }
  GstBus* bus = gst_element_get_bus(pipeline_);
  // Does not block, and discards the other messages it passes, so they do not pile up on the bus.
  GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (message == nullptr) return {};
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string reason = errorMessageReason(message, error);
  if (error != nullptr) g_error_free(error);
  gst_message_unref(message);
  {
    std::lock_guard lock(mutex_);
    errorReported_ = true;
  }
  return Error(ErrorId::CODEC_GSTREAMER_PIPELINE_ERROR, {{"reason", reason}});
}

}  // namespace qor::codec
