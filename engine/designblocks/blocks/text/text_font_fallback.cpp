/*
 * Splits a run at grapheme cluster borders, one pass choosing fallback fonts and another the emoji
 * font. Both walk the clusters from left to right, with `start` as the beginning of the piece
 * still open, and emit that piece when the font has to change. Coverage answers whether a font
 * shows a cluster and lives for one pass. Cluster offsets count from the start of the run's text;
 * piece() turns them into offsets in the resolved text.
 */
#include "engine/designblocks/blocks/text/text_font_fallback.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <deque>
#include <memory>

#include "engine/core/service_registry.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_uri.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/text_service.h"
#include "engine/utils/emoji.h"
#include "engine/utils/font_lookup_table.h"

namespace qor::designblocks {

namespace {

struct Cluster {
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// Pairs neighbouring boundaries: {0, 1, 4} over 4 bytes gives 0 to 1 and 1 to 4. Offsets are
// clamped to the text and empty pairs dropped, so a cluster holds at least one byte, which the
// code reading its first byte or code point relies on.
std::vector<Cluster> clustersOf(text::ITextService& textService, std::string_view bytes) {
  const std::vector<std::int32_t> bounds = textService.getGraphemeBoundaries(std::string(bytes));
  const auto n = std::int32_t(bytes.size());
  std::vector<Cluster> clusters;
  for (std::size_t i = 1; i < bounds.size(); ++i) {
    const std::int32_t start = std::min(bounds[i - 1], n), end = std::min(bounds[i], n);
    if (end > start) clusters.push_back({start, end});
  }
  return clusters;
}

UChar32 firstCodePoint(std::string_view bytes, const Cluster& c) {
  UChar32 cp = 0;
  std::int32_t at = c.start;
  U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(bytes.data()), at, c.end, cp);
  return cp;
}

// No ASCII character is an emoji on its own.
bool isClusterEmoji(std::string_view bytes, const Cluster& c) {
  // Only single bytes are ruled out: a digit has the Unicode Emoji property, but a keycap sequence
  // starting with one is longer and is still tested.
  if (c.end - c.start == 1 && static_cast<unsigned char>(bytes[std::size_t(c.start)]) < 0x80) return false;
  return utils::isEmoji(icu::UnicodeString::fromUTF8(
      icu::StringPiece(bytes.data() + c.start, std::int32_t(c.end - c.start))));
}

// Whether fonts show clusters, for the clusters of one run: each font's face
// is looked up once, and the answer for each ASCII character is kept.
class Coverage {
 public:
  Coverage(core::ServiceRegistry& services, text::ITextService& textService)
      : services_(services), textService_(textService) {}

  // White space always counts as shown, and so does every cluster while the
  // font's face is not available.
  bool covers(const std::string& font, std::string_view bytes, const Cluster& c) {
    // Decided before the font is looked up. In applyFontFallback a space therefore ends an open
    // fallback piece: two uncovered words with a space between them give three pieces.
    if (u_isWhitespace(firstCodePoint(bytes, c))) return true;
    Face& face = faceOf(font);
    if (face.face == nullptr) return true;
    const auto first = static_cast<unsigned char>(bytes[std::size_t(c.start)]);
    const bool ascii = c.end - c.start == 1 && first < 0x80;
    if (ascii && face.ascii[first] >= 0) return face.ascii[first] == 1;
    const bool shown = textService_.fontSupportsText(bytes.data() + c.start, std::size_t(c.end - c.start), face.face);
    if (ascii) face.ascii[first] = shown ? 1 : 0;
    return shown;
  }

