// Subtitle files as cues: SubRip, and the cue blocks of WebVTT read by the
// same rules (a "WEBVTT" header line is skipped, cues without an identifier
// are numbered, comment, style and region blocks are skipped, cue settings
// are not interpreted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result/result.h"

namespace qor::media {

struct SubtitleEntry {
  // The number from the index line, or the automatic number; never negative.
  std::int32_t index = 0;
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  // The cue's text lines joined by single spaces, as read.
  std::string text;
  // The text to show: without mark-up, descriptions such as "(laughs)" and
  // speaker prefixes, white space collapsed and trimmed.
  std::string captionText;
  // The cue is one of a WebVTT file, whose texts write "&", "<" and ">" as
  // character references.
  bool webvtt = false;
};

struct ParsedSubtitles {
  // The first cues, at most as many as asked for.
  std::vector<SubtitleEntry> entries;
  // The cues of the whole text.
  std::size_t cueCount = 0;
};

// The cues in input order. Lines end at line feeds, and every carriage
// return is dropped. Malformed lines never fail: an unreadable index is 0
// (one that does not fit 32 bits too), an unreadable timestamp 0 ms, a
// timing line of fewer than three pieces is ignored. A block whose first
// line is "NOTE", "STYLE" or "REGION" (alone or followed by white space)
// holds no cue and is skipped up to its blank line. Cues beyond
// `maxEntries` are counted but not kept (nor their text cleaned).
ParsedSubtitles parseSubtitles(std::string_view text, std::size_t maxEntries);
// Every cue.
std::vector<SubtitleEntry> parseSubtitles(std::string_view text);

// "hh:mm:ss,mmm", "hh:mm:ss.mmm" or "mm:ss.mmm" in milliseconds; the
// fraction counts milliseconds as written ("5" is 5 ms), a sign is read
// with its number ("-00:00:05,000" is 5,000 ms). A number or a total that
// does not fit 64 bits makes the timestamp unreadable: 0 ms, never wrapped.
std::int64_t parseSubtitleTimestamp(std::string_view text);

// The text to show of a cue's text. Descriptions in brackets and speaker
// names ("JOHN: ", a name holding a letter) go unless kept.
std::string extractCaptionText(std::string_view text, bool keepNonDialogue, bool keepSpeakerNames);

// The text a caption of the cue shows: its caption text, or where that is
// empty its text with descriptions and speaker names kept (cleaned the same
// way otherwise). In a WebVTT cue the character references then read as the
// characters they name: "&amp;", "&lt;", "&gt;", "&nbsp;", "&lrm;", "&rlm;"
// and numeric ones ("&#233;", "&#xE9;"; one that names no character is
// U+FFFD); anything else with an "&" stays as written.
std::string captionTextToShow(const SubtitleEntry& entry);

// The bytes of a subtitle file as UTF-8 text, by their byte-order mark:
// UTF-8 (dropped), UTF-16 big-endian ("UTILS.CAPTION_UTF16_INVALID_SIZE"
// for an odd length) or little-endian (a last odd byte ignored); other
// bytes are taken as UTF-8 unchecked. Unpaired surrogates become U+FFFD.
Result<std::string> decodeSubtitleText(std::span<const std::uint8_t> bytes);

}  // namespace qor::media
