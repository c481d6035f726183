// One audio decoder of the codec service: a GStreamer pipeline (app source,
// AAC or MP3 parser and decoder, converter, resampler, app sink) that
// decodes the encoded audio of a container into interleaved 32-bit float
// stereo at the track's rate. The packets are queued at creation and the
// pipeline decodes them as fast as it can; its app sink collects the frames
// in memory, so reading and seeking only move a cursor over them. Reads run
// on the audio thread, everything else on the engine thread; the decoder's
// lock guards its frames, cursor, end and error. The packets of a file read
// by ranges are queued as their bytes arrive, in order, with every poll:
// their bytes are asked for while fewer than kStreamLeadSeconds of decoded
// sound lie ahead of the cursor.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/media/av_container.h"
#include "engine/media/gstreamer_runtime.h"
#include "engine/result/result.h"

namespace qor::codec {

class AudioDecoderPipeline {
 public:
  // Errors: "CODEC.AUDIO_TRACK_NOT_FOUND", "CODEC.AUDIO_DECODER_NO_CHUNKS",
  // "CODEC.AUDIO_DECODER_NO_FRAMES", "CODEC.AUDIO_DECODER_METADATA_INVALID",
  // "CODEC.UNKNOWN_CODEC_STRING", the GStreamer creation errors.
  static Result<std::shared_ptr<AudioDecoderPipeline>> create(std::shared_ptr<const compute::IAVContainer> container);
  ~AudioDecoderPipeline();

  std::uint32_t sampleRate() const { return sampleRate_; }
  std::uint64_t read(float* out, std::uint64_t frames);
  std::uint64_t cursor();
  void setCursor(std::uint64_t frame);
  std::uint64_t available();
  // The stream has ended (or an error stopped it) and the cursor has read
  // all of it.
  bool atEnd();
  // The stream has ended or an error stopped it: the frames decoded are all
  // there will be.
  bool decodedAll();
  // Queues the packets whose bytes have arrived, then reports the
  // pipeline's first error, once ("CODEC.AUDIO_DECODER_FATAL" when the
  // bytes of a packet cannot come).
  Result<void> pollErrors();

  static constexpr double kStreamLeadSeconds = 3.0;

 private:
  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
  static void onEndOfStream(GstAppSink* sink, gpointer self);
  Result<void> build(const char* parser, const char* decoder, UniqueGstCaps sourceCaps);
  // Pushes packets from nextPacket_ on while their bytes are there; false
  // when those of one cannot come.
  bool queuePackets();
  // Fewer than kStreamLeadSeconds of sound lie between the cursor and
  // `packet`.
  bool soundRunsShort(const compute::AVSampleLocation& packet);

  std::shared_ptr<const compute::IAVContainer> container_;
  std::uint32_t sampleRate_ = 0;
  std::uint32_t skipFrames_ = 0;
  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  std::mutex mutex_;
  std::vector<float> frames_;
  std::uint64_t cursor_ = 0;
  std::int32_t nextPacket_ = 0;
  bool packetsEnded_ = false;
  bool packetLost_ = false;
  bool endOfStream_ = false;
  bool errorReported_ = false;
};

}  // namespace qor::codec
