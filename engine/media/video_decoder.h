// One video decoder: a GStreamer pipeline (app source, parser, decoder,
// converter, app sink) that decodes the H.264 or H.265 track of a media
// container. The source pushes samples in decode order; the sink keeps the
// frame of the requested presentation time current and the last ten
// decoded frames for reuse. Requests for a later frame decode forward; a
// request for an earlier one restarts the stream at the keyframe it needs.
//
// The samples of a file in memory are pushed by the app source's streaming
// thread as it asks for them. Those of a file read by ranges are pushed on
// the engine thread, with every request, as their bytes arrive: the bytes
// up to the requested frame are asked for first, then those of the next
// seconds, and a request past the next keyframe not yet pushed restarts
// the stream there instead of fetching everything before it.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

#include "engine/media/av_container.h"
#include "engine/media/gstreamer_runtime.h"

namespace qor::codec {

struct PresentationEntry {
  std::uint64_t pts = 0;  // nanoseconds
  std::uint32_t sampleIndex = 0;
};

// What the source and sink of one decoder share; immutable after make.
struct VideoForGstreamer {
  std::shared_ptr<const compute::IAVContainer> container;
  std::int32_t codec = 0;  // 0 H.264, 1 H.265
  double frameRate = 30.0;
  std::uint64_t halfFrameDuration = 0;
  std::vector<PresentationEntry> presentationOrder;  // by presentation time
  std::int64_t timescale = 1;
  // The file's bytes when they are all in memory; else the samples are
  // read through the container's data provider (streamed).
  types::Data bytes;
  bool streamed = false;

  // "CODEC.UNSUPPORTED_CODEC_STRING", "CODEC.VIDEO_TRACK_NOT_FOUND" for a
  // track without samples.
  static Result<std::shared_ptr<VideoForGstreamer>> make(std::shared_ptr<const compute::IAVContainer> container,
                                                         double frameRate);
  Result<UniqueGstCaps> getSourceCaps() const;
  std::uint64_t toNanoseconds(std::int64_t ticks) const;
  // The presentation time of the frame shown at `time` seconds.
  std::uint64_t presentationTimeFor(double time) const;
  // The entry shown at presentation time `target` (the first when none).
  const PresentationEntry& entryAt(std::uint64_t target) const;
};

// Keeps itself alive while a GStreamer element holds its callback table.
template <typename T>
class GstreamerAttachable : public std::enable_shared_from_this<T> {
 public:
  virtual ~GstreamerAttachable() = default;

 protected:
  // The user data to register; the element's destroy notification detaches.
  gpointer attachSelf();
  static void detach(gpointer userData);

 private:
  std::shared_ptr<T> attachedSelf_;
};

class VideoSourceCallbacks final : public GstreamerAttachable<VideoSourceCallbacks> {
 public:
  explicit VideoSourceCallbacks(std::shared_ptr<VideoForGstreamer> video);
  void attach(GstAppSrc* source);
  // Where the next push starts, set while no streaming thread runs.
  void restartAt(std::int32_t sample);
  std::int32_t nextSample();
  // A streamed video's step towards the frame of presentation time
  // `requestedPts` (engine thread): pushes the samples whose bytes have
  // arrived, asks for the missing ones and for those of the next seconds.
  // "CODEC.VIDEO_DECODER_FATAL" once the bytes of a sample cannot come.
  Result<void> pump(std::uint64_t requestedPts);

 private:
  static void needData(GstAppSrc* source, guint length, gpointer self);
  static void enoughData(GstAppSrc* source, gpointer self);
  static gboolean seekData(GstAppSrc* source, guint64 offset, gpointer self);
  void pushSample(const compute::AVSample& sample, const std::uint8_t* bytes);

  std::shared_ptr<VideoForGstreamer> video_;
  GstAppSrc* source_ = nullptr;
  std::atomic<bool> enoughData_{false};
  // A streamed source's streaming thread has asked for data since the
  // stream (re)started, so pushes reach it.
  std::atomic<bool> wanted_{false};
  // Guards the position of a streamed source, which the engine thread
  // moves and a seek may set.
  std::mutex mutex_;
  std::int32_t nextSample_ = 0;
  std::int32_t sampleCount_ = 0;
  // Set by restartAt until the stream runs again.
  bool restarted_ = false;
  bool endSent_ = false;
};

class VideoSinkCallbacks final : public GstreamerAttachable<VideoSinkCallbacks> {
 public:
  explicit VideoSinkCallbacks(std::shared_ptr<VideoForGstreamer> video);
  void attach(GstAppSink* sink);

  // Makes `pts` the request (a recent frame of that time becomes current at
  // once); returns the previous request, or `pts` when nothing is to decode.
  std::uint64_t requestFrame(std::uint64_t pts, bool& backwards);
  void advanceSamplesUntilRequest();
  bool isFrameReady();
  // Every decoded frame has been pulled and the stream has ended without
  // the requested one: the request cannot be served.
  bool endedWithoutRequest();
  // The current frame as an image (converted once per frame); null without.
  std::shared_ptr<gfx::Image> currentImage();
  // Forgets the current frame (the stream restarts).
  void dropCurrent();

 private:
  struct RecentSample {
    UniqueGstSample sample;
    std::uint64_t pts = 0;
  };
  static void eos(GstAppSink* sink, gpointer self);
  static GstFlowReturn newPreroll(GstAppSink* sink, gpointer self);
  static GstFlowReturn newSample(GstAppSink* sink, gpointer self);
  bool pullSample();
  void remember(GstSample* sample, std::uint64_t pts);
  bool currentMatches() const;
  std::uint64_t currentPts() const;

  std::shared_ptr<VideoForGstreamer> video_;
  std::mutex mutex_;
  GstAppSink* sink_ = nullptr;
  bool seekingBackwards_ = false;
  std::atomic<std::int32_t> advancing_{0};
  // The end of the stream reached the sink; cleared when it restarts.
  std::atomic<bool> ended_{false};
  std::uint64_t requestedPts_ = 0;
  UniqueGstSample sample_;
  std::vector<RecentSample> recentSamples_;
  UniqueGstSample imageSample_;
  std::shared_ptr<gfx::Image> image_;
};

// A decoder's pipeline with its callbacks and request state.
struct VideoPipeline {
  std::shared_ptr<const compute::IAVContainer> container;
  std::shared_ptr<VideoForGstreamer> video;
  UniqueGstElement pipeline;
  GstElement* appSrc = nullptr;
  GstElement* appSink = nullptr;
  std::shared_ptr<VideoSourceCallbacks> sourceCallbacks;
  std::shared_ptr<VideoSinkCallbacks> sinkCallbacks;
  bool frameReadyNotified = false;
  double lastRequestedTime = 0.0;

  ~VideoPipeline();
  // One pending pipeline error, if any ("CODEC.GSTREAMER_PIPELINE_ERROR");
  // when the decoder element refused the stream's profile, the reason
  // names both.
  Result<void> pollForErrors();
  std::optional<std::string> decoderRefusal() const;
  // Back to the keyframe of presentation time `pts`, discarding frames
  // until it.
  void restartAt(std::uint64_t pts);
};

// Builds and starts the pipeline of one decoder.
Result<std::shared_ptr<VideoPipeline>> makeVideoPipeline(std::shared_ptr<const compute::IAVContainer> container,
                                                         double frameRate);

}  // namespace qor::codec
