#include "engine/gfx/pdf/document_colors_writing.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/pdf/document_colors.h"
#include "engine/gfx/pdf/held_fill.h"
#include "engine/gfx/pdf/blend_groups.h"
#include "engine/gfx/pdf/compact_writer.h"
#include "engine/gfx/pdf/content_parts.h"
#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/name.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/page_streams.h"
#include "engine/gfx/pdf/streams.h"
#include "engine/gfx/pdf/syntax.h"
#include "engine/gfx/pdf/transparency_use.h"
#include "engine/gfx/pdf/qpdf_output.h"
#include "engine/gfx/codec/zlib_stream.h"
#include "engine/utils/usable_cores.h"

namespace qor::gfx {

namespace {

// What the rewrite throws where a file's objects are not as it reads them.
struct UnreadLayout {};

// A number as content streams write it: at most six places, no exponent.
std::string number(double v) {
  if (!std::isfinite(v)) v = 0.0;
  char text[64];
  // As "%.6f" writes it in the C locale, without printf's cost.
  const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
  std::string out(text, written.ptr);
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string numbers(const auto& values) {
  std::string out;
  for (const float v : values) out += number(std::clamp(double(v), 0.0, 1.0)) + " ";
  return out;
}

// The colour spaces and graphics states the rewritten streams name, made
// once for the document as objects of their own.
class Inks {
 public:
  Inks(PdfObjectEdits& edits, const DocumentColors& colors) : edits_(edits) {
    for (const auto& entry : colors.entries()) {
      anyOverprint_ = anyOverprint_ || entry.info.flag2;
      anyArtworkInk_ = anyArtworkInk_ || !entry.info.underlayer;
      anyUnderlayer_ = anyUnderlayer_ || entry.info.underlayer;
    }
  }
  bool anyOverprint() const { return anyOverprint_; }
  // Whether the artwork draws in an ink (the underlayer's alone does not
  // count: the artwork's colours blend as they do without it).
  bool anyArtworkInk() const { return anyArtworkInk_; }
  bool anyUnderlayer() const { return anyUnderlayer_; }

  // The resource name of the colour space of a spot colour record: its
  // separation.
  std::string space(const SpotColorInfo& info) {
    const auto alternate = info.hasCMYK ? std::vector<float>(info.cmyk.begin(), info.cmyk.end())
                                        : std::vector<float>(info.rgb.begin(), info.rgb.end());
    const auto key = std::make_tuple(info.name, info.hasCMYK, alternate);
    const auto found = spaces_.find(key);
    if (found != spaces_.end()) return found->second.first;
    const std::string name = "/Ink" + std::to_string(spaces_.size());
    spaces_.emplace(key, std::make_pair(name, edits_.add(separation(info, alternate))));
    return name;
  }
  PdfObjectId spaceObject(const std::string& name) const {
    for (const auto& [key, entry] : spaces_) {
      if (entry.first == name) return entry.second;
    }
    return {};
  }

  // The graphics state that sets the fill and stroke overprint.
  std::string overprint(bool fill, bool stroke) {
    const std::string name = std::string("/Op") + (fill ? "1" : "0") + (stroke ? "1" : "0");
    if (!states_.contains(name)) {
      states_.emplace(name, edits_.add(std::string("\n<< /Type /ExtGState /OP ") + (stroke ? "true" : "false") +
                                       " /op " + (fill ? "true" : "false") + " /OPM 1 >>\nendobj\n"));
    }
    return name;
  }
  PdfObjectId stateObject(const std::string& name) const { return states_.at(name); }

  // The graphics state that sets the blend mode `mode` (a name).
  std::string blend(const std::string& mode) {
    const auto found = blends_.find(mode);
    if (found != blends_.end()) return found->second;
    const std::string name = "/Bm" + std::to_string(blends_.size());
    blends_.emplace(mode, name);
    states_.emplace(name, edits_.add("\n<< /Type /ExtGState /BM " + mode + " >>\nendobj\n"));
    return name;
  }

 private:
  static std::string separation(const SpotColorInfo& info, const std::vector<float>& alternate) {
    const std::string white = info.hasCMYK ? "[0 0 0 0]" : "[1 1 1]";
    return "\n[/Separation " + pdfNameSyntax(info.name) + (info.hasCMYK ? " /DeviceCMYK" : " /DeviceRGB") +
           " << /FunctionType 2 /Domain [0 1] /C0 " + white + " /C1 [" + numbers(alternate) + "] /N 1 >>]\nendobj\n";
  }

  PdfObjectEdits& edits_;
  bool anyOverprint_ = false;
  bool anyArtworkInk_ = false;
  bool anyUnderlayer_ = false;
  std::map<std::tuple<std::string, bool, std::vector<float>>, std::pair<std::string, PdfObjectId>> spaces_;
  std::map<std::string, PdfObjectId> states_;
  std::map<std::string, std::string> blends_;
};

// Whether the fill or stroke overprints, as far as a stream knows: a form
// starts from the state of whoever draws it.
enum class Overprint : std::uint8_t { Off, On, Unknown };

// What a stream's graphics state says, as far as the rewrite follows it.
struct DrawState {
  Overprint fill = Overprint::Off;
  Overprint stroke = Overprint::Off;
  // The blend mode the stream's own graphics states set last.
  std::string blend = "/Normal";
  // Whether the rewrite has set Multiply for an underlayer's draw.
  bool multiplied = false;
  // The held fill whose key is the fill colour, if any.
  const HeldFill* held = nullptr;
};

// What the rewrite throws where a held fill's stand-in is not drawn as the
// triangle it is.
struct UnplacedHeldFill {};

// The fill operators.
bool fills(std::string_view op) {
  for (const std::string_view fill : {"f", "F", "f*", "B", "B*", "b", "b*"}) {
    if (op == fill) return true;
  }
  return false;
}

// The path construction operators: whether they take a point (m and l),
// or nothing for another operator.
std::optional<bool> takesPoint(std::string_view op) {
  if (op == "m" || op == "l") return true;
  for (const std::string_view other : {"c", "v", "y", "re", "h"}) {
    if (op == other) return false;
  }
  return std::nullopt;
}

// The painting operators after which a draw in an underlayer's colour is
// done.
bool paints(std::string_view op) {
  for (const std::string_view paint : {"f", "F", "f*", "B", "B*", "b", "b*", "S", "s", "Tj", "TJ", "'", "\""}) {
    if (op == paint) return true;
  }
  return false;
}

// Rewrites one content stream's colour operators of key colours and keeps
// the overprint of each draw to its colour's. An underlayer's fills, which
// Cairo draws in the normal way, multiply onto what lies under them: its
// white adds only its ink, and the artwork keeps the groups and the
// transparency it has without it. Everything else is copied as it is.
class InkFilter {
 public:
  // `blendModes`: the blend mode of each of the stream's graphics states
  // that sets one (transparency_use.h), followed where an underlayer
  // multiplies.
  InkFilter(const DocumentColors& colors, Inks& inks, bool form,
            const std::map<std::string, std::string>* blendModes = nullptr)
      : colors_(colors), inks_(inks), blendModes_(blendModes), form_(form) {
    if (form) {
      state_.fill = Overprint::Unknown;
      state_.stroke = Overprint::Unknown;
    }
  }

  const std::vector<std::string>& spaces() const { return spaces_; }
  const std::vector<std::string>& states() const { return states_; }
  // Where the rewritten stream holds the outlines of held fills, which
  // may be parted after any of their lines.
  const std::vector<PartableRange>& heldRanges() const { return heldRanges_; }

  // The rewritten stream, or nothing when nothing in it changes.
  std::optional<std::string> rewrite(std::string_view data) {
    data_ = data;
    out_.clear();
    copied_ = 0;
    operandsStart_ = 0;
    ContentScanner scanner(data);
    std::array<ContentToken, 3> operands{};
    std::size_t count = 0;
    while (const auto token = scanner.next()) {
      if (token->kind != ContentToken::Kind::Operator) {
        // An inline image paints as a fill that names no colour.
        if (scanner.text(*token).starts_with("BI")) paintsWithoutKeyColor(false);
        operands[count % 3] = *token;
        ++count;
        continue;
      }
      const std::string_view op = scanner.text(*token);
      if (const auto stroke = setsOtherColor(op)) {
        if (!*stroke) state_.held = nullptr;
        paintsWithoutKeyColor(*stroke);
      } else if (op == "Do" || op == "sh") {
        paintsWithoutKeyColor(false);
      } else if (const auto point = takesPoint(op)) {
        followPath(op, *point, operands, count);
      } else if (paints(op)) {
        if (state_.held != nullptr && fills(op)) placeHeldFill(token->end);
        if (state_.multiplied) restoreBlend(token->end);
        pathStart_.reset();
      } else if (op == "n") {
        pathStart_.reset();
      } else if (op == "gs" && count >= 1) {
        followState(scanner.text(operands[(count - 1) % 3]));
      } else if (op == "q") {
        saved_.push_back(state_);
      } else if (op == "Q" && !saved_.empty()) {
        state_ = saved_.back();
        saved_.pop_back();
      } else if (op == "rg" || op == "RG") {
        const DocumentColors::Entry* entry = nullptr;
        if (count >= 3) entry = keyColor({operands[(count - 3) % 3], operands[(count - 2) % 3], operands[(count - 1) % 3]});
        handleColor(entry, op == "RG", operands[(count - 3) % 3].begin, token->end);
      }
      count = 0;
      operandsStart_ = token->end;
    }
    if (!changed_) return std::nullopt;
    out_.append(data_.substr(copied_));
    return std::move(out_);
  }

 private:
  // A path construction operator `op` after `count` operands (the last
  // three of them in `operands`): where a path starts, and the points of a
  // path of lines.
  void followPath(std::string_view op, bool point, const std::array<ContentToken, 3>& operands, std::size_t count) {
    if (!pathStart_) {
      pathStart_ = operandsStart_;
      pathPoints_.clear();
      pathOfLines_ = true;
    }
    if (op == "h") return;
    glm::dvec2 p{};
    if (!point || count < 2 || !numberOf(operands[(count - 2) % 3], p.x) || !numberOf(operands[(count - 1) % 3], p.y)) {
      pathOfLines_ = false;
      return;
    }
    pathPoints_.push_back(p);
  }

  // The held fill's outline in place of its stand-in, the path that ends
  // in the fill operator that ends at `end`.
  void placeHeldFill(std::size_t end) {
    // Cairo may draw the line that closes the triangle.
    if (pathPoints_.size() == 4 && pathPoints_[3] == pathPoints_[0]) pathPoints_.pop_back();
    if (!pathStart_ || !pathOfLines_ || pathPoints_.size() != 3) throw UnplacedHeldFill();
    copyTo(*pathStart_);
    out_ += '\n';
    const std::size_t start = out_.size();
    appendHeldFillOperators(out_, *state_.held, {pathPoints_[0], pathPoints_[1], pathPoints_[2]});
    heldRanges_.emplace_back(start, out_.size());
    copied_ = end;
    changed_ = true;
  }

  bool numberOf(const ContentToken& token, double& value) const {
    if (token.kind != ContentToken::Kind::Number) return false;
    const char* begin = data_.data() + token.begin;
    const char* end = data_.data() + token.end;
    if (begin != end && *begin == '+') ++begin;
    return std::from_chars(begin, end, value).ec == std::errc();
  }

  const DocumentColors::Entry* keyColor(const std::array<ContentToken, 3>& tokens) const {
    std::array<double, 3> value{};
    for (std::size_t i = 0; i < 3; ++i) {
      if (tokens[i].kind != ContentToken::Kind::Number) return nullptr;
      const char* begin = data_.data() + tokens[i].begin;
      const char* end = data_.data() + tokens[i].end;
      // from_chars takes no leading plus.
      if (begin != end && *begin == '+') ++begin;
      if (std::from_chars(begin, end, value[i]).ec != std::errc()) return nullptr;
    }
    return colors_.find(value[0], value[1], value[2]);
  }

  // Whether `op` sets a colour other than by RGB operands (a pattern, a
  // colour space, grey or CMYK): true for the stroke's, false for the
  // fill's, nothing for any other operator.
  static std::optional<bool> setsOtherColor(std::string_view op) {
    for (const std::string_view fill : {"cs", "sc", "scn", "g", "k"}) {
      if (op == fill) return false;
    }
    for (const std::string_view stroke : {"CS", "SC", "SCN", "G", "K"}) {
      if (op == stroke) return true;
    }
    return std::nullopt;
  }

  // Before a colour that is no key colour, or a picture, a shading or a
  // form that paints without one: its draws do not overprint, and a fill
  // in it blends as the stream says.
  void paintsWithoutKeyColor(bool stroke) {
    setOverprint(stroke, false);
    if (!stroke && state_.multiplied) restoreBlend(operandsStart_);
  }

  // A graphics state of the stream's own: the blend mode it sets is the
  // stream's from here on.
  void followState(std::string_view name) {
    if (blendModes_ == nullptr) return;
    const auto mode = blendModes_->find(std::string(name));
    if (mode == blendModes_->end()) return;
    state_.blend = mode->second;
    state_.multiplied = false;
  }

  // The stream's blend mode again, set at `at` (before the operands of the
  // operator at hand, or after a painting operator).
  void restoreBlend(std::size_t at) {
    const std::string name = inks_.blend(state_.blend);
    if (std::find(states_.begin(), states_.end(), name) == states_.end()) states_.push_back(name);
    copyTo(at);
    out_ += (at == operandsStart_ ? "" : "\n") + name + (at == operandsStart_ ? " gs " : " gs");
    state_.multiplied = false;
    changed_ = true;
  }

  // A colour operator ending at `end` whose operands begin at `begin`;
  // `entry` is the record of its key colour, if any.
  void handleColor(const DocumentColors::Entry* entry, bool stroke, std::size_t begin, std::size_t end) {
    setOverprint(stroke, entry != nullptr && entry->info.flag2);
    if (!stroke) state_.held = entry != nullptr ? colors_.heldFill(*entry) : nullptr;
    if (!stroke && entry != nullptr && entry->info.underlayer) {
      if (!state_.multiplied) {
        useState(inks_.blend("/Multiply"));
        state_.multiplied = true;
      }
    } else if (!stroke && state_.multiplied) {
      restoreBlend(operandsStart_);
    }
    if (entry == nullptr) return;
    copyTo(begin);
    copied_ = end;
    changed_ = true;
    const SpotColorInfo& info = entry->info;
    if (info.isProcessColor) {
      out_ += numbers(info.cmyk) + (stroke ? "K" : "k");
      return;
    }
    const std::string name = inks_.space(info);
    if (std::find(spaces_.begin(), spaces_.end(), name) == spaces_.end()) spaces_.push_back(name);
    const double tint = std::isnan(info.tint) ? 0.0 : std::clamp(double(info.tint), 0.0, 1.0);
    out_ += name + (stroke ? " CS " : " cs ") + number(tint) + (stroke ? " SCN" : " scn");
  }

  // Before a colour is set: the overprint of its draws, written when it
  // differs from the state so far (a form's unknown state counts as
  // differing; the other kind of draw is then taken as not overprinting).
  void setOverprint(bool stroke, bool overprint) {
    if (!inks_.anyOverprint()) return;
    const Overprint wanted = overprint ? Overprint::On : Overprint::Off;
    Overprint& slot = stroke ? state_.stroke : state_.fill;
    if (slot == wanted) return;
    slot = wanted;
    Overprint& other = stroke ? state_.fill : state_.stroke;
    if (other == Overprint::Unknown) other = Overprint::Off;
    useState(inks_.overprint(state_.fill == Overprint::On, state_.stroke == Overprint::On));
  }

  // Sets a graphics state before the operands of the operator at hand.
  void useState(const std::string& name) {
    if (std::find(states_.begin(), states_.end(), name) == states_.end()) states_.push_back(name);
    copyTo(operandsStart_);
    out_ += name + " gs ";
    changed_ = true;
  }

  void copyTo(std::size_t at) {
    if (at <= copied_) return;
    out_.append(data_.substr(copied_, at - copied_));
    copied_ = at;
  }

  const DocumentColors& colors_;
  Inks& inks_;
  std::string_view data_;
  std::string out_;
  // The stream is copied up to here; the operands of the operator at hand
  // begin after this.
  std::size_t copied_ = 0;
  std::size_t operandsStart_ = 0;
  const std::map<std::string, std::string>* blendModes_;
  DrawState state_;
  std::vector<DrawState> saved_;
  // Where the path being built starts (before its first operator's
  // operands), its points, and whether it is all lines.
  std::optional<std::size_t> pathStart_;
  std::vector<glm::dvec2> pathPoints_;
  bool pathOfLines_ = false;
  std::vector<std::string> spaces_;
  std::vector<std::string> states_;
  std::vector<PartableRange> heldRanges_;
  bool form_ = false;
  bool changed_ = false;
};

// The number that ends just before `end` (after spaces), moving `end` to
// its start; nothing when the token there is no number.
std::optional<double> numberBefore(std::string_view data, std::size_t& end) {
  std::size_t at = end;
  while (at > 0 && isPdfSpace(data[at - 1])) --at;
  const std::size_t last = at;
  while (at > 0 && std::string_view("0123456789.+-").find(data[at - 1]) != std::string_view::npos) --at;
  if (at == last || (at > 0 && isPdfRegular(data[at - 1]))) return std::nullopt;
  end = at;
  return std::strtod(std::string(data.substr(at, last - at)).c_str(), nullptr);
}

// Whether a content stream may set a key colour: an "rg" or "RG" operator
// after three numbers that name one. A look at the bytes without their
// tokens: such bytes inside a string make it answer true too, which costs
// only the full pass; the colour operators of the streams Cairo writes (no
// comments among operands) are never missed.
bool mayNameKeyColor(std::string_view data, const DocumentColors& colors) {
  for (const std::string_view op : {std::string_view("rg"), std::string_view("RG")}) {
    for (std::size_t at = data.find(op); at != std::string_view::npos; at = data.find(op, at + 1)) {
      if (at == 0 || isPdfRegular(data[at - 1]) || (at + 2 < data.size() && isPdfRegular(data[at + 2]))) continue;
      std::size_t end = at;
      const auto b = numberBefore(data, end);
      const auto g = b ? numberBefore(data, end) : std::nullopt;
      const auto r = g ? numberBefore(data, end) : std::nullopt;
      if (r && colors.find(*r, *g, *b) != nullptr) return true;
    }
  }
  return false;
}

// Adds what a rewritten stream names to the resources of the page or form
// `owner`.
void addResources(PdfObjectEdits& edits, const PdfObjectId& owner, const InkFilter& filter, const Inks& inks) {
  const auto resources = edits.madeChild({owner, {}}, "/Resources");
  if (!resources) throw UnreadLayout();
  const auto add = [&](std::string_view kind, const std::vector<std::string>& names, auto object) {
    if (names.empty()) return;
    const auto entries = edits.madeChild(*resources, kind);
    if (!entries) throw UnreadLayout();
    for (const std::string& name : names) edits.setEntry(*entries, name, object(name).reference());
  };
  add("/ColorSpace", filter.spaces(), [&](const std::string& name) { return inks.spaceObject(name); });
  add("/ExtGState", filter.states(), [&](const std::string& name) { return inks.stateObject(name); });
}

// A content stream's new data, compressed (at libdeflate's first level:
// the rewritten streams are as small as Cairo's; higher ones take longer
// for a hundredth less) by the rewrite's one compressor (making one is a
// tenth of what a page's stream costs to compress).
std::string streamBody(const PdfStream& stream, const std::string& data, ZlibCompressor& compressor) {
  const ZlibStream compressed =
      compressor.compress(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (compressed.size == 0) return pdfStreamBody(stream, data, false);
  return pdfStreamBody(stream, std::string_view(reinterpret_cast<const char*>(compressed.bytes.get()), compressed.size),
                       true);
}

// A stream's body with data compressed already (stored as it is where
// `compressed` is empty).
std::string streamBody(const PdfStream& stream, std::string_view data, const ZlibStream& compressed) {
  if (compressed.size == 0) return pdfStreamBody(stream, data, false);
  return pdfStreamBody(stream, std::string_view(reinterpret_cast<const char*>(compressed.bytes.get()), compressed.size),
                       true);
}

// What one rewrite of a document uses throughout.
struct Rewrite {
  PdfObjectEdits& edits;
  const DocumentColors& colors;
  Inks& inks;
  PdfStreamDecoder decoder;
  ZlibCompressor compressor{1};

  // The decoded data of a stream of the document.
  std::string decoded(const PdfObjectId& object) {
    const auto stream = pdfStream(edits, object);
    auto data = stream ? decoder.decoded(*stream) : std::nullopt;
    if (!data) throw UnreadLayout();
    return std::move(*data);
  }

  void replace(const PdfObjectId& object, const std::string& data) {
    const auto stream = pdfStream(edits, object);
    if (!stream) throw UnreadLayout();
    edits.replace(object, streamBody(*stream, data, compressor));
  }

  // The page's contents as `data` parted at `cuts`, compressed side by
  // side: `first` takes the first part, new streams the others.
  void replaceParted(const PdfObjectId& page, const PdfObjectId& first, std::string_view data,
                     const std::vector<std::size_t>& cuts) {
    const std::vector<ZlibStream> parts = compressedParts(data, cuts, 1);
    std::string contents = "[";
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const PdfObjectId object = k == 0 ? first : edits.add("\n<< /Length 0 >>\nstream\n\nendstream\nendobj\n");
      const auto stream = pdfStream(edits, object);
      if (!stream) throw UnreadLayout();
      const std::size_t begin = k == 0 ? 0 : cuts[k - 1];
      const std::size_t end = k < cuts.size() ? cuts[k] : data.size();
      edits.replace(object, streamBody(*stream, data.substr(begin, end - begin), parts[k]));
      if (k > 0) contents += ' ';
      contents += object.reference();
    }
    contents += ']';
    edits.setEntry({page, {}}, "/Contents", contents);
  }
};

// A page's content streams: its one stream, or those of an array, each a
// reference.
std::vector<PdfObjectId> pageContents(const PdfObjectEdits& edits, const PdfObjectId& page, bool& single) {
  const auto found = edits.dictionary({page, {}});
  if (!found) throw UnreadLayout();
  const auto contents = found->dict.value("/Contents");
  single = false;
  if (!contents) return {};
  if (const auto object = pdfReference(*contents)) {
    single = true;
    return {*object};
  }
  std::vector<PdfObjectId> out;
  ContentScanner scanner(*contents);
  const auto open = scanner.next();
  if (!open || scanner.text(*open) != "[") throw UnreadLayout();
  std::size_t begin = scanner.position();
  while (const auto token = scanner.next()) {
    if (scanner.text(*token) == "]") return out;
    if (scanner.text(*token) != "R") continue;
    const auto object = pdfReference(contents->substr(begin, token->end - begin));
    if (!object) throw UnreadLayout();
    out.push_back(*object);
    begin = token->end;
  }
  throw UnreadLayout();
}

// The pages' streams that set key colours. A page of one content stream
// (as Cairo writes them) takes its new data in place, one of several a new
// stream of all of them.
void rewritePages(Rewrite& rewrite, const std::vector<PdfObjectId>& pages) {
  for (const PdfObjectId& page : pages) {
    bool single = false;
    const std::vector<PdfObjectId> streams = pageContents(rewrite.edits, page, single);
    if (streams.empty()) continue;
    std::string data;
    for (const PdfObjectId& stream : streams) {
      if (!data.empty()) data += '\n';
      data += rewrite.decoded(stream);
    }
    if (!mayNameKeyColor(data, rewrite.colors)) continue;
    const auto blendModes = rewrite.inks.anyUnderlayer() ? blendModesOf(rewrite.edits, page)
                                                         : std::map<std::string, std::string>();
    InkFilter filter(rewrite.colors, rewrite.inks, false, &blendModes);
    const auto rewritten = filter.rewrite(data);
    if (!rewritten) continue;
    const std::vector<std::size_t> cuts =
        contentCuts(*rewritten, filter.heldRanges(),
                    std::min<std::size_t>(std::size_t(utils::usableCores()), kMaxContentParts), kMinContentPart);
    if (!cuts.empty()) {
      const PdfObjectId first =
          single ? streams.front() : rewrite.edits.add("\n<< /Length 0 >>\nstream\n\nendstream\nendobj\n");
      rewrite.replaceParted(page, first, *rewritten, cuts);
    } else if (single) {
      rewrite.replace(streams.front(), *rewritten);
    } else {
      const PdfObjectId made = rewrite.edits.add("\n<< /Length 0 >>\nstream\n\nendstream\nendobj\n");
      rewrite.replace(made, *rewritten);
      rewrite.edits.setEntry({page, {}}, "/Contents", made.reference());
    }
    addResources(rewrite.edits, page, filter, rewrite.inks);
  }
}

// The forms and patterns, in the state of their callers: rewritten where
// they set key colours and, while overprint states are in play, all of
// them.
void rewriteForms(Rewrite& rewrite, const std::vector<PdfObjectId>& forms) {
  for (const PdfObjectId& form : forms) {
    const std::string data = rewrite.decoded(form);
    if (!rewrite.inks.anyOverprint() && !mayNameKeyColor(data, rewrite.colors)) continue;
    const auto blendModes = rewrite.inks.anyUnderlayer() ? blendModesOf(rewrite.edits, form)
                                                         : std::map<std::string, std::string>();
    InkFilter filter(rewrite.colors, rewrite.inks, true, &blendModes);
    const auto rewritten = filter.rewrite(data);
    if (!rewritten) continue;
    rewrite.replace(form, *rewritten);
    addResources(rewrite.edits, form, filter, rewrite.inks);
  }
}

// The rewrite of a file of the layout that OriginalObjects reads; throws
// UnreadLayout for one of another.
std::vector<std::uint8_t> rewriteInks(std::string_view file, const DocumentColors& colors) {
  const auto original = OriginalObjects::read(file);
  if (!original) throw UnreadLayout();
  PdfObjectEdits edits(*original);
  Inks inks(edits, colors);
  const auto pages = pdfPages(edits);
  if (!pages) throw UnreadLayout();
  // The forms and patterns as Cairo wrote them, before the pages' new
  // content streams join the objects; looked for only in a file that may
  // hold one (a soft mask's group is a form too).
  PdfContentStreams streams;
  if (original->mayHoldEntry("/Subtype", "/Form") || original->mayHoldEntry("/PatternType", "1")) {
    for (const PdfObjectId& page : *pages) collectContentStreams(edits, page, streams);
  }
  // The pages whose artwork blends nothing, as Cairo wrote them: a reader
  // paints such a page in the device's colours whatever its group says, and
  // so it does with the underlayer, which then leaves it without a group.
  std::vector<PdfObjectId> opaquePages;
  if (inks.anyUnderlayer()) {
    for (const PdfObjectId& page : *pages) {
      if (!usesTransparency(edits, page)) opaquePages.push_back(page);
    }
  }
  Rewrite rewrite{edits, colors, inks};
  rewritePages(rewrite, *pages);
  rewriteForms(rewrite, streams.forms);
  // Groups keep the colour space Cairo gives them, DeviceRGB, where the
  // artwork holds no ink: an underlayer alone blends in it too (its ink is
  // a plate of its own there as in CMYK), so that RGB artwork separates and
  // shows as without it.
  if (inks.anyArtworkInk()) blendGroupsInProcessColours(edits, *pages, streams.forms, inks.anyOverprint());
  for (const PdfObjectId& page : opaquePages) edits.setEntry({page, {}}, "/Group", std::nullopt);
  auto written = writeCompactPdf(edits);
  if (!written) throw UnreadLayout();
  return std::move(*written);
}

// The document as qpdf writes it in the layout the rewrite reads: one
// table, no object streams, each stream's data decoded where it can be and
// compressed by Flate.
std::vector<std::uint8_t> inReadLayout(const std::vector<std::uint8_t>& bytes) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return writeToMemory(pdf, [](QPDFWriter& writer) {
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setDecodeLevel(qpdf_dl_generalized);
    writer.setCompressStreams(true);
  });
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> writeDocumentColors(const std::vector<std::uint8_t>& bytes,
                                                                         const DocumentColors& colors) {
  const auto view = [](const std::vector<std::uint8_t>& b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
  };
  try {
    try {
      return rewriteInks(view(bytes), colors);
    } catch (const UnreadLayout&) {
    }
    // A file of another layout (Cairo's own are read as they are) is first
    // written again by qpdf.
    const std::vector<std::uint8_t> rewritten = inReadLayout(bytes);
    return rewriteInks(view(rewritten), colors);
  } catch (const UnreadLayout&) {
    return std::unexpected("the document's objects are not laid out as the inks' rewrite reads them");
  } catch (const UnplacedHeldFill&) {
    return std::unexpected("an outline held for the inks' rewrite is not drawn where its stand-in is");
  } catch (const std::bad_alloc&) {
    return std::unexpected("out of memory while writing the document's inks");
  } catch (const std::exception& error) {
    return std::unexpected(std::string("qpdf: ") + error.what());
  }
}

}  // namespace qor::gfx
