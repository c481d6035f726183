#include "engine/media/subtitle_parser.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace qor::media {

namespace {

// Pieces of a text split at `delimiter` as repeated line reading splits it:
// empty pieces between two delimiters are kept, a delimiter at the end adds
// no empty piece.
std::vector<std::string_view> splitPieces(std::string_view text, char delimiter) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  return pieces;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// A base-10 number the way strtol reads one (leading white space, a sign,
// digits up to the first other character; none give 0), or nothing when it
// does not fit 64 bits: such a number is unreadable, never wrapped.
std::optional<std::int64_t> readNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Gathered as a negative number, whose range reaches one further.
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, text[i] - '0', &value)) {
      return std::nullopt;
    }
  }
  if (negative) return value;
  if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return -value;
}

// The index of a cue: a number that does not fit 32 bits is unreadable,
// and an unreadable index is 0.
std::int32_t readIndex(std::string_view text) {
  const std::optional<std::int64_t> value = readNumber(text);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return std::int32_t(*value);
}

// Whether a line opens a WebVTT block that holds no cue: a comment, a style
// sheet or a region definition ("NOTE", "STYLE" or "REGION", alone or
// followed by white space).
bool opensNonCueBlock(std::string_view line) {
  for (const std::string_view keyword : {std::string_view("NOTE"), std::string_view("STYLE"), std::string_view("REGION")}) {
    if (line.starts_with(keyword) && (line.size() == keyword.size() || line[keyword.size()] == ' ' ||
                                      line[keyword.size()] == '\t')) {
      return true;
    }
  }
  return false;
}

// Hides, as "~", everything within the two kinds of brackets (the brackets
// too), nesting counted per kind; the first kind is not looked for inside
// the second.
void hideBracketed(std::string& text, char open1, char close1, char open2, char close2) {
  int first = 0;
  int second = 0;
  for (char& c : text) {
    if (c == open1 && second == 0) {
      ++first;
      c = '~';
    } else if (first > 0) {
      if (c == close1) --first;
      c = '~';
    } else if (c == open2) {
      ++second;
      c = '~';
    } else if (second > 0) {
      if (c == close2) --second;
      c = '~';
    }
  }
}

// How far back from a colon a speaker name is looked for; a longer run is
// no name.
constexpr std::size_t kMaxSpeakerScan = 256;

// Where the speaker name before the colon at `colon` of `text` starts, or
// nothing when the colon separates no speaker.
std::optional<std::size_t> speakerStart(std::string_view text, std::size_t colon) {
  const std::ptrdiff_t begin = std::ptrdiff_t(colon) - (text[colon - 1] == ' ' ? 2 : 1);
  if (begin < 0) return 0;
  std::size_t remembered = 0;
  bool passedCapital = false;
  for (std::ptrdiff_t at = begin; at >= 0; --at) {
    if (std::size_t(begin - at) > kMaxSpeakerScan) return std::nullopt;
    const auto pos = std::size_t(at);
    if (pos == 0) return !passedCapital || isUpper(text[0]) ? 0 : remembered;
    const char c = text[pos];
    if (c == '.' || c == '!' || c == ',' || c == '?') return pos + 1;
    if (c == ' ') {
      if (!isUpper(text[pos + 1])) return std::nullopt;
      remembered = pos;
      passedCapital = true;
    }
  }
  return 0;
}

// A speaker's name holds a letter (every character beyond ASCII counts as
// one): the digits of a time such as "10:30" name no one.
bool namesSomeone(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0x80;
  });
}

// Removes "NAME: " prefixes. The text is rewritten into `out` as the scan
// goes, so that every removal is a cut of its end.
std::string removeSpeakers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;
  while (next < text.size()) {
    const char c = text[next];
    if (c == '\0') {
      out.append(text.substr(next));
      break;
    }
    const std::size_t colon = out.size();
    std::optional<std::size_t> start;
    if (c == ':' && colon > 0) start = speakerStart(out, colon);
    if (start && !namesSomeone(std::string_view(out).substr(*start, colon - *start))) start.reset();
    if (!start) {
      out.push_back(c);
      ++next;
      continue;
    }
    const bool spaceFollows = next + 1 < text.size() && text[next + 1] == ' ';
    out.resize(*start);
    // The scan goes on after what now stands at the start: the colon, or
    // the space that followed it.
    out.push_back(spaceFollows ? ' ' : ':');
    next += spaceFollows ? 2 : 1;
  }
  return out;
}

