// What every GStreamer pipeline of the codec service needs once per
// process: GStreamer started (once, under a lock, whichever engine thread
// comes first), the debug category of the codec log lines, the element
// factories that play each codec role, and the creation of one element.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/result/result.h"

namespace qor::codec {

enum class CodecSetKind : std::int32_t { oss = 0, fluendo = 1 };

// Factory names by role. Overrides point into the process environment.
struct CodecElementSet {
  CodecSetKind kind = CodecSetKind::oss;
  const char* h264Parser = nullptr;
  const char* h264Decoder = nullptr;
  const char* h264Encoder = nullptr;
  const char* h265Parser = nullptr;
  const char* h265Decoder = nullptr;
  const char* aacParser = nullptr;
  const char* aacDecoder = nullptr;
  const char* aacEncoder = nullptr;
  const char* mp3Parser = nullptr;
  const char* mp3Decoder = nullptr;
  const char* mp3Encoder = nullptr;
};

// The set chosen by QOR_AV_CODECS ("oss" or "fluendo"; unset: "fluendo"
// when /fluendo/fluendo_diag.sh exists, else "oss") with the
// QOR_AV_OVERRIDE_<CODEC>_<ROLE> overrides applied; an error text for any
// other QOR_AV_CODECS value. Built once per process.
struct CodecElementChoice {
  CodecElementSet set;
  std::string error;
};
const CodecElementChoice& getCodecElementSet();
// The choice for given environment values (null for unset), for tests.
CodecElementChoice loadCodecElementSet(const char* codecs, bool fluendoInstalled,
                                       const char* (*environment)(const char*));

// Starts GStreamer once per process. An error (kept for every later call)
// when the element set cannot be chosen or the runtime is older than 1.22.
Result<void> initializeGstreamer();

GstDebugCategory* gstreamerDebugCategory();

struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
using UniqueGstElement = std::unique_ptr<GstElement, GstObjectUnref>;
struct GstMiniObjectUnref {
  void operator()(gpointer object) const { gst_mini_object_unref(GST_MINI_OBJECT_CAST(object)); }
};
using UniqueGstCaps = std::unique_ptr<GstCaps, GstMiniObjectUnref>;
using UniqueGstSample = std::unique_ptr<GstSample, GstMiniObjectUnref>;

// "CODEC.GSTREAMER_CREATE_ELEMENT_FAILED" when the factory is missing.
Result<UniqueGstElement> tryMakeGstElement(const char* factory, const char* name);

// Sets a property only when the element has it (older runtimes lack some).
void setPropertyIfPresent(GstElement* element, const char* name, const GValue* value);
void setUint64IfPresent(GstElement* element, const char* name, guint64 value);
void setUintIfPresent(GstElement* element, const char* name, guint value);
void setBoolIfPresent(GstElement* element, const char* name, gboolean value);

// The reason an error message of a bus gives: its text, or, for an error
// without words, the element that posted it with the error's domain and
// code ("the element h264parse0 stopped with gst-stream-error-quark 7").
// Never empty.
std::string errorMessageReason(GstMessage* message, const GError* error);

// The end of a pipeline as its bus tells it, without waiting: nothing yet,
// success at the end of the stream, or "CODEC.GSTREAMER_PIPELINE_ERROR" with
// the pipeline's own message.
std::optional<Result<void>> pollPipelineEnd(GstElement* pipeline);

}  // namespace qor::codec
