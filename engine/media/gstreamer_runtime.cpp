/*
 * Picks the GStreamer element that fills each codec role, starts the runtime, and gives pipelines
 * helpers to create elements, set properties and read the end of a run. The choice starts from one
 * of two built-in tables, has single roles replaced from the environment, and is then frozen for
 * the process. Starting the runtime depends on that choice: a failed choice stops it before
 * GStreamer is touched, and the outcome is stored for later callers. Elements can be created once
 * that start has succeeded.
 */
#include "engine/media/gstreamer_runtime.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

namespace qor::codec {

namespace {

// The names are matched to the struct's fields by position, and since they are all plain strings,
// a swapped pair would compile and put an element in the wrong role.
constexpr CodecElementSet kOss{CodecSetKind::oss, "h264parse", "openh264dec", "openh264enc", "h265parse",
                               // No NVIDIA decoder on this platform: H.265 decodes through libav.
                               "avdec_h265", "aacparse", "avdec_aac", "avenc_aac", "mpegaudioparse",
                               "mpg123audiodec", "lamemp3enc"};
constexpr CodecElementSet kFluendo{CodecSetKind::fluendo, "h264parse", "fluh264dec", "fluh264enc", "h265parse",
                                   "fluh265dec", "aacparse", "fluaacdec", "fluaacenc", "mpegaudioparse",
                                   "flump3dec", "flump3enc"};

// Stays null until initializeGstreamer has passed its version check.
GstDebugCategory* category = nullptr;

// Replaces one role in place and reports it on stderr. The pointer from the environment is stored
// without a copy, so the string must outlive the set. An unset variable leaves the table's name.
void applyOverride(const char*& role, const char* variable, const char* (*environment)(const char*)) {
  const char* value = environment(variable);
  if (value == nullptr) return;
  std::fprintf(stderr, "WARNING! Overriding GStreamer codec element '%s' to '%s' because of the environment variable '%s'\n",
               role, value, variable);
  // Assigned after the warning, which still has to print the old name.
  role = value;
}

}  // namespace

// Taking the environment as a function lets a caller supply its own values instead of the real
// process variables.
CodecElementChoice loadCodecElementSet(const char* codecs, bool fluendoInstalled,
                                       const char* (*environment)(const char*)) {
  CodecElementChoice choice;
  // An explicit name wins over detection: "oss" selects the open-source table even where fluendo
  // is installed.
  const std::string name = codecs != nullptr ? codecs : (fluendoInstalled ? "fluendo" : "oss");
  if (name == "fluendo") {
    choice.set = kFluendo;
  } else if (name == "oss") {
    std::fprintf(stderr,
                 "IMPORTANT: Open Source Codec Usage Warning\n"
                 "The open-source codecs are meant for testing and development only. No support is given for\n"
                 "them and no guarantee of their legal compliance; production use is at your own risk. Use the\n"
                 "commercial codec solutions for production.\n");
    choice.set = kOss;
  } else {
    // Returns before the overrides, so the set keeps its null names next to the error text;
    // readers of a role must allow for null.
    choice.error = fmt::format("Unexpected QOR_AV_CODECS={}, expected oss or fluendo", name);
    return choice;
  }
  CodecElementSet& s = choice.set;
  applyOverride(s.h264Parser, "QOR_AV_OVERRIDE_H264_PARSER", environment);
  applyOverride(s.h264Decoder, "QOR_AV_OVERRIDE_H264_DECODER", environment);
  applyOverride(s.h264Encoder, "QOR_AV_OVERRIDE_H264_ENCODER", environment);
  applyOverride(s.h265Parser, "QOR_AV_OVERRIDE_H265_PARSER", environment);
  applyOverride(s.h265Decoder, "QOR_AV_OVERRIDE_H265_DECODER", environment);
  applyOverride(s.aacParser, "QOR_AV_OVERRIDE_AAC_PARSER", environment);
  applyOverride(s.aacDecoder, "QOR_AV_OVERRIDE_AAC_DECODER", environment);
  applyOverride(s.aacEncoder, "QOR_AV_OVERRIDE_AAC_ENCODER", environment);
  applyOverride(s.mp3Parser, "QOR_AV_OVERRIDE_MP3_PARSER", environment);
  applyOverride(s.mp3Decoder, "QOR_AV_OVERRIDE_MP3_DECODER", environment);
  applyOverride(s.mp3Encoder, "QOR_AV_OVERRIDE_MP3_ENCODER", environment);
  return choice;
}

const CodecElementChoice& getCodecElementSet() {
  // The static's initializer runs once even when threads race here, so the warnings print once and
  // later changes to the environment have no effect.
  static const CodecElementChoice choice = loadCodecElementSet(
      std::getenv("QOR_AV_CODECS"), access("/fluendo/fluendo_diag.sh", F_OK) == 0,
      [](const char* name) -> const char* { return std::getenv(name); });
  return choice;
}

// The lock is held to the return, so a second thread waits for a start in progress and then reads
// the finished outcome.
Result<void> initializeGstreamer() {
  static std::mutex mutex;
  static bool done = false;
  static std::string failure;
  std::lock_guard lock(mutex);
  if (!done) {
    // Marked before the attempt, so a failure is not retried; its text stays in `failure` and is
    // returned again by each later call.
    done = true;
    const CodecElementChoice& choice = getCodecElementSet();
    if (!choice.error.empty()) {
      failure = choice.error;
    } else {
      if (choice.set.kind == CodecSetKind::fluendo) {
        // Must precede gst_init, which may launch the plugin scanner. The final 0 keeps a value
        // already present in the environment.
        setenv("GST_PLUGIN_SCANNER_1_0", "/usr/lib/x86_64-linux-gnu/gstreamer1.0/gstreamer-1.0/gst-plugin-scanner", 0);
      }
      gst_init(nullptr, nullptr);
      guint major = 0, minor = 0, micro = 0, nano = 0;
      gst_version(&major, &minor, &micro, &nano);
      // The minor number counts only within major 1: 1.20 is refused, while 1.22 and 2.0 pass.
      if (major < 1 || (major == 1 && minor < 22)) {
        failure = fmt::format("Loaded GStreamer version is below the minimum required 1.22: {}.{}.{}.{}", major, minor,
                              micro, nano);
      } else if (category == nullptr) {
        category = _gst_debug_category_new("DRAVIK", GST_DEBUG_BOLD | GST_DEBUG_BG_WHITE, "DRAVIK GStreamer log messages");
      }
    }
  }
  if (!failure.empty()) return Error(ErrorId::CODEC_VIDEO_DECODER_CREATE_FAILED, {{"reason", failure}});
  return {};
}

GstDebugCategory* gstreamerDebugCategory() { return category; }

Result<UniqueGstElement> tryMakeGstElement(const char* factory, const char* name) {
  GstElement* element = gst_element_factory_make(factory, name);
  if (element == nullptr) {
    return Error(ErrorId::CODEC_GSTREAMER_CREATE_ELEMENT_FAILED,
                 {{"name", std::string(name)}, {"factory", std::string(factory)}});
  }
  // A new element carries a floating reference. Sinking it makes it a reference the unique pointer
  // owns, so a bin that later adds the element takes its own and the pointer's unref stays
  // balanced.
  return UniqueGstElement(GST_ELEMENT(gst_object_ref_sink(element)));
}

// When GLib knows no conversion between the two types, the property silently keeps its current
// value.
void setPropertyIfPresent(GstElement* element, const char* name, const GValue* value) {
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
  if (spec == nullptr) return;
  // The property's own type: integer widths differ between elements and
  // releases.
  GValue converted = G_VALUE_INIT;
  g_value_init(&converted, spec->value_type);
  if (g_value_transform(value, &converted)) g_object_set_property(G_OBJECT(element), name, &converted);
  // Reached on both paths, because the value was initialised whether or not the transform
  // succeeded.
  g_value_unset(&converted);
}

// The value is boxed as 64-bit, then converted to whatever type the property declares, so callers
// need not know its width.
void setUint64IfPresent(GstElement* element, const char* name, guint64 value) {
  GValue v = G_VALUE_INIT;
  g_value_init(&v, G_TYPE_UINT64);
  g_value_set_uint64(&v, value);
  setPropertyIfPresent(element, name, &v);
  g_value_unset(&v);
}

void setUintIfPresent(GstElement* element, const char* name, guint value) {
  GValue v = G_VALUE_INIT;
  g_value_init(&v, G_TYPE_UINT);
  g_value_set_uint(&v, value);
  setPropertyIfPresent(element, name, &v);
  g_value_unset(&v);
}

void setBoolIfPresent(GstElement* element, const char* name, gboolean value) {
  GValue v = G_VALUE_INIT;
  g_value_init(&v, G_TYPE_BOOLEAN);
  g_value_set_boolean(&v, value);
  setPropertyIfPresent(element, name, &v);
  g_value_unset(&v);
}

// Both arguments may be null. With neither, the text reads "the element of an unnamed source
// stopped".
std::string errorMessageReason(GstMessage* message, const GError* error) {
  if (error != nullptr && error->message != nullptr && error->message[0] != '\0') return error->message;
  const char* element = message != nullptr && GST_MESSAGE_SRC(message) != nullptr
                            ? GST_OBJECT_NAME(GST_MESSAGE_SRC(message))
                            : nullptr;
  std::string reason = "the element ";
  reason += element != nullptr ? element : "of an unnamed source";
  reason += " stopped";
  if (error != nullptr) {
    reason += " with ";
    reason += g_quark_to_string(error->domain);
    reason += " " + std::to_string(error->code);
  }
  return reason;
}

// Meant to be called repeatedly. Popping with a filter discards other messages queued ahead of the
// match, so state changes or warnings on this bus are lost to other readers. A matching message is
// also consumed, so the caller must remember the outcome.
std::optional<Result<void>> pollPipelineEnd(GstElement* pipeline) {
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
  gst_object_unref(bus);
  if (message == nullptr) return std::nullopt;
  // Starts as success, which is what an end-of-stream message leaves in place.
  std::optional<Result<void>> outcome = Result<void>{};
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    // The reason is built as an owned string before the error and the message, whose text and
    // source it reads, are released.
    outcome = Error(ErrorId::CODEC_GSTREAMER_PIPELINE_ERROR, {{"reason", errorMessageReason(message, error)}});
    if (error != nullptr) g_error_free(error);
  }
  gst_message_unref(message);
  return outcome;
}

}  // namespace qor::codec
