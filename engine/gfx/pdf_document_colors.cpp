#include "engine/gfx/pdf_document_colors.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/gfx/document_colors.h"
#include "engine/gfx/pdf_name.h"
#include "engine/gfx/qpdf_output.h"

namespace qor::gfx {

namespace {

// A number as content streams write it: at most six places, no exponent.
std::string number(double v) {
  if (!std::isfinite(v)) v = 0.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string out(text);
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

// The name object that the document writes in PDF name syntax
// (pdf_name.h). Releases of qpdf that write a name's other bytes escaped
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
  Inks(QPDF& pdf, const DocumentColors& colors, bool underprint) : pdf_(pdf), underprint_(underprint) {
    for (const auto& entry : colors.entries()) anyOverprint_ = anyOverprint_ || entry.info.flag2;
  }
  bool anyOverprint() const { return anyOverprint_; }
  bool underprint() const { return underprint_; }

  // The resource name of the separation of a spot colour record.
  std::string separation(const SpotColorInfo& info) {
    const auto alternate = info.hasCMYK ? std::vector<float>(info.cmyk.begin(), info.cmyk.end())
                                        : std::vector<float>(info.rgb.begin(), info.rgb.end());
    const auto key = std::make_tuple(info.name, info.hasCMYK, alternate);
    const auto found = separations_.find(key);
    if (found != separations_.end()) return found->second.first;
    const std::string white = info.hasCMYK ? "[0 0 0 0]" : "[1 1 1]";
    const std::string space = std::string("[/Separation 0 ") + (info.hasCMYK ? "/DeviceCMYK" : "/DeviceRGB") +
                              " << /FunctionType 2 /Domain [0 1] /C0 " + white + " /C1 [" + numbers(alternate) +
                              "] /N 1 >>]";
    QPDFObjectHandle array = QPDFObjectHandle::parse(space);
    array.setArrayItem(1, nameObject(info.name));
    const std::string name = "/Ink" + std::to_string(separations_.size());
    separations_.emplace(key, std::make_pair(name, pdf_.makeIndirectObject(array)));
    return name;
  }
  QPDFObjectHandle separationObject(const std::string& name) const {
    for (const auto& [key, entry] : separations_) {
      if (entry.first == name) return entry.second;
    }
    return QPDFObjectHandle::newNull();
  }

  // The graphics state that sets the fill and stroke overprint.
  std::string overprint(bool fill, bool stroke) {
    const std::string name = std::string("/Op") + (fill ? "1" : "0") + (stroke ? "1" : "0");
    if (!states_.contains(name)) {
      states_.emplace(name, pdf_.makeIndirectObject(QPDFObjectHandle::parse(
                                std::string("<< /Type /ExtGState /OP ") + (stroke ? "true" : "false") + " /op " +
                                (fill ? "true" : "false") + " /OPM 1 >>")));
    }
    return name;
  }
  // Over an underprint every draw overprints the inks it does not name;
  // a process colour paints all four process inks (/OPM 0) unless its
  // draw overprints (/OPM 1: its zero components leave their inks).
  std::string underprintState(bool overprint) {
    const std::string name = std::string("/Up") + (overprint ? "1" : "0");
    if (!states_.contains(name)) {
      states_.emplace(name, pdf_.makeIndirectObject(QPDFObjectHandle::parse(
                                std::string("<< /Type /ExtGState /OP true /op true /OPM ") + (overprint ? "1" : "0") +
                                " >>")));
    }
    return name;
  }
  QPDFObjectHandle stateObject(const std::string& name) const { return states_.at(name); }

 private:
  QPDF& pdf_;
  bool anyOverprint_ = false;
  bool underprint_ = false;
  std::map<std::tuple<std::string, bool, std::vector<float>>, std::pair<std::string, QPDFObjectHandle>> separations_;
  std::map<std::string, QPDFObjectHandle> states_;
};

// Whether the fill or stroke overprints, as far as a stream knows: a form
// starts from the state of whoever draws it.
enum class Overprint : std::uint8_t { Off, On, Unknown };

struct OverprintState {
  Overprint fill = Overprint::Off;
  Overprint stroke = Overprint::Off;
  // Over an underprint: whether process colours overprint (/OPM 1).
  Overprint process = Overprint::Off;
};

// Rewrites one content stream's colour operators of key colours and keeps
// the overprint of each draw to its colour's.
class InkFilter final : public QPDFObjectHandle::TokenFilter {
 public:
  InkFilter(const DocumentColors& colors, Inks& inks, bool form) : colors_(colors), inks_(inks), form_(form) {
    if (form) state_ = {Overprint::Unknown, Overprint::Unknown, Overprint::Unknown};
  }

  bool changed() const { return changed_; }
  const std::vector<std::string>& separations() const { return separations_; }
  const std::vector<std::string>& states() const { return states_; }

