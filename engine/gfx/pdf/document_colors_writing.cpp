#include "engine/gfx/pdf/document_colors_writing.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <libdeflate.h>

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

#include "engine/gfx/pdf/document_colors.h"
#include "engine/gfx/pdf/blend_groups.h"
#include "engine/gfx/pdf/compact_writer.h"
#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/name.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/syntax.h"
#include "engine/gfx/codec/zlib_stream.h"

namespace qor::gfx {

namespace {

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

// The name object that the document writes in PDF name syntax
// (name.h). Releases of qpdf that write a name's other bytes escaped
// but its '#' as it is (11.3 among them) are given the written form
// itself; one that escapes '#' too is given the bytes.
QPDFObjectHandle nameObject(const std::string& name) {
  const std::string written = pdfNameSyntax(name);
  QPDFObjectHandle asWritten = QPDFObjectHandle::newName(written);
  if (asWritten.unparse() == written) return asWritten;
  std::string bytes = "/";
  for (const char c : name) {
    if (c != '\0') bytes += c;
  }
  return QPDFObjectHandle::newName(bytes);
}

std::string numbers(const auto& values) {
  std::string out;
  for (const float v : values) out += number(std::clamp(double(v), 0.0, 1.0)) + " ";
  return out;
}

// The colour spaces and graphics states the rewritten streams name, made
// once for the document.
class Inks {
 public:
  // `highest` is the highest object number of the file.
  Inks(QPDF& pdf, const DocumentColors& colors, int highest) : pdf_(pdf), next_(highest) {
    for (const auto& entry : colors.entries()) anyOverprint_ = anyOverprint_ || entry.info.flag2;
  }
  bool anyOverprint() const { return anyOverprint_; }

  // The resource name of the colour space of a spot colour record: its
  // separation.
  std::string space(const SpotColorInfo& info) {
    const auto alternate = info.hasCMYK ? std::vector<float>(info.cmyk.begin(), info.cmyk.end())
                                        : std::vector<float>(info.rgb.begin(), info.rgb.end());
    const auto key = std::make_tuple(info.name, info.hasCMYK, alternate);
    const auto found = spaces_.find(key);
    if (found != spaces_.end()) return found->second.first;
    const std::string name = "/Ink" + std::to_string(spaces_.size());
    spaces_.emplace(key, std::make_pair(name, add(separation(info, alternate))));
    return name;
  }
  QPDFObjectHandle spaceObject(const std::string& name) const {
    for (const auto& [key, entry] : spaces_) {
      if (entry.first == name) return entry.second;
    }
    return QPDFObjectHandle::newNull();
  }

  // The graphics state that sets the fill and stroke overprint.
  std::string overprint(bool fill, bool stroke) {
    const std::string name = std::string("/Op") + (fill ? "1" : "0") + (stroke ? "1" : "0");
    if (!states_.contains(name)) {
      states_.emplace(name, add(QPDFObjectHandle::parse(
                                std::string("<< /Type /ExtGState /OP ") + (stroke ? "true" : "false") + " /op " +
                                (fill ? "true" : "false") + " /OPM 1 >>")));
    }
    return name;
  }
  QPDFObjectHandle stateObject(const std::string& name) const { return states_.at(name); }

 private:
  static QPDFObjectHandle separation(const SpotColorInfo& info, const std::vector<float>& alternate) {
    const std::string white = info.hasCMYK ? "[0 0 0 0]" : "[1 1 1]";
    QPDFObjectHandle array = QPDFObjectHandle::parse(
        std::string("[/Separation 0 ") + (info.hasCMYK ? "/DeviceCMYK" : "/DeviceRGB") +
        " << /FunctionType 2 /Domain [0 1] /C0 " + white + " /C1 [" + numbers(alternate) + "] /N 1 >>]");
    array.setArrayItem(1, nameObject(info.name));
    return array;
  }

