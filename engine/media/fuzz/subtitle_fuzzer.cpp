// Feeds arbitrary bytes to the subtitle decoding and the SubRip/WebVTT
// parser, as a caption import does. Built only with clang and libFuzzer
// (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/media/subtitle_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = qor::media::decodeSubtitleText(std::span(data, size));
  if (!text.hasValue()) return 0;
  for (const auto& entry : qor::media::parseSubtitles(text.value())) {
    if (entry.index < 0) __builtin_trap();
    (void)qor::media::captionTextToShow(entry);
  }
  return 0;
}