  void handleToken(const QPDFTokenizer::Token& token) override {
    if (!started_) start();
    switch (token.getType()) {
      case QPDFTokenizer::tt_word: return handleOperator(token);
      case QPDFTokenizer::tt_eof: return flush(pending_.size());
      default: pending_.push_back(token);
    }
  }

 private:
  void handleOperator(const QPDFTokenizer::Token& token) {
    const std::string& op = token.getValue();
    if (op == "q") {
      saved_.push_back(state_);
    } else if (op == "Q" && !saved_.empty()) {
      state_ = saved_.back();
      saved_.pop_back();
    } else if (op == "rg" || op == "RG") {
      handleColor(token, op == "RG");
      return;
    }
    flush(pending_.size());
    writeToken(token);
  }

  // The places in the pending tokens of the last three operands, when
  // all three are numbers.
  bool colorOperands(std::array<std::size_t, 3>& at) const {
    std::size_t found = 0;
    for (std::size_t i = pending_.size(); i-- > 0 && found < 3;) {
      const auto type = pending_[i].getType();
      if (type == QPDFTokenizer::tt_space || type == QPDFTokenizer::tt_comment) continue;
      if (type != QPDFTokenizer::tt_integer && type != QPDFTokenizer::tt_real) return false;
      at[2 - found++] = i;
    }
    return found == 3;
  }

  void handleColor(const QPDFTokenizer::Token& token, bool stroke) {
    std::array<std::size_t, 3> at{};
    const DocumentColors::Entry* entry = nullptr;
    if (colorOperands(at)) {
      const auto value = [&](std::size_t i) { return std::strtod(pending_[at[i]].getValue().c_str(), nullptr); };
      entry = colors_.find(value(0), value(1), value(2));
    }
    if (!inks_.underprint()) {
      setOverprint(stroke, entry != nullptr && entry->info.flag2);
    } else if (entry != nullptr && entry->info.isProcessColor) {
      setProcessOverprint(entry->info.flag2);
    }
    if (entry == nullptr) {
      flush(pending_.size());
      writeToken(token);
      return;
    }
    flush(at[0]);
    pending_.clear();
    changed_ = true;
    const SpotColorInfo& info = entry->info;
    if (info.isProcessColor) {
      write(numbers(info.cmyk) + (stroke ? "K" : "k"));
      return;
    }
    const std::string name = inks_.separation(info);
    if (std::find(separations_.begin(), separations_.end(), name) == separations_.end()) separations_.push_back(name);
    const double tint = std::isnan(info.tint) ? 0.0 : std::clamp(double(info.tint), 0.0, 1.0);
    write(name + (stroke ? " CS " : " cs ") + number(tint) + (stroke ? " SCN" : " scn"));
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

  // A page over an underprint starts with every draw overprinting the inks
  // it does not name; its forms draw in the state of their callers.
  void start() {
    started_ = true;
    if (!inks_.underprint() || form_) return;
    useState(inks_.underprintState(false));
  }

  // Before a process colour over an underprint: whether its zero
  // components leave the process inks under it.
  void setProcessOverprint(bool overprint) {
    const Overprint wanted = overprint ? Overprint::On : Overprint::Off;
    if (state_.process == wanted) return;
    state_.process = wanted;
    useState(inks_.underprintState(overprint));
  }

  void useState(const std::string& name) {
    if (std::find(states_.begin(), states_.end(), name) == states_.end()) states_.push_back(name);
    write(name + " gs ");
    changed_ = true;
  }

  void flush(std::size_t count) {
    for (std::size_t i = 0; i < count && i < pending_.size(); ++i) writeToken(pending_[i]);
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(std::min(count, pending_.size())));
  }

