/*
 * Explains a refused video stream by checking one profile name against the caps in the decoder's
 * sink pad template. The name comes from the parser's source pad, or else from the container. An
 * empty result means only that no mismatch was shown: a missing element, pad or profile gives it,
 * as does a profile the decoder reads.
 */
#include "engine/media/decoder_refusal.h"

#include <fmt/format.h>

#include <memory>

namespace qor::codec {

namespace {

struct PadUnref {
  void operator()(GstPad* pad) const { gst_object_unref(pad); }
};
struct CapsUnref {
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};

}  // namespace

// Some numbers stand for two names, and a constraint bit decides: 110 with 0x10 set gives
// "high-10-intra", without it "high-10".
std::string h264ProfileName(std::uint8_t profileIdc, std::uint8_t constraints) {
  switch (profileIdc) {
    case 66: return (constraints & 0x40) != 0 ? "constrained-baseline" : "baseline";
    case 77: return "main";
    case 88: return "extended";
    case 100: return "high";
    case 110: return (constraints & 0x10) != 0 ? "high-10-intra" : "high-10";
    case 122: return (constraints & 0x10) != 0 ? "high-4:2:2-intra" : "high-4:2:2";
    case 244: return (constraints & 0x10) != 0 ? "high-4:4:4-intra" : "high-4:4:4";
    case 44: return "cavlc-4:4:4-intra";
    default: return fmt::format("with profile_idc {}", profileIdc);
  }
}

std::optional<std::string> describeDecoderRefusal(GstElement* parser, GstElement* decoder, bool hevc,
                                                  const std::string& containerProfile) {
  if (parser == nullptr || decoder == nullptr) return std::nullopt;
  std::unique_ptr<GstPad, PadUnref> source(gst_element_get_static_pad(parser, "src"));
  std::unique_ptr<GstPad, PadUnref> sink(gst_element_get_static_pad(decoder, "sink"));
  if (!source || !sink) return std::nullopt;
  // The parser keeps the caps it announced, also when the decoder refused
  // them; before it announced any, the container's profile stands.
  std::unique_ptr<GstCaps, CapsUnref> announced(gst_pad_get_current_caps(source.get()));
  // The structure and the profile string read from it belong to `announced`, which has to outlive
  // both; `profile` below is a copy.
  const GstStructure* stream = announced && gst_caps_get_size(announced.get()) > 0
                                   ? gst_caps_get_structure(announced.get(), 0)
                                   : nullptr;
  const char* codec = hevc ? "H.265" : "H.264";
  const char* announcedProfile = stream != nullptr ? gst_structure_get_string(stream, "profile") : nullptr;
  const std::string profile = announcedProfile != nullptr ? announcedProfile : containerProfile;
  if (profile.empty()) return std::nullopt;
  // Only the profile is compared: the parser converts the rest.
  std::unique_ptr<GstCaps, CapsUnref> asked(gst_caps_new_simple(
      hevc ? "video/x-h265" : "video/x-h264", "profile", G_TYPE_STRING, profile.c_str(), nullptr));
  std::unique_ptr<GstCaps, CapsUnref> accepted(gst_pad_get_pad_template_caps(sink.get()));
  // Caps that leave out a field do not restrict it, so a template of this media type without a
  // profile counts as accepting any.
  if (!asked || !accepted || gst_caps_can_intersect(asked.get(), accepted.get())) return std::nullopt;
  GstElementFactory* factory = gst_element_get_factory(decoder);
  // The factory's name identifies the kind of element, while an instance's name may be numbered or
  // set freely; that one serves only when there is no factory.
  const char* element = factory != nullptr ? GST_OBJECT_NAME(factory) : GST_OBJECT_NAME(decoder);
  // One line of the log, beside GStreamer's own error.
  return fmt::format("The {} decoder element {} does not read profile {} (QOR_AV_OVERRIDE_{}_DECODER names another).",
                     codec, element, profile, hevc ? "H265" : "H264");
}

}  // namespace qor::codec