  // A new object of the document holding `direct`, numbered after the
  // file's (qpdf's own way of making one parses every object of the file).
  QPDFObjectHandle add(QPDFObjectHandle direct) {
    const QPDFObjGen object(++next_, 0);
    pdf_.replaceObject(object, direct);
    return pdf_.getObjectByObjGen(object);
  }

  QPDF& pdf_;
  bool anyOverprint_ = false;
  std::map<std::tuple<std::string, bool, std::vector<float>>, std::pair<std::string, QPDFObjectHandle>> spaces_;
  std::map<std::string, QPDFObjectHandle> states_;
  int next_ = 0;
};

// Whether the fill or stroke overprints, as far as a stream knows: a form
// starts from the state of whoever draws it.
enum class Overprint : std::uint8_t { Off, On, Unknown };

struct OverprintState {
  Overprint fill = Overprint::Off;
  Overprint stroke = Overprint::Off;
};

// Rewrites one content stream's colour operators of key colours and keeps
// the overprint of each draw to its colour's. Everything else is copied as
// it is.
class InkFilter {
 public:
  InkFilter(const DocumentColors& colors, Inks& inks, bool form) : colors_(colors), inks_(inks), form_(form) {
    if (form) state_ = {Overprint::Unknown, Overprint::Unknown};
  }