  const DocumentColors& colors_;
  Inks& inks_;
  std::vector<QPDFTokenizer::Token> pending_;
  OverprintState state_;
  std::vector<OverprintState> saved_;
  std::vector<std::string> separations_;
  std::vector<std::string> states_;
  bool form_ = false;
  bool started_ = false;
  bool changed_ = false;
};

// The dictionary under `key` of `dict`, made when it is missing.
QPDFObjectHandle subDictionary(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle sub = dict.getKey(key);
  if (!sub.isDictionary()) {
    sub = QPDFObjectHandle::newDictionary();
    dict.replaceKey(key, sub);
  }
  return sub;
}

// Adds what a rewritten stream names to the resources under `owner`.
void addResources(QPDFObjectHandle owner, const InkFilter& filter, const Inks& inks) {
  QPDFObjectHandle resources = subDictionary(owner, "/Resources");
  if (!filter.separations().empty()) {
    QPDFObjectHandle spaces = subDictionary(resources, "/ColorSpace");
    for (const std::string& name : filter.separations()) spaces.replaceKey(name, inks.separationObject(name));
  }
  if (!filter.states().empty()) {
    QPDFObjectHandle states = subDictionary(resources, "/ExtGState");
    for (const std::string& name : filter.states()) states.replaceKey(name, inks.stateObject(name));
  }
}

std::shared_ptr<Buffer> filtered(Pl_Buffer& out) {
  std::shared_ptr<Buffer> data = out.getBufferSharedPointer();
  return data ? data : std::make_shared<Buffer>();
}

bool isPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Whether `c` goes on a token of regular characters (a number, operator or
// name goes on up to a space or a delimiter).
bool isRegularChar(char c) { return !isPdfSpace(c) && std::string_view("()<>[]{}/%").find(c) == std::string_view::npos; }

// The number that ends just before `end` (after spaces), moving `end` to
// its start; nothing when the token there is no number.
std::optional<double> numberBefore(std::string_view data, std::size_t& end) {
  std::size_t at = end;
  while (at > 0 && isPdfSpace(data[at - 1])) --at;
  const std::size_t last = at;
  while (at > 0 && std::string_view("0123456789.+-").find(data[at - 1]) != std::string_view::npos) --at;
  if (at == last || (at > 0 && isRegularChar(data[at - 1]))) return std::nullopt;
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
      if (at == 0 || isRegularChar(data[at - 1]) || (at + 2 < data.size() && isRegularChar(data[at + 2]))) continue;
      std::size_t end = at;
      const auto b = numberBefore(data, end);
      const auto g = b ? numberBefore(data, end) : std::nullopt;
      const auto r = g ? numberBefore(data, end) : std::nullopt;
      if (r && colors.find(*r, *g, *b) != nullptr) return true;
    }
  }
  return false;
}

bool mayNameKeyColor(const std::shared_ptr<Buffer>& data, const DocumentColors& colors) {
  return data && mayNameKeyColor(std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
                                 colors);
}

// A page without key colours over an underprint: a stream of its own in
// front of its contents starts it in the underprint's state.
void startUnderprint(QPDF& pdf, QPDFPageObjectHelper& page, Inks& inks) {
  const std::string state = inks.underprintState(false);
  page.addPageContents(QPDFObjectHandle::newStream(&pdf, state + " gs\n"), true);
  subDictionary(subDictionary(page.getObjectHandle(), "/Resources"), "/ExtGState")
      .replaceKey(state, inks.stateObject(state));
}

bool isContentStream(QPDFObjectHandle object) {
  if (!object.isStream()) return false;
  QPDFObjectHandle dict = object.getDict();
  return dict.getKey("/Subtype").isNameAndEquals("/Form") ||
         (dict.getKey("/PatternType").isInteger() && dict.getKey("/PatternType").getIntValue() == 1);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> writeDocumentColors(const std::vector<std::uint8_t>& bytes,
                                                                          const DocumentColors& colors,
                                                                          bool underprint) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Inks inks(pdf, colors, underprint);
    // The forms and patterns as Cairo wrote them, before the pages' new
    // content streams join the objects.
    std::vector<QPDFObjectHandle> forms;
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
      if (isContentStream(object)) forms.push_back(object);
    }
    // Only the streams that set key colours are rewritten (and, while
    // overprint states are in play, every form: it draws in the state of
    // its caller).
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      Pl_Buffer contents("page contents");
      page.pipeContents(&contents);
      if (!mayNameKeyColor(filtered(contents), colors)) {
        if (underprint) startUnderprint(pdf, page, inks);
        continue;
      }
      InkFilter filter(colors, inks, false);
      Pl_Buffer out("page contents");
      page.filterContents(&filter, &out);
      if (!filter.changed()) continue;
      QPDFObjectHandle object = page.getObjectHandle();
      object.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, filtered(out)));
      addResources(object, filter, inks);
    }
    for (QPDFObjectHandle& form : forms) {
      if (!inks.anyOverprint() && !mayNameKeyColor(form.getStreamData(), colors)) continue;
      InkFilter filter(colors, inks, true);
      Pl_Buffer out("form contents");
      form.filterAsContents(&filter, &out);
      if (!filter.changed()) continue;
      form.replaceStreamData(filtered(out), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      addResources(form.getDict(), filter, inks);
    }
    return writeToMemory(pdf, [](QPDFWriter& writer) {
      // Streams Cairo compressed stay as they are; the rewritten ones are
      // compressed anew.
      writer.setDecodeLevel(qpdf_dl_none);
      writer.setCompressStreams(true);
    });
  } catch (const std::bad_alloc&) {
    return std::unexpected("Out of memory while writing the document.");
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Could not write the document's colours: ") + error.what());
  }
}

}  // namespace qor::gfx
