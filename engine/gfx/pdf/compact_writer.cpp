#include "engine/gfx/pdf/compact_writer.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

namespace {

// A whole number as an object number or a length is written: digits only.
std::optional<long long> wholeNumber(std::string_view text) {
  long long value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class CompactWriter {
 public:
  CompactWriter(QPDF& pdf, const OriginalObjects& original, const std::set<QPDFObjGen>& changed)
      : pdf_(pdf), original_(original), changed_(changed) {}

  std::vector<std::uint8_t> write() {
    out_ += "%PDF-" + pdf_.getPDFVersion() + "\n%\xbf\xf7\xa2\xfe\n";
    // The trailer's entries first: they number the objects the walk
    // starts from.
    std::string trailer;
    std::swap(trailer, out_);
    QPDFObjectHandle entries = pdf_.getTrailer().shallowCopy();
    for (const char* key : {"/Size", "/Prev", "/XRefStm"}) entries.removeKey(key);
    writeEntries(entries, {});
    std::swap(trailer, out_);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      offsets.push_back(out_.size());
      const QPDFObjGen object = order_[i];
      out_ += std::to_string(i + 1);
      out_ += " 0 obj\n";
      const std::size_t at = out_.size();
      const auto body = changed_.contains(object) ? std::nullopt : original_.body(object);
      if (!body || !copyObject(*body)) {
        out_.resize(at);
        writeObject(pdf_.getObjectByObjGen(object));
      }
      out_ += "\nendobj\n";
    }
    const std::size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(order_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[24];
    for (const std::size_t offset : offsets) {
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      out_ += entry;
    }
    out_ += "trailer\n<</Size " + std::to_string(order_.size() + 1);
    out_ += trailer;
    out_ += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::vector<std::uint8_t>(out_.begin(), out_.end());
  }

 private:
  // Writes a token, after a space where the one before would run into it.
  void token(std::string_view text) {
    if (text.empty()) return;
    if (!out_.empty() && isPdfRegular(out_.back()) && isPdfRegular(text.front())) out_ += ' ';
    out_ += text;
  }

  // A reference: the object's new number, or null for one the document
  // does not hold (neither in the file nor made since).
  void reference(const QPDFObjGen& object) {
    if (!original_.holds(object) && object.getObj() <= original_.highest()) return token("null");
    const auto [at, added] = numbers_.emplace(object, order_.size() + 1);
    if (added) order_.push_back(object);
    token(std::to_string(at->second) + " 0 R");
  }

  // ---- Objects as qpdf holds them.

  // A dictionary's entries without those of null value (which a reader
  // takes as missing) and without `skipped`.
  void writeEntries(QPDFObjectHandle dict, std::string_view skipped) {
    for (auto [key, value] : dict.ditems()) {
      if (key == skipped || (!value.isIndirect() && value.isNull())) continue;
      token(QPDFObjectHandle::newName(key).unparse());
      writeValue(value);
    }
  }

  // A value; an object of its own is referred to unless it is the one
  // being written (`whole`).
  void writeValue(QPDFObjectHandle value, bool whole = false) {
    if (value.isIndirect() && !whole) return reference(value.getObjGen());
    switch (value.getTypeCode()) {
      case ::ot_array:
        token("[");
        for (QPDFObjectHandle item : value.aitems()) writeValue(item);
        token("]");
        return;
      case ::ot_dictionary:
        token("<<");
        writeEntries(value, {});
        token(">>");
        return;
      case ::ot_integer: return token(std::to_string(value.getIntValue()));
      case ::ot_real: return token(value.getRealValue());
      default: return token(value.unparse());
    }
  }

  void writeObject(QPDFObjectHandle object) {
    if (!object.isStream()) return writeValue(object, true);
    const std::shared_ptr<Buffer> data = object.getRawStreamData();
    const std::size_t size = data ? data->getSize() : 0;
    // The length goes in directly; an indirect length's object is not
    // reached.
    token("<<");
    writeEntries(object.getDict(), "/Length");
    token("/Length");
    token(std::to_string(size));
    out_ += ">>\nstream\n";
    if (size > 0) out_.append(reinterpret_cast<const char*>(data->getBuffer()), size);
    out_ += "\nendstream";
  }

  // ---- Objects from their bytes in the file.

  // The length a stream's dictionary gives, directly or by reference.
  std::optional<long long> lengthOf(ContentScanner& scanner) {
    const auto first = scanner.next();
    if (!first) return std::nullopt;
    const auto value = wholeNumber(scanner.text(*first));
    ContentScanner ahead = scanner;
    const auto generation = ahead.next();
    const auto r = ahead.next();
    if (value && generation && r && wholeNumber(ahead.text(*generation)) && ahead.text(*r) == "R") {
      scanner = ahead;
      QPDFObjectHandle length = pdf_.getObjectByObjGen(
          QPDFObjGen(int(*value), int(*wholeNumber(ahead.text(*generation)))));
      if (!length.isInteger()) return std::nullopt;
      return length.getIntValue();
    }
    return value;
  }

  // Copies an object's body: its tokens with no space between them that a
  // reader does not need, each reference renumbered, a stream's length
  // direct and its data as it is. False where the bytes are no complete
  // object (it is then written from qpdf).
  bool copyObject(std::string_view body) {
    ContentScanner scanner(body);
    int dictionaries = 0;
    int arrays = 0;
    std::optional<long long> length;
    while (const auto token = scanner.next()) {
      const std::string_view text = scanner.text(*token);
      if (token->kind == ContentToken::Kind::Operator && text == "endobj") return dictionaries == 0 && arrays == 0;
      if (token->kind == ContentToken::Kind::Operator && text == "stream") return copyStream(body, *token, length);
      if (text == "<<" || text == ">>") dictionaries += text == "<<" ? 1 : -1;
      if (text == "[" || text == "]") arrays += text == "[" ? 1 : -1;
      if (dictionaries == 1 && arrays == 0 && text == "/Length") {
        length = lengthOf(scanner);
        if (!length) return false;
        continue;
      }
      if (const auto number = wholeNumber(text)) {
        // "n g R" is a reference.
        ContentScanner ahead = scanner;
        const auto generation = ahead.next();
        const auto r = ahead.next();
        const auto g = generation ? wholeNumber(ahead.text(*generation)) : std::nullopt;
        if (g && r && ahead.text(*r) == "R") {
          scanner = ahead;
          reference(QPDFObjGen(int(*number), int(*g)));
          continue;
        }
      }
      this->token(text);
    }
    return false;
  }

  // A stream's data after its dictionary (copied so far) and its keyword.
  bool copyStream(std::string_view body, const ContentToken& keyword, std::optional<long long> length) {
    std::size_t at = keyword.end;
    if (at < body.size() && body[at] == '\r') ++at;
    if (at < body.size() && body[at] == '\n') ++at;
    if (!length || *length < 0 || std::size_t(*length) > body.size() - at || !out_.ends_with(">>")) return false;
    ContentScanner rest(body.substr(at + std::size_t(*length)));
    const auto end = rest.next();
    const auto object = rest.next();
    if (!end || rest.text(*end) != "endstream" || !object || rest.text(*object) != "endobj") return false;
    out_.resize(out_.size() - 2);
    token("/Length");
    token(std::to_string(*length));
    out_ += ">>\nstream\n";
    out_.append(body.substr(at, std::size_t(*length)));
    out_ += "\nendstream";
    return true;
  }

  QPDF& pdf_;
  const OriginalObjects& original_;
  const std::set<QPDFObjGen>& changed_;
  std::string out_;
  std::map<QPDFObjGen, std::size_t> numbers_;
  std::vector<QPDFObjGen> order_;
};

}  // namespace

std::vector<std::uint8_t> writeCompactPdf(QPDF& pdf, const OriginalObjects& original,
                                          const std::set<QPDFObjGen>& changed) {
  return CompactWriter(pdf, original, changed).write();
}

}  // namespace qor::gfx