  const std::vector<std::string>& spaces() const { return spaces_; }
  const std::vector<std::string>& states() const { return states_; }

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
        paintsWithoutKeyColor(*stroke);
      } else if (op == "Do" || op == "sh") {
        paintsWithoutKeyColor(false);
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
  // form that paints without one: its draws do not overprint.
  void paintsWithoutKeyColor(bool stroke) { setOverprint(stroke, false); }

  // A colour operator ending at `end` whose operands begin at `begin`;
  // `entry` is the record of its key colour, if any.
  void handleColor(const DocumentColors::Entry* entry, bool stroke, std::size_t begin, std::size_t end) {
    setOverprint(stroke, entry != nullptr && entry->info.flag2);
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
  OverprintState state_;
  std::vector<OverprintState> saved_;
  std::vector<std::string> spaces_;
  std::vector<std::string> states_;
  bool form_ = false;
  bool changed_ = false;
};

// The dictionary under `key` of `dict`, made when it is missing. `owner`
// is the object that holds `dict` and becomes the one that holds the
// dictionary returned (itself, where it is an object of its own); the
// objects changed are added to `changed`.
QPDFObjectHandle subDictionary(QPDFObjectHandle dict, const std::string& key, QPDFObjGen& owner,
                               std::set<QPDFObjGen>& changed) {
  QPDFObjectHandle sub = dict.getKey(key);
  if (!sub.isDictionary()) {
    sub = QPDFObjectHandle::newDictionary();
    dict.replaceKey(key, sub);
    changed.insert(owner);
  }
  if (sub.isIndirect()) owner = sub.getObjGen();
  return sub;
}

// Adds what a rewritten stream names to the resources of `dict`, the
// dictionary of the page or form `owner`.
void addResources(QPDFObjectHandle dict, QPDFObjGen owner, const InkFilter& filter, const Inks& inks,
                  std::set<QPDFObjGen>& changed) {
  QPDFObjectHandle resources = subDictionary(dict, "/Resources", owner, changed);
  const auto add = [&](const std::string& kind, const std::vector<std::string>& names, auto object) {
    if (names.empty()) return;
    QPDFObjGen holder = owner;
    QPDFObjectHandle entries = subDictionary(resources, kind, holder, changed);
    for (const std::string& name : names) entries.replaceKey(name, object(name));
    changed.insert(holder);
  };
  add("/ColorSpace", filter.spaces(), [&](const std::string& name) { return inks.spaceObject(name); });
  add("/ExtGState", filter.states(), [&](const std::string& name) { return inks.stateObject(name); });
}

std::string_view viewOf(const std::shared_ptr<Buffer>& data) {
  return data ? std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())
              : std::string_view();
}

// A content stream's new data, compressed (at libdeflate's first level:
// the rewritten streams are as small as Cairo's; higher ones take longer
// for a hundredth less) by the rewrite's one compressor (making one is a
// tenth of what a page's stream costs to compress).
void replaceContents(QPDFObjectHandle stream, const std::string& data, ZlibCompressor& compressor) {
  const ZlibStream compressed =
      compressor.compress(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (compressed.size == 0) {
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return;
  }
  stream.replaceStreamData(
      std::string(reinterpret_cast<const char*>(compressed.bytes.get()), compressed.size),
      QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
}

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

// The content streams that pages draw, found from their resources: forms
// and tiling patterns, and the forms of soft masks apart. A look at an
// object's bytes tells pictures and shading patterns (most of a
// document's objects), which are not parsed.
struct ContentStreams {
  std::vector<QPDFObjectHandle> forms;
  std::vector<QPDFObjectHandle> masks;
  std::set<QPDFObjGen> seen;
};

void collectContentStreams(QPDFObjectHandle resources, const OriginalObjects& original, ContentStreams& streams) {
  if (!resources.isDictionary()) return;
  const auto visit = [&](QPDFObjectHandle object, std::vector<QPDFObjectHandle>& into) {
    if (!object.isIndirect() || !streams.seen.insert(object.getObjGen()).second || !object.isStream()) return;
    into.push_back(object);
    collectContentStreams(object.getDict().getKey("/Resources"), original, streams);
  };
  // What the file's bytes say of an object's kind (nothing for one made
  // since): only the kinds that hold content streams are parsed.
  const auto mayBe = [&](QPDFObjectHandle object, std::string_view key, std::string_view kind) {
    if (!object.isIndirect()) return true;
    const auto entry = original.entry(object.getObjGen(), key);
    return !entry || *entry == kind;
  };
  for (auto [name, object] : resources.getKey("/XObject").ditems()) {
    if (mayBe(object, "/Subtype", "/Form") && object.isStream() &&
        object.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
      visit(object, streams.forms);
    }
  }
  // Going through a dictionary has qpdf parse every object it names: the
  // patterns (a document's shadings, most of its objects) are gone through
  // only when the file may hold a tiling pattern.
  if (original.mayHoldEntry("/PatternType", "1")) {
    for (auto [name, object] : resources.getKey("/Pattern").ditems()) {
      if (mayBe(object, "/PatternType", "1") && object.isStream()) visit(object, streams.forms);
    }
  }
  for (auto [name, state] : resources.getKey("/ExtGState").ditems()) {
    QPDFObjectHandle mask = state.getKey("/SMask");
    if (mask.isDictionary()) visit(mask.getKey("/G"), streams.masks);
  }
}

// The data of a content stream compressed by Flate alone (as Cairo writes
// them), inflated by libdeflate: qpdf's pipeline through zlib takes about
// twice as long for the small streams of a page.
class Inflater {
 public:
  Inflater() : decompressor_(libdeflate_alloc_decompressor()) {
    if (decompressor_ == nullptr) throw std::bad_alloc();
  }
  ~Inflater() { libdeflate_free_decompressor(decompressor_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // False, with `out` as it was, for a stream of other filters or data
  // that does not inflate (qpdf's pipeline then says what it makes of it).
  bool contentsOf(QPDFObjectHandle stream, std::string& out) {
    if (!stream.isStream()) return false;
    QPDFObjectHandle dict = stream.getDict();
    if (!dict.getKey("/Filter").isNameAndEquals("/FlateDecode") || !dict.getKey("/DecodeParms").isNull()) {
      return false;
    }
    const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
    std::string inflated(std::max<std::size_t>(4096, raw->getSize() * 4), '\0');
    // Up to 1 GiB; a larger stream goes through qpdf's pipeline.
    while (inflated.size() <= (std::size_t(1) << 30)) {
      std::size_t size = 0;
      const libdeflate_result result = libdeflate_zlib_decompress(decompressor_, raw->getBuffer(), raw->getSize(),
                                                                  inflated.data(), inflated.size(), &size);
      if (result == LIBDEFLATE_SUCCESS) {
        inflated.resize(size);
        out = std::move(inflated);
        return true;
      }
      if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return false;
      inflated.resize(inflated.size() * 4);
    }
    return false;
  }

 private:
  libdeflate_decompressor* decompressor_;
};

// The pages' streams that set key colours.
void rewritePages(QPDF& pdf, std::vector<QPDFPageObjectHelper>& pages, const DocumentColors& colors, Inks& inks,
                  ZlibCompressor& compressor, std::set<QPDFObjGen>& changed) {
  Inflater inflater;
  for (QPDFPageObjectHelper& page : pages) {
    QPDFObjectHandle object = page.getObjectHandle();
    // A page's one content stream (as Cairo writes it) takes its new data
    // in place: the first object qpdf makes has it parse every object of
    // the file, which costs more than the rest of the rewrite.
    QPDFObjectHandle own = object.getKey("/Contents");
    std::string inflated;
    std::shared_ptr<Buffer> piped;
    if (!inflater.contentsOf(own, inflated)) {
      Pl_Buffer contents("page contents");
      page.pipeContents(&contents);
      piped = contents.getBufferSharedPointer();
    }
    const std::string_view data = piped ? viewOf(piped) : std::string_view(inflated);
    const auto replace = [&](const std::string& text) {
      if (own.isStream()) {
        replaceContents(own, text, compressor);
        changed.insert(own.getObjGen());
        return;
      }
      QPDFObjectHandle stream = pdf.newStream();
      replaceContents(stream, text, compressor);
      object.replaceKey("/Contents", stream);
      changed.insert(object.getObjGen());
    };
    if (!mayNameKeyColor(data, colors)) continue;
    InkFilter filter(colors, inks, false);
    const auto rewritten = filter.rewrite(data);
    if (!rewritten) continue;
    replace(*rewritten);
    addResources(object, object.getObjGen(), filter, inks, changed);
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> writeDocumentColors(const std::vector<std::uint8_t>& bytes,
                                                                         const DocumentColors& colors) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const OriginalObjects original(pdf, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Inks inks(pdf, colors, original.highest());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // The forms and patterns as Cairo wrote them, before the pages' new
    // content streams join the objects; looked for only in a file that may
    // hold one (a soft mask's group is a form too): going through the
    // pages' resources has qpdf parse them all.
    ContentStreams streams;
    if (original.mayHoldEntry("/Subtype", "/Form") || original.mayHoldEntry("/PatternType", "1")) {
      for (QPDFPageObjectHelper& page : pages) {
        collectContentStreams(page.getObjectHandle().getKey("/Resources"), original, streams);
      }
    }
    // Only the streams that set key colours are rewritten (and, while
    // overprint states are in play, every form: it draws in the state of
    // its caller).
    std::set<QPDFObjGen> changed;
    ZlibCompressor compressor(1);
    rewritePages(pdf, pages, colors, inks, compressor, changed);
    for (QPDFObjectHandle& form : streams.forms) {
      const std::shared_ptr<Buffer> data = form.getStreamData();
      if (!inks.anyOverprint() && !mayNameKeyColor(viewOf(data), colors)) continue;
      InkFilter filter(colors, inks, true);
      const auto rewritten = filter.rewrite(viewOf(data));
      if (!rewritten) continue;
      replaceContents(form, *rewritten, compressor);
      changed.insert(form.getObjGen());
      addResources(form.getDict(), form.getObjGen(), filter, inks, changed);
    }
    std::vector<QPDFObjectHandle> pageObjects;
    for (QPDFPageObjectHelper& page : pages) pageObjects.push_back(page.getObjectHandle());
    blendGroupsInProcessColours(pageObjects, streams.forms, inks.anyOverprint(), changed);
    return writeCompactPdf(pdf, original, changed);
  } catch (const std::bad_alloc&) {
    return std::unexpected("out of memory while writing the document's inks");
  } catch (const std::exception& error) {
    return std::unexpected(std::string("qpdf: ") + error.what());
  }
}

}  // namespace qor::gfx