std::string collapseWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (isSpace(c) && !out.empty() && isSpace(out.back())) continue;
    out.push_back(c);
  }
  const auto first = std::find_if_not(out.begin(), out.end(), isSpace);
  const auto last = std::find_if_not(out.rbegin(), out.rend(), isSpace).base();
  return first < last ? std::string(first, last) : std::string();
}

// The start and end texts of a cue: the first and third pieces of its
// timing lines glued together, split at spaces. Kept piece by piece as the
// lines arrive.
class TimingPieces {
 public:
  void append(std::string_view line) {
    for (const char c : line) {
      if (c == ' ') {
        if (pieces_.size() < 3) pieces_.push_back(std::move(current_));
        ++completed_;
        current_.clear();
      } else if (completed_ < 3) {
        current_.push_back(c);
      }
    }
  }
  // The first and third pieces once there are three.
  std::optional<std::pair<std::string, std::string>> startAndEnd() const {
    if (completed_ >= 3) return std::pair(pieces_[0], pieces_[2]);
    if (completed_ == 2 && !current_.empty()) return std::pair(pieces_[0], current_);
    return std::nullopt;
  }
  void clear() { *this = TimingPieces(); }

 private:
  std::vector<std::string> pieces_;
  std::string current_;
  std::size_t completed_ = 0;
};

class SubRipParser {
 public:
  explicit SubRipParser(std::size_t maxEntries) : maxEntries_(maxEntries) {}

  void line(std::string text) {
    std::erase(text, '\r');
    if (text.empty()) return endBlock();
    if (firstLine_) {
      firstLine_ = false;
      if (text.starts_with("WEBVTT") || text.starts_with("VTT")) {
        webvtt_ = text.starts_with("WEBVTT");
        return;
      }
    }
    // A comment, style or region block goes up to its blank line unread.
    if (skippingBlock_) return;
    const bool timing = text.find("-->") != std::string::npos;
    if (lineState_ == 0) {
      if (!timing && opensNonCueBlock(text)) {
        skippingBlock_ = true;
        return;
      }
      if (!timing) {
        index_ = readIndex(text);
        lineState_ = 1;
        return;
      }
      index_ = ++automaticIndex_;
      lineState_ = 1;
    }
    if (timing) {
      timing_.append(text);
    } else {
      if (!text_.empty()) text_.push_back(' ');
      text_ += text;
    }
    ++lineState_;
  }

  ParsedSubtitles finish() {
    takeTimes();
    if (index_ >= 0 && !text_.empty()) emit();
    return {std::move(entries_), cueCount_};
  }

 private:
  // The start and end texts follow the block's timing lines once they make
  // three pieces (taken when the block ends, as gluing only adds pieces).
  void takeTimes() {
    if (auto texts = timing_.startAndEnd()) std::tie(start_, end_) = std::move(*texts);
  }
  void endBlock() {
    takeTimes();
    if (index_ >= 0) emit();
    // The start and end texts stay for a following block without timing.
    timing_.clear();
    text_.clear();
    index_ = -1;
    lineState_ = 0;
    skippingBlock_ = false;
  }
  // Cues beyond the most asked for are counted, not kept.
  void emit() {
    ++cueCount_;
    if (entries_.size() >= maxEntries_) return;
    SubtitleEntry entry;
    entry.index = index_;
    entry.startMs = parseSubtitleTimestamp(start_);
    entry.endMs = parseSubtitleTimestamp(end_);
    entry.text = text_;
    entry.captionText = extractCaptionText(text_, false, false);
    entry.webvtt = webvtt_;
    entries_.push_back(std::move(entry));
  }

  std::size_t maxEntries_;
  std::size_t cueCount_ = 0;
  std::vector<SubtitleEntry> entries_;
  bool skippingBlock_ = false;
  std::int32_t index_ = -1;
  std::int64_t lineState_ = 0;
  std::int32_t automaticIndex_ = 0;
  bool firstLine_ = true;
  bool webvtt_ = false;
  TimingPieces timing_;
  std::string start_;
  std::string end_;
  std::string text_;
};

void appendUTF8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(char(code));
  } else if (code < 0x800) {
    out.push_back(char(0xC0 | (code >> 6)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(char(0xE0 | (code >> 12)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (code >> 18)));
    out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
}

std::string utf16ToUTF8(std::span<const std::uint8_t> bytes, bool bigEndian) {
  const std::size_t count = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    return bigEndian ? (std::uint32_t(bytes[2 * i]) << 8) | bytes[2 * i + 1]
                     : (std::uint32_t(bytes[2 * i + 1]) << 8) | bytes[2 * i];
  };
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t first = unit(i);
    if (first >= 0xD800 && first < 0xDC00 && i + 1 < count) {
      const std::uint32_t second = unit(i + 1);
      if (second >= 0xDC00 && second < 0xE000) {
        appendUTF8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        ++i;
        continue;
      }
    }
    appendUTF8(out, first >= 0xD800 && first < 0xE000 ? 0xFFFD : first);
  }
  return out;
}

