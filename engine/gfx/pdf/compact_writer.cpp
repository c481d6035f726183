#include "engine/gfx/pdf/compact_writer.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

namespace {

class CompactWriter {
 public:
  explicit CompactWriter(const PdfObjectEdits& edits) : edits_(edits) {}

  std::optional<std::vector<std::uint8_t>> write() {
    // The trailer's entries first: they number the objects the walk
    // starts from.
    const auto trailer = readPdfDictionary(edits_.original().trailer());
    if (!trailer) return std::nullopt;
    for (const PdfEntry& entry : trailer->entries) {
      if (entry.key == "/Size" || entry.key == "/Prev" || entry.key == "/XRefStm") continue;
      token(entry.key);
      if (!copyValue(entry.value)) return std::nullopt;
    }
    std::string entries;
    std::swap(entries, out_);
    out_ += "%PDF-";
    out_ += edits_.original().version();
    out_ += "\n%\xbf\xf7\xa2\xfe\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      offsets.push_back(out_.size());
      out_ += std::to_string(i + 1);
      out_ += " 0 obj\n";
      const auto body = edits_.body(order_[i]);
      if (!body || !copyObject(*body)) return std::nullopt;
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
    out_ += entries;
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
  // does not hold.
  void reference(const PdfObjectId& object) {
    if (!edits_.body(object)) return token("null");
    const auto [at, added] = numbers_.emplace(object, order_.size() + 1);
    if (added) order_.push_back(object);
    token(std::to_string(at->second) + " 0 R");
  }

  // A reference "n g R" at the scanner's last token (the number `text`):
  // written, the scanner moved past it; false where it is none.
  bool copiedReference(std::string_view text, ContentScanner& scanner) {
    const auto number = pdfWholeNumber(text);
    if (!number) return false;
    ContentScanner ahead = scanner;
    const auto generation = ahead.next();
    const auto r = ahead.next();
    const auto g = generation ? pdfWholeNumber(ahead.text(*generation)) : std::nullopt;
    if (!g || !r || ahead.text(*r) != "R" || *number > (1LL << 30) || *g > 65535) return false;
    scanner = ahead;
    reference(PdfObjectId{int(*number), int(*g)});
    return true;
  }

  // A value's tokens, each reference renumbered.
  bool copyValue(std::string_view value) {
    ContentScanner scanner(value);
    while (const auto t = scanner.next()) {
      const std::string_view text = scanner.text(*t);
      if (!copiedReference(text, scanner)) token(text);
    }
    return true;
  }

  // The length a stream's dictionary gives, directly or by reference.
  std::optional<long long> lengthOf(ContentScanner& scanner) {
    const auto first = scanner.next();
    if (!first) return std::nullopt;
    const auto value = pdfWholeNumber(scanner.text(*first));
    ContentScanner ahead = scanner;
    const auto generation = ahead.next();
    const auto r = ahead.next();
    const auto g = generation ? pdfWholeNumber(ahead.text(*generation)) : std::nullopt;
    if (value && g && r && ahead.text(*r) == "R") {
      scanner = ahead;
      const bool fits = *value <= (1LL << 30) && *g <= 65535;
      const auto body = fits ? edits_.body(PdfObjectId{int(*value), int(*g)}) : std::nullopt;
      if (!body) return std::nullopt;
      ContentScanner length(*body);
      const auto number = length.next();
      return number ? pdfWholeNumber(length.text(*number)) : std::nullopt;
    }
    return value;
  }

  // Copies an object's body: its tokens with no space between them that a
  // reader does not need, each reference renumbered, a stream's length
  // direct and its data as it is. False where the bytes are no complete
  // object.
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
      if (!copiedReference(text, scanner)) this->token(text);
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

  const PdfObjectEdits& edits_;
  std::string out_;
  std::map<PdfObjectId, std::size_t> numbers_;
  std::vector<PdfObjectId> order_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> writeCompactPdf(const PdfObjectEdits& edits) {
  return CompactWriter(edits).write();
}

}  // namespace qor::gfx