 private:
  struct Face {
    std::string uri;
    text::TextShapeData* face = nullptr;
    std::array<std::int8_t, 128> ascii;  // 1 shown, 0 not, -1 not asked yet
  };
  Face& faceOf(const std::string& uri) {
    for (Face& face : faces_) {
      if (face.uri == uri) return face;
    }
    Face& face = faces_.emplace_back();
    face.uri = uri;
    // A null face is kept too, so an unavailable font is asked for once per pass.
    face.face = textService_.getFont(services_, uri);
    face.ascii.fill(-1);
    return face;
  }
  core::ServiceRegistry& services_;
  text::ITextService& textService_;
  // A deque, because growing it at the end leaves references returned by faceOf valid.
  std::deque<Face> faces_;
};

bool isReady(core::ServiceRegistry& services, const std::string& fontUri) {
  auto* fonts = services.getService<text::FontSource>();
  if (fonts == nullptr || fontUri.empty()) return false;
  return fonts->requestFont(services, text::parseFontVariationUri(fontUri).baseUri, false) ==
         text::FontDataState::Ready;
}

TextRunProps piece(const TextRunProps& run, std::int32_t start, std::int32_t end) {
  TextRunProps copy = run;
  copy.runStart = run.runStart + start;
  copy.runEnd = run.runStart + end;
  return copy;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string::npos; }

}  // namespace

std::span<const std::uint32_t> fontLookupTable() {
  // Loaded by the first caller and kept for the life of the process, so returned spans stay valid;
  // a failed load is kept as well and not tried again.
  static const std::unique_ptr<std::vector<std::uint32_t>> table = utils::loadFontLookupTable();
  if (!table) return {};
  return *table;
}

std::vector<TextRunProps> applyFontFallback(core::ServiceRegistry& services, text::ITextService& textService,
                                            std::string_view runText, const TextRunProps& run,
                                            std::span<const std::uint32_t> table, const Text& props,
                                            const settings::QORSettings& settings) {
  const auto n = std::int32_t(runText.size());
  if ((!settings.useSystemFontFallback && settings.fallbackFontUri.empty()) || n == 0) return {run};
  const std::string font = run.font ? *run.font : props.fontFileUri;
  // Coverage is judged against this font, but the ordinary pieces it covers keep run.font, even
  // while the run's own font is not ready.
  std::string primary = !settings.fallbackFontUri.empty() ? settings.fallbackFontUri : settings.defaultFontFileUri;
  if (!font.empty() && isReady(services, font)) primary = font;

  std::vector<TextRunProps> out;
  std::int32_t start = 0;
  std::string segment;  // the open fallback piece's font; empty: none
  bool inFallback = false;
  auto closeWith = [&](std::int32_t end, const std::optional<std::string>& pieceFont) {
    TextRunProps p = piece(run, start, end);
    p.font = pieceFont;
    out.push_back(std::move(p));
  };
  Coverage coverage(services, textService);
  // For a run at bytes 10 to 16 with two covered letters, a 3-byte character the primary font
  // lacks and one more letter, the pieces are 10 to 12 in run.font, 12 to 15 in the fallback font
  // and 15 to 16 in run.font.
  for (const Cluster& c : clustersOf(textService, runText)) {
    if (isClusterEmoji(runText, c)) {
      // With no fallback piece open, an emoji stays in the current piece. Otherwise it is cut out
      // as a piece in the primary font, so it does not end up in the fallback font.
      if (segment.empty()) continue;
      if (start < c.start) closeWith(c.start, segment);
      start = c.start;
      closeWith(c.end, primary);
      segment.clear();
      inFallback = false;
      start = c.end;
      continue;
    }
    const bool own = coverage.covers(primary, runText, c);
    // An open fallback piece goes on while its font shows what the primary font lacks; a new
    // choice is made only when neither font does.
    if ((segment.empty() && !own) || (!segment.empty() && !own && !coverage.covers(segment, runText, c))) {
      std::string chosen;
      if (!settings.fallbackFontUri.empty() && coverage.covers(settings.fallbackFontUri, runText, c)) {
        chosen = settings.fallbackFontUri;
      } else if (settings.useSystemFontFallback) {
        const UChar32 cp = firstCodePoint(runText, c);
        chosen = settings::getFallbackFontFileUri(settings, utils::lookupFallbackFontIndex(table, std::uint32_t(cp)));
      } else {
        chosen = settings.defaultFontFileUri;
      }
      // Fonts from the table or the default setting are not tested for coverage, so a later
      // cluster can lead to the same font again; the open piece then simply grows.
      if (chosen != segment) {
        if (start < c.start) closeWith(c.start, segment.empty() ? run.font : std::optional<std::string>(segment));
        segment = chosen;
        start = c.start;
      }
      inFallback = true;
    } else if (own && inFallback) {
      closeWith(c.start, segment);
      segment.clear();
      inFallback = false;
      start = c.start;
    }
  }
  if (start < n) closeWith(n, segment.empty() ? run.font : std::optional<std::string>(segment));
  if (out.empty()) return {run};
  return out;
}

std::vector<TextRunProps> applyEmojiFont(core::ServiceRegistry& services, text::ITextService& textService,
                                         std::string_view runText, const TextRunProps& run,
                                         const std::string& emojiFontUri, bool force, const Text& props) {
  const auto n = std::int32_t(runText.size());
  if (n == 0 || isBlank(emojiFontUri)) return {run};
  const std::string font = run.font ? *run.font : props.fontFileUri;
  const bool runIsEmojiFont = run.font && *run.font == emojiFontUri;
  std::vector<TextRunProps> out;
  std::int32_t start = 0;
  bool previousEmoji = false;
  auto emojiPiece = [&](std::int32_t end) {
    TextRunProps p = piece(run, start, end);
    p.font = emojiFontUri;
    p.typeface.clear();
    out.push_back(std::move(p));
  };
  auto plainPiece = [&](std::int32_t end) {
    TextRunProps p = piece(run, start, end);
    if (runIsEmojiFont) {
      p.font.reset();
      p.typeface.clear();
    }
    out.push_back(std::move(p));
  };
  Coverage coverage(services, textService);
  for (const Cluster& c : clustersOf(textService, runText)) {
    // A font whose face is not available counts as covering everything, so without `force` its
    // emoji stay in the run's font.
    const bool covered = !force && coverage.covers(font, runText, c);
    const bool emoji = isClusterEmoji(runText, c) && !covered;
    if (emoji) {
      if (!previousEmoji && c.start != start) {
        plainPiece(c.start);
        start = c.start;
      }
      // The cluster reaching the end of the text also emits the open piece, here or in the other
      // branch. With no clusters nothing is emitted, and the run is returned unchanged.
      if (c.end == n && c.end != start) emojiPiece(n);
    } else {
      if (previousEmoji && c.start != start) {
        emojiPiece(c.start);
        start = c.start;
      }
      if (c.end == n && c.end != start) plainPiece(n);
    }
    previousEmoji = emoji;
  }
  if (out.empty()) return {run};
  return out;
}

}  // namespace qor::designblocks