// The character a numeric reference's digits name ("233", "xE9"), U+FFFD
// for one that names none; nothing when they are no number.
std::optional<std::uint32_t> numericReference(std::string_view digits) {
  const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
  if (hex) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t code = 0;
  bool beyond = false;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    beyond = beyond || code > 0x10FFFF;
    if (!beyond) code = code * (hex ? 16 : 10) + std::uint32_t(digit);
  }
  if (beyond || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0xFFFD;
  return code;
}

// The text with the character references of WebVTT read.
std::string readCharacterReferences(std::string_view text) {
  static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"nbsp", 0xA0}, {"lrm", 0x200E}, {"rlm", 0x200F}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = text[i] == '&' ? text.find(';', i + 1) : std::string_view::npos;
    // The longest reference is "&#x10FFFF;" (leading zeros aside) or a name.
    if (end == std::string_view::npos || end - i > 32) {
      out.push_back(text[i++]);
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    std::optional<std::uint32_t> code;
    if (name.starts_with('#')) {
      code = numericReference(name.substr(1));
    } else {
      for (const auto& [known, value] : kNamed) {
        if (name == known) code = value;
      }
    }
    if (!code) {
      out.push_back(text[i++]);
      continue;
    }
    appendUTF8(out, *code);
    i = end + 1;
  }
  return out;
}

}  // namespace

std::string captionTextToShow(const SubtitleEntry& entry) {
  std::string shown = entry.captionText.empty() ? extractCaptionText(entry.text, true, true) : entry.captionText;
  return entry.webvtt ? readCharacterReferences(shown) : shown;
}

ParsedSubtitles parseSubtitles(std::string_view text, std::size_t maxEntries) {
  SubRipParser parser(maxEntries);
  // Lines are read one by one, never split into a list first.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    parser.line(std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return parser.finish();
}

std::vector<SubtitleEntry> parseSubtitles(std::string_view text) {
  return parseSubtitles(text, std::numeric_limits<std::size_t>::max()).entries;
}

std::int64_t parseSubtitleTimestamp(std::string_view text) {
  const auto parts = splitPieces(text, ':');
  if (parts.size() < 2) return 0;
  const bool withHours = parts.size() >= 3;
  const std::optional<std::int64_t> hours = withHours ? readNumber(parts[0]) : 0;
  const std::optional<std::int64_t> minutes = readNumber(parts[withHours ? 1 : 0]);
  const std::string_view secondsPart = parts[withHours ? 2 : 1];
  const char separator = secondsPart.find('.') != std::string_view::npos ? '.' : ',';
  const auto fraction = splitPieces(secondsPart, separator);
  const std::optional<std::int64_t> seconds = fraction.size() >= 2 ? readNumber(fraction[0]) : 0;
  const std::optional<std::int64_t> millis = fraction.size() >= 2 ? readNumber(fraction[1]) : 0;
  // A number or a sum that does not fit 64 bits makes the timestamp
  // unreadable: 0 ms.
  if (!hours || !minutes || !seconds || !millis) return 0;
  std::int64_t total = 0;
  for (const auto& [count, unit] : {std::pair(*hours, std::int64_t(3600000)), std::pair(*minutes, std::int64_t(60000)),
                                   std::pair(*seconds, std::int64_t(1000)), std::pair(*millis, std::int64_t(1))}) {
    std::int64_t part = 0;
    if (__builtin_mul_overflow(count, unit, &part) || __builtin_add_overflow(total, part, &total)) return 0;
  }
  return total;
}

std::string extractCaptionText(std::string_view text, bool keepNonDialogue, bool keepSpeakerNames) {
  std::string hidden(text);
  hideBracketed(hidden, '<', '>', '{', '}');
  if (!keepNonDialogue) hideBracketed(hidden, '(', ')', '[', ']');
  std::erase(hidden, '~');
  if (!keepSpeakerNames) hidden = removeSpeakers(hidden);
  return collapseWhiteSpace(hidden);
}

Result<std::string> decodeSubtitleText(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + 3, n - 3);
  }
  if (n >= 3 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    if (n % 2 != 0) return makeError(ErrorId::UTILS_CAPTION_UTF16_INVALID_SIZE);
    return utf16ToUTF8(bytes.subspan(2), true);
  }
  if (n >= 3 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16ToUTF8(bytes.subspan(2), false);
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

}  // namespace qor::media
